/*
 * Tests the user preset file functions: file names made from display names, the XML written and
 * read back, and which targets a write refuses. Each test works in its own ScopedFolder, writes
 * presets built by smallPreset, and checks the result on disk with plain file calls. The failure
 * tests use FailingWrites.h to keep root to file permissions, plus chown, chmod, symlink and
 * lchown to set up folders and links that must be refused. The last test runs only as root.
 */
#include "presets/UserPresetFiles.h"
#include "support/FailingWrites.h"
#include "support/ScopedFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace vorrels::presets;

namespace
{
// Literals here hold UTF-8 bytes (Cyrillic, Japanese), so they go through fromUTF8 rather than
// juce::String's char* constructor, which does not decode UTF-8.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// Its displayName holds a slash and a colon, which a file name may not keep but the stored name
// must.
std::unique_ptr<juce::XmlElement> smallPreset (const char* cutoff)
{
    auto xml = std::make_unique<juce::XmlElement> ("PARAMS");
    xml->setAttribute ("displayName", utf8 ("Big/Bass: 2"));
    auto* child = xml->createNewChildElement ("PARAM");
    child->setAttribute ("id", "filterCutoff");
    child->setAttribute ("value", cutoff);
    return xml;
}

// An effective uid of 0 means root, which can give files to other users; the root-only test skips
// without it.
bool runningAsRoot() { return geteuid() == 0; }
} // namespace

// The table expects these rules: outer spaces are trimmed, forbidden characters become '_', a
// leading dot becomes '_', trailing dots are dropped, and a name left empty becomes "preset".
TEST (UserPresetFiles, FileNamesAreSafeAndKeepEveryScript)
{
    const struct
    {
        const char* name;
        const char* stem;
    } cases[] = {
        { "  Big/Bass: 2  ", "Big_Bass_ 2" },
        { "a/b", "a_b" },
        { "a:b", "a_b" },
        { "Бас 1", "Бас 1" },
        { "ベース", "ベース" },
        { "", "preset" },
        { "   ", "preset" },
        { ".", "preset" },
        { "..", "preset" },
        { ".hidden", "_hidden" },
        { "../../etc/passwd", "_._.._etc_passwd" },
        { "name.", "name" },
        { "tab\there", "tab_here" },
        { "a*b?c\"d<e>f|g\\h", "a_b_c_d_e_f_g_h" },
        { "mix-up_1.2", "mix-up_1.2" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (sanitisePresetFileName (utf8 (c.name)), utf8 (c.stem)) << c.name;

    const auto longName = juce::String::repeatedString ("x", 500);
    // 500 characters come back as 100, the cap on a stem's length in characters.
    EXPECT_EQ (sanitisePresetFileName (longName).length(), 100);
}

TEST (UserPresetFiles, WritesCrlfXmlThroughATemporaryFile)
{
    vorrels::test::ScopedFolder temp ("presets");
    const auto target = temp.folder.getChildFile ("Big_Bass_ 2.xml");

    ASSERT_TRUE (writePresetFile (*smallPreset ("632.4555"), target));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
    const auto text = bytes.toString();
    // The header must be followed by CRLF; the next check then needs every other line break to be
    // CRLF too, since removing each "\r\n" leaves no bare '\n'.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_TRUE (text.contains (utf8 ("displayName=\"Big/Bass: 2\"")));

    // Nothing but the preset is left in the folder.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // Unlike the count above, this one includes hidden files, so a dot-named temporary file left
    // beside the preset would make it 2.
    EXPECT_EQ (temp.folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);

    auto read = readPresetFile (target);
    ASSERT_NE (read, nullptr);
    // The name is read from displayName, so the slash and colon that the file name lost come back.
    EXPECT_EQ (presetNameForFile (*read, target), utf8 ("Big/Bass: 2"));
}

TEST (UserPresetFiles, AFailedWriteLeavesTheOldFileIntact)
{
    // A folder nobody may write into, root included.
    EXPECT_FALSE (writePresetFile (*smallPreset ("200"), juce::File ("/proc/vorrels-preset.xml")));
    // No file may appear, not even an empty or partial one.
    EXPECT_FALSE (juce::File ("/proc/vorrels-preset.xml").exists());

    vorrels::test::ScopedFolder temp ("presets");
    const auto target = temp.folder.getChildFile ("keep.xml");
    ASSERT_TRUE (writePresetFile (*smallPreset ("100"), target));
    const auto before = target.loadFileAsString();

    // Without write permission on the folder, no temporary file can be created beside the target,
    // so the write must fail before it touches keep.xml.
    chmod (temp.folder.getFullPathName().toRawUTF8(), 0555);
    // Root too is held to the folder's mode while the capabilities that override it are dropped.
    const vorrels::test::ScopedFilePermissionsApply permissions;
    ASSERT_TRUE (permissions.isActive()) << "root's capabilities could not be dropped";
    EXPECT_FALSE (writePresetFile (*smallPreset ("200"), target));
    // A failed write must leave the earlier bytes as they were, not empty or half-written.
    EXPECT_EQ (target.loadFileAsString(), before);
}

TEST (UserPresetFiles, ATargetThatCannotBeReplacedFails)
{
    vorrels::test::ScopedFolder temp ("presets");
    // A folder where the file should go cannot be replaced by a file, even by root.
    const auto target = temp.folder.getChildFile ("taken.xml");
    // The child keeps this directory non-empty, so the write can neither replace nor remove it.
    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE (target.getChildFile ("inside").create());

    EXPECT_FALSE (writePresetFile (*smallPreset ("100"), target));
    EXPECT_TRUE (target.isDirectory());
    // A search for files only, hidden ones included, finds none: no temporary file is left behind
    // after the failure.
    EXPECT_EQ (temp.folder.findChildFiles (juce::File::findFiles, false, "*").size(), 0);

    // A folder that does not exist: nothing is written anywhere.
    EXPECT_FALSE (writePresetFile (*smallPreset ("100"), temp.folder.getChildFile ("missing/p.xml")));
}

// The table shows the name rules: without displayName the name is the file name without its last
// extension, ".xml" stays whole, and an empty displayName is kept empty rather than replaced.
TEST (UserPresetFiles, ReadingAcceptsOnlyParameterDocuments)
{
    vorrels::test::ScopedFolder temp ("presets");
    const struct
    {
        const char* fileName;
        const char* content;
        bool accepted;
        const char* name;
    } cases[] = {
        { "my.bass.xml", "<PARAMS><PARAM id=\"drive\" value=\"3\"/></PARAMS>", true, "my.bass" },
        { ".xml", "<PARAMS/>", true, ".xml" },
        { "empty-name.xml", "<PARAMS displayName=\"\"/>", true, "" },
        { "other-root.xml", "<OTHER><PARAM id=\"drive\" value=\"3\"/></OTHER>", false, "" },
        { "broken.xml", "<PARAMS><PARAM id=\"drive\"", false, "" },
        { "binary.xml", "\x01\x02\xff\xfe", false, "" },
        { "empty.xml", "", false, "" },
    };

    for (const auto& c : cases)
    {
        const auto file = temp.folder.getChildFile (c.fileName);
        // strlen gives the byte count, so "empty.xml" is written with zero bytes and the binary
        // case keeps all four bytes.
        file.replaceWithData (c.content, strlen (c.content));
        auto xml = readPresetFile (file);
        EXPECT_EQ (xml != nullptr, c.accepted) << c.fileName;
        if (xml != nullptr)
        {
            EXPECT_EQ (presetNameForFile (*xml, file), utf8 (c.name)) << c.fileName;
        }
    }

    // A missing file and a directory are both refused with nullptr rather than an error.
    EXPECT_EQ (readPresetFile (temp.folder.getChildFile ("absent.xml")), nullptr);
    EXPECT_EQ (readPresetFile (temp.folder), nullptr);
}

TEST (UserPresetFiles, TheUserFolderIsUnderTheApplicationData)
{
    const auto folder = userPresetFolder();
    // The expected path is the application data folder, then Vorrels, then User.
    EXPECT_EQ (folder.getFileName(), "User");
    EXPECT_EQ (folder.getParentDirectory().getFileName(), "Vorrels");
    EXPECT_EQ (folder.getParentDirectory().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
}

// A Linux file name holds 255 bytes and the hidden temporary file beside the target adds 16 to the stem;
// with the two bytes the rule keeps spare, the stem keeps to 255 - 18, cut on a character boundary however
// many bytes a character takes.
TEST (UserPresetFiles, LongNamesInAnyScriptFitTheFileNameBudget)
{
    vorrels::test::ScopedFolder temp ("presets");
    const auto bass = utf8 ("\xe4\xbd\x8e"); // a CJK character: 3 bytes in UTF-8
    const auto cyrillic = utf8 ("\xd0\x91"); // 2 bytes

    // The 255 - 18 = 237-byte budget gives: 80 or 200 CJK characters keep 79 (237 bytes), "ab"
    // plus 90 keeps "ab" plus 78 (236 bytes), and 200 Cyrillic or 500 'x' stop at the
    // 100-character cap instead.
    for (const auto& name : { juce::String::repeatedString (bass, 80), juce::String::repeatedString (bass, 200),
                              "ab" + juce::String::repeatedString (bass, 90), juce::String::repeatedString (cyrillic, 200),
                              juce::String::repeatedString ("x", 500) })
    {
        SCOPED_TRACE (name.length());
        const auto stem = sanitisePresetFileName (name);
        // A prefix of the name means characters were only cut from the end, never changed or
        // split.
        EXPECT_TRUE (name.startsWith (stem)) << "cut on a character boundary";
        EXPECT_LE (stem.getNumBytesAsUTF8() + 18, (size_t) 255);
        if (stem.length() < 100)
        {
            // Below the character cap, the cut may leave at most 3 bytes unused, which is less
            // than one more 3-byte character; "ab" plus 78 CJK gives 236 + 18 = 254.
            EXPECT_GE (stem.getNumBytesAsUTF8() + 18, (size_t) 255 - 3) << "no shorter than it must be";
        }
        EXPECT_LE (stem.length(), 100);

        const auto target = temp.folder.getChildFile (stem + ".xml");
        auto xml = smallPreset ("500");
        xml->setAttribute ("displayName", name);
        EXPECT_TRUE (writePresetFile (*xml, target).wasOk());
        ASSERT_TRUE (target.existsAsFile());

        auto back = readPresetFile (target);
        ASSERT_NE (back, nullptr);
        EXPECT_EQ (back->getStringAttribute ("displayName"), name);
        target.deleteFile();
    }
}

// A link in the preset folder (as an unpacked archive can leave) is written through only when it leads to a
// file inside that folder; the folder itself may be a link.
TEST (UserPresetFiles, ALinkLeadingOutOfTheFolderIsNeverWrittenThrough)
{
    vorrels::test::ScopedFolder scope ("presets");
    const auto realFolder = scope.folder.getChildFile ("real-user");
    ASSERT_TRUE (realFolder.createDirectory().wasOk());
    const auto folder = scope.folder.getChildFile ("User");
    // "User" is a relative link to "real-user", so the preset folder is itself reached through a
    // link.
    ASSERT_EQ (symlink ("real-user", folder.getFullPathName().toRawUTF8()), 0);

    const auto outside = scope.folder.getChildFile ("notes.txt");
    ASSERT_TRUE (outside.replaceWithText ("the user's own file"));
    ASSERT_TRUE (realFolder.getChildFile ("Inside.xml").replaceWithText ("old"));
    // Pack.xml leads out of the folder to notes.txt, which must never be overwritten.
    ASSERT_EQ (symlink ("../notes.txt", realFolder.getChildFile ("Pack.xml").getFullPathName().toRawUTF8()), 0);
    // Alias.xml leads to a file inside the same folder, so writing through it is allowed.
    ASSERT_EQ (symlink ("Inside.xml", realFolder.getChildFile ("Alias.xml").getFullPathName().toRawUTF8()), 0);

    juce::XmlElement preset ("PARAMS");
    const auto refused = writePresetFile (preset, folder.getChildFile ("Pack.xml"));
    EXPECT_TRUE (refused.failed());
    // The refusal names the path the link leads to, not only the link.
    EXPECT_TRUE (refused.getErrorMessage().contains (outside.getFullPathName())) << refused.getErrorMessage();
    EXPECT_EQ (outside.loadFileAsString(), "the user's own file");
    // The link itself stays in place after the refusal.
    EXPECT_TRUE (realFolder.getChildFile ("Pack.xml").isSymbolicLink());

    ASSERT_TRUE (writePresetFile (preset, folder.getChildFile ("Alias.xml")).wasOk());
    EXPECT_TRUE (realFolder.getChildFile ("Inside.xml").loadFileAsString().contains ("PARAMS"));
    // The write went into Inside.xml, and Alias.xml is still a link rather than being replaced by
    // a file.
    EXPECT_TRUE (realFolder.getChildFile ("Alias.xml").isSymbolicLink());

    ASSERT_TRUE (writePresetFile (preset, folder.getChildFile ("New.xml")).wasOk());
    // A new file written through the linked folder lands in the real folder.
    EXPECT_TRUE (realFolder.getChildFile ("New.xml").existsAsFile());

    // A link that leads nowhere is refused with what is wrong with it, in a sentence that reads.
    ASSERT_EQ (symlink ("Loop.xml", realFolder.getChildFile ("Loop.xml").getFullPathName().toRawUTF8()), 0);
    const auto loop = writePresetFile (preset, folder.getChildFile ("Loop.xml"));
    EXPECT_TRUE (loop.failed());
    EXPECT_TRUE (loop.getErrorMessage().contains ("loop")) << loop.getErrorMessage();
    EXPECT_FALSE (loop.getErrorMessage().contains ("a link to its links")) << loop.getErrorMessage();
    EXPECT_TRUE (realFolder.getChildFile ("Loop.xml").isSymbolicLink());
}

// Run as root, a preset is read and written only through folders and links of root's own: one reached
// through another user's folder or link is neither loaded nor saved, and the message names which and
// why. Root's own files and folders pass as ever.
TEST (UserPresetFiles, AsRootPresetsGoOnlyThroughWhatRootOwns)
{
    if (! runningAsRoot())
        GTEST_SKIP() << "only root can give a folder or link to another user (CI runs as root)";

    // Any id other than root's works; the expected messages below name this one.
    constexpr uid_t user = 12345;
    // Each case expects the same outcome from reading and writing, and the refusals must give the
    // reason quoted in "why".
    const struct { const char* what; const char* name; bool passes; const char* why; } cases[] = {
        { "root's own folder", "roots/bass.xml", true, "" },
        { "a folder of another user", "theirs/bass.xml", false, "the folder {theirs} belongs to the user with id 12345" },
        { "a link of another user to root's preset", "roots/link.xml", false, "the link {roots}/link.xml belongs to the user with id 12345" },
        { "a folder anyone may write to", "open/bass.xml", false, "the folder {open} may be written by everyone" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        vorrels::test::ScopedFolder temp ("root-presets");
        const auto roots = temp.folder.getChildFile ("roots"), theirs = temp.folder.getChildFile ("theirs"),
                   open = temp.folder.getChildFile ("open");
        for (const auto& f : { roots, theirs, open })
            ASSERT_TRUE (f.createDirectory().wasOk());
        ASSERT_EQ (chown (theirs.getFullPathName().toRawUTF8(), user, user), 0);
        // chmod is called explicitly because the umask can clear the write bits that
        // createDirectory requests, and 0777 makes the folder writable by everyone.
        ASSERT_EQ (chmod (open.getFullPathName().toRawUTF8(), 0777), 0);
        const auto text = juce::String ("<PARAMS displayName=\"kept\"/>");
        for (const auto& f : { roots, theirs, open })
            ASSERT_TRUE (f.getChildFile ("bass.xml").replaceWithText (text));
        ASSERT_EQ (symlink ("bass.xml", roots.getChildFile ("link.xml").getFullPathName().toRawUTF8()), 0);
        // lchown gives the link itself to the other user; the roots/bass.xml it leads to stays
        // root's.
        ASSERT_EQ (lchown (roots.getChildFile ("link.xml").getFullPathName().toRawUTF8(), user, user), 0);
        const auto file = temp.folder.getChildFile (c.name);
        // Placeholders become the full paths, since the messages name absolute paths that change
        // with each temporary folder.
        const auto why = juce::String (c.why).replace ("{theirs}", theirs.getFullPathName())
                             .replace ("{roots}", roots.getFullPathName()).replace ("{open}", open.getFullPathName());

        juce::String problem;
        // Given a string, readPresetFile also fills in why it refused the file.
        const auto read = readPresetFile (file, &problem);
        EXPECT_EQ (read != nullptr, c.passes) << problem;
        const auto written = writePresetFile (*smallPreset ("0.5"), file);
        EXPECT_EQ (written.wasOk(), c.passes) << written.getErrorMessage();
        if (! c.passes)
        {
            EXPECT_TRUE (problem.startsWith ("Not loaded: \"" + file.getFileName() + "\": " + why)) << problem;
            EXPECT_TRUE (written.getErrorMessage().contains (why)) << written.getErrorMessage();
            // For the link case this reads roots/bass.xml through the link, which must also keep
            // its text.
            EXPECT_EQ (file.loadFileAsString(), text);
        }
    }
}
