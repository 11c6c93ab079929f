#include "files/StateFile.h"

#include "core/PluginProcessor.h"

#include "files/SettingsFile.h"
#include "support/FailingWrites.h"
#include "support/HostileXml.h"
#include "support/ScopedFolder.h"
#include "support/XmlTexts.h"
#include "files/SharedSettings.h"

#include <gtest/gtest.h>

#include <optional>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

/** Loads a state file into the processor, with the processor's own check. */
juce::Result loadStateFile (const juce::File& file, VorrelsAudioProcessor& processor)
{
    return vorrels::files::loadStateFile (file, processor, [&processor] (const void* data, int size)
                                          { return processor.checkStateInformation (data, size); });
}
using vorrels::files::saveStateFile;

struct ScopedFolder : vorrels::test::ScopedFolder
{
    ScopedFolder() : vorrels::test::ScopedFolder ("state") {}
    juce::File file (const char* name) const { return folder.getChildFile (name); }
};

float drive (VorrelsAudioProcessor& p) { return p.apvts.getRawParameterValue ("drive")->load(); }

void setDrive (VorrelsAudioProcessor& p, float value)
{
    auto* parameter = p.apvts.getParameter ("drive");
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::MemoryBlock stateOf (VorrelsAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** A saved-state block as the processor writes one: magic, length word, text, zero. */
juce::MemoryBlock block (const juce::MemoryBlock& text, juce::uint32 magic = 0x21324356)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt ((int) text.getSize());
    out.write (text.getData(), text.getSize());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock bytes (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

juce::MemoryBlock block (const juce::String& text) { return block (bytes (text)); }

/** A good state whose drive is 7: what "Save current state..." writes. */
juce::MemoryBlock goodState()
{
    VorrelsAudioProcessor source;
    setDrive (source, 7.0f);
    source.setPresetIdentity ("From a state file", "");
    return stateOf (source);
}

juce::MemoryBlock cut (juce::MemoryBlock data, size_t size)
{
    data.setSize (size);
    return data;
}

struct LoadCase
{
    const char* name;
    std::function<juce::File (const ScopedFolder&)> make;
    const char* problem; // after "Not loaded: \"<file name>\" "
};

juce::File written (const ScopedFolder& scope, const char* name, const juce::MemoryBlock& data)
{
    const auto file = scope.file (name);
    file.replaceWithData (data.getData(), data.getSize());
    return file;
}

const LoadCase badFiles[] = {
    { "huge sparse file", [] (const ScopedFolder& s)
      {
          const auto file = written (s, "huge.state", goodState());
          // 50 GB without the disk space; a file system that cannot hold it still gets one past the limit.
          if (::truncate (file.getFullPathName().toRawUTF8(), (off_t) 50 << 30) != 0)
              ::truncate (file.getFullPathName().toRawUTF8(), (off_t) vorrels::files::stateFileLimit() + 1);
          return file;
      }, "is too large for a saved state." },
    { "one byte past the limit", [] (const ScopedFolder& s)
      { return written (s, "limit.state", cut (block (juce::String (vorrels::test::repeated (" ", 1 << 20))), vorrels::files::stateFileLimit() + 1)); },
      "is too large for a saved state." },
    { "/dev/zero", [] (const ScopedFolder&) { return juce::File ("/dev/zero"); }, "is not a saved state." },
    { "a pipe without a writer", [] (const ScopedFolder& s)
      {
          const auto file = s.file ("pipe.state");
          ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
          return file;
      }, "is not a saved state." },
    { "a folder", [] (const ScopedFolder& s)
      {
          const auto folder = s.file ("folder.state");
          folder.createDirectory();
          return folder;
      }, "is not a saved state." },
    { "missing", [] (const ScopedFolder& s) { return s.file ("missing.state"); }, "could not be read." },
    { "empty", [] (const ScopedFolder& s)
      {
          const auto file = s.file ("empty.state");
          file.create();
          return file;
      }, "is not a saved state." },
    { "wrong magic", [] (const ScopedFolder& s)
      {
          auto data = goodState();
          data[0] = 'X';
          return written (s, "magic.state", data);
      }, "is not a saved state." },
    { "a preset file", [] (const ScopedFolder& s)
      { return written (s, "preset.xml", bytes ("<PARAMS><PARAM id=\"drive\" value=\"7\"/></PARAMS>")); },
      "is not a saved state." },
    { "another tree", [] (const ScopedFolder& s)
      { return written (s, "other.state", block ("<OTHER><PARAM id=\"drive\" value=\"7\"/></OTHER>")); },
      "is not a saved state." },
    { "truncated", [] (const ScopedFolder& s)
      {
          const auto good = goodState();
          return written (s, "cut.state", cut (good, good.getSize() / 2));
      }, "is damaged." },
    { "only the header", [] (const ScopedFolder& s) { return written (s, "header.state", cut (goodState(), 8)); },
      "is not a saved state." },
    { "zero length word", [] (const ScopedFolder& s)
      {
          auto data = goodState();
          for (int i = 4; i < 8; ++i)
              data[(size_t) i] = 0;
          return written (s, "zero.state", data);
      }, "is damaged." },
};

// Each bad file through the real load: refused in words, the state unchanged byte for byte, nothing
// read whole (a 50 GB sparse file or /dev/zero would exhaust the memory, a pipe would wait forever).
TEST (StateFile, BadFilesAreRefusedAndChangeNothing)
{
    ScopedFolder scope;
    VorrelsAudioProcessor p;
    setDrive (p, 3.0f);
    p.setPresetIdentity ("Before", "factory:before.xml");
    const auto before = stateOf (p);

    for (const auto& c : badFiles)
    {
        SCOPED_TRACE (c.name);
        const auto file = c.make (scope);
        const auto result = loadStateFile (file, p);

        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), "Not loaded: \"" + file.getFileName() + "\" " + c.problem);
        EXPECT_EQ (stateOf (p), before);
    }

    // A block holding any text the XML reader refuses.
    for (const auto& row : vorrels::test::hostileXmlTexts())
    {
        if (row.reading == vorrels::files::XmlRefusal::none)
            continue;

        SCOPED_TRACE (row.name);
        const auto file = written (scope, "hostile.state", block (juce::MemoryBlock (row.text.data(), row.text.size())));
        const auto result = loadStateFile (file, p);

        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), row.reading == vorrels::files::XmlRefusal::tooLarge
                                                 ? "Not loaded: \"hostile.state\" is too large for a saved state."
                                                 : "Not loaded: \"hostile.state\" is damaged.");
        EXPECT_EQ (stateOf (p), before);
    }
    EXPECT_EQ (drive (p), 3.0f);
    EXPECT_EQ (p.getPresetName(), "Before");
}

// The control: what "Save current state..." writes loads back as the same state.
TEST (StateFile, ASavedStateLoadsBack)
{
    ScopedFolder scope;
    const auto file = scope.file ("good.state");

    VorrelsAudioProcessor source;
    setDrive (source, 7.0f);
    source.setPresetIdentity ("From a state file", "user:/somewhere/bass.xml");
    const auto saved = saveStateFile (file, source);
    ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();

    juce::MemoryBlock onDisk;
    ASSERT_TRUE (file.loadFileAsData (onDisk));
    EXPECT_EQ (onDisk, stateOf (source));

    VorrelsAudioProcessor target;
    const auto loaded = loadStateFile (file, target);
    ASSERT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
    EXPECT_EQ (drive (target), 7.0f);
    EXPECT_EQ (target.getPresetName(), "From a state file");
    EXPECT_EQ (target.getPresetSource(), "user:/somewhere/bass.xml");
    EXPECT_EQ (stateOf (target), stateOf (source));
}

// The chooser opens at the last state file next time: a path the settings file cannot hold as it is is
// not stored (the key keeps the file before), so the settings file still reads back at the next start.
TEST (StateFile, AChosenFileIsRememberedOnlyWhenItsPathReadsBack)
{
    ScopedFolder scope;
    const auto settingsFile = scope.file ("Vorrels.settings");
    const auto good = scope.folder.getChildFile (juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9 \xf0\x9f\x8e\xb8.state"));
    VorrelsAudioProcessor p;
    {
        vorrels::files::SettingsFile settings (settingsFile, vorrels::files::settingsFileOptions());
        vorrels::files::rememberStateFile (settings, good);
        EXPECT_EQ (settings.getValue ("lastStateFile"), good.getFullPathName());

        for (const auto* name : { "Big\x01" "Bass.state", "Bass\xef\xbf\xbe.state", "\xff\xfe.state" })
        {
            SCOPED_TRACE (name);
            const auto chosen = scope.folder.getChildFile (juce::String (juce::CharPointer_UTF8 (name)));
            ASSERT_TRUE (saveStateFile (chosen, p).wasOk()); // a legal name on Linux, and a real file
            vorrels::files::rememberStateFile (settings, chosen);
            EXPECT_EQ (settings.getValue ("lastStateFile"), good.getFullPathName());
        }
        ASSERT_TRUE (settings.saveNow().wasOk());
    }

    vorrels::files::SettingsFile next (settingsFile, vorrels::files::settingsFileOptions());
    EXPECT_EQ (next.startupCheck().outcome, vorrels::files::SettingsFileCheck::Outcome::good);
    EXPECT_EQ (next.getValue ("lastStateFile"), good.getFullPathName());
}

juce::StringArray strayFiles (const ScopedFolder& scope, const juce::File& target)
{
    juce::StringArray names;
    for (const auto& f : scope.folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        if (f != target && f.getFileName() != "filler")
            names.add (f.getFileName());
    return names;
}

std::optional<vorrels::test::ScopedFileSizeLimit> fileSizeLimit;

bool limitFileSize (const ScopedFolder&)
{
    fileSizeLimit.emplace (2048);
    return fileSizeLimit->isActive();
}

void liftFileSizeLimit (const ScopedFolder&) { fileSizeLimit.reset(); }

// Leaves at most 4 KiB free: less than a state.
bool fillDisk (const ScopedFolder& scope) { return vorrels::test::fillVolume (scope.folder, 4 * 1024); }

void emptyDisk (const ScopedFolder& scope) { scope.file ("filler").deleteFile(); }

struct FailingWrites
{
    const char* name;
    bool (*begin) (const ScopedFolder&);
    void (*end) (const ScopedFolder&);
    bool onTmpfs;
};

const FailingWrites failingWrites[] = {
    { "file size limit", limitFileSize, liftFileSizeLimit, false },
    { "nearly full tmpfs", fillDisk, emptyDisk, true },
};

// "Save current state..." onto a disk that takes only part of the file: the old state file stays
// byte for byte, no temporary file is left, and the reason is reported.
TEST (StateFile, ASaveThatCannotWriteEverythingKeepsTheOldFile)
{
    for (const auto& way : failingWrites)
    {
        SCOPED_TRACE (way.name);
        ScopedFolder scope;
        std::optional<vorrels::test::ScopedTmpfs> tmpfs;
        if (way.onTmpfs)
        {
            if (geteuid() != 0)
                GTEST_SKIP() << "not root: only root can mount the tmpfs of the " << way.name;
            ASSERT_TRUE (tmpfs.emplace (scope.folder).isMounted()) << "root could not mount a tmpfs here";
        }

        const auto file = scope.file ("sound.state");
        VorrelsAudioProcessor p;
        setDrive (p, 3.0f);
        ASSERT_TRUE (saveStateFile (file, p).wasOk());
        juce::MemoryBlock good;
        ASSERT_TRUE (file.loadFileAsData (good));

        // A long source path makes the new state larger than what the disk still takes.
        setDrive (p, 7.0f);
        p.setPresetIdentity ("Long", "user:/" + juce::String::repeatedString ("folder/", 500) + "bass.xml");
        ASSERT_GT (stateOf (p).getSize(), (size_t) 4096);

        const bool failing = way.begin (scope);
        const auto result = saveStateFile (file, p);
        way.end (scope);

        juce::MemoryBlock kept;
        file.loadFileAsData (kept);
        const auto stray = strayFiles (scope, file);
        tmpfs.reset();

        ASSERT_TRUE (failing) << "could not make writes fail";
        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), "Could not save \"sound.state\": the disk is full.");
        EXPECT_EQ (kept, good);
        EXPECT_TRUE (stray.isEmpty()) << stray.joinIntoString (", ");
    }
}
} // namespace

// Run as root, a state file is loaded and saved only through folders and links of root's own: one of
// another user's on the way is named, and the sound and the file stay as they were.
TEST (StateFile, AsRootAStateGoesOnlyThroughWhatRootOwns)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder or link to another user (CI runs as root)";

    ScopedFolder scope;
    VorrelsAudioProcessor source;
    setDrive (source, 7.0f);
    const auto roots = scope.file ("roots.state");
    ASSERT_TRUE (saveStateFile (roots, source).wasOk());
    const auto theirs = scope.file ("theirs");
    ASSERT_TRUE (theirs.createDirectory().wasOk());
    ASSERT_TRUE (saveStateFile (theirs.getChildFile ("a.state"), source).wasOk());
    ASSERT_EQ (chown (theirs.getFullPathName().toRawUTF8(), 12345, 12345), 0);
    const auto link = scope.file ("link.state");
    ASSERT_EQ (symlink (roots.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (lchown (link.getFullPathName().toRawUTF8(), 12345, 12345), 0);

    const struct { const char* what; juce::File file; juce::String why; } cases[] = {
        { "a folder of another user", theirs.getChildFile ("a.state"),
          "the folder " + theirs.getFullPathName() + " belongs to the user with id 12345" },
        { "a link of another user to root's state", link, "the link " + link.getFullPathName() + " belongs to the user with id 12345" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MemoryBlock before;
        ASSERT_TRUE (c.file.loadFileAsData (before));

        VorrelsAudioProcessor target;
        const auto loaded = loadStateFile (c.file, target);
        EXPECT_TRUE (loaded.failed());
        EXPECT_TRUE (loaded.getErrorMessage().startsWith ("Not loaded: \"" + c.file.getFileName() + "\": " + c.why))
            << loaded.getErrorMessage();
        VorrelsAudioProcessor untouched;
        EXPECT_EQ (stateOf (target), stateOf (untouched));

        const auto saved = saveStateFile (c.file, target);
        EXPECT_TRUE (saved.failed());
        EXPECT_TRUE (saved.getErrorMessage().contains (c.why)) << saved.getErrorMessage();
        juce::MemoryBlock after;
        ASSERT_TRUE (c.file.loadFileAsData (after));
        EXPECT_EQ (after, before);
    }

    VorrelsAudioProcessor target;
    EXPECT_TRUE (loadStateFile (roots, target).wasOk());
    EXPECT_EQ (drive (target), 7.0f);
}
