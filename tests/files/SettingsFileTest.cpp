// Saving the settings file: the same document PropertiesFile writes, and a save that cannot write
// everything keeps the file on disk as it was.
#include "files/SettingsDocument.h"
#include "files/SettingsFile.h"
#include "support/FailingWrites.h"
#include "support/ScopedFolder.h"
#include "files/SharedSettings.h"

#include <gtest/gtest.h>

#include <optional>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

using vorrels::files::SettingsFile;

namespace
{
struct ScopedFolder : vorrels::test::ScopedFolder
{
    ScopedFolder() : vorrels::test::ScopedFolder ("settings") {}
    juce::File settings() const { return folder.getChildFile ("Vorrels.settings"); }
};

/** Saves at once on every change, as the wrapper's changes do after their delay. */
juce::PropertiesFile::Options savingAtOnce()
{
    auto options = vorrels::files::settingsFileOptions();
    options.millisecondsBeforeSaving = 0;
    return options;
}

juce::String bigText (int bytes) { return juce::String::repeatedString ("0123456789abcdef", bytes / 16); }

/** Set in key order: ours writes the keys in that order, whatever order they were set in. */
void fillIn (juce::PropertySet& settings)
{
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "ALSA");
    setup.createNewChildElement ("MIDIINPUT")->setAttribute ("identifier", "hw:1,0,0");
    settings.setValue ("audioSetup", &setup);
    settings.setValue ("displayScale", 1.25);
    settings.setValue ("fav_murk_line.xml", true);
    settings.setValue ("filterState", "12.ABCDEFGHIJKLMNOP");
    settings.setValue ("lastStateFile", juce::String::fromUTF8 ("/home/\xC3\xA9t\xC3\xA9/a <b> & \"c\".state"));
}

/** Everything in the folder but the settings file (and a filler): a save leaves no temporary file. */
juce::StringArray strayFiles (const ScopedFolder& scope)
{
    juce::StringArray names;
    for (const auto& f : scope.folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        if (f != scope.settings() && f.getFileName() != "filler")
            names.add (f.getFileName());
    return names;
}

TEST (SettingsFile, WritesTheSameDocumentAsPropertiesFile)
{
    ScopedFolder scope;
    const auto plainFile = scope.folder.getChildFile ("plain.settings");

    juce::PropertiesFile plain (plainFile, vorrels::files::settingsFileOptions());
    fillIn (plain);
    ASSERT_TRUE (plain.save());

    {
        SettingsFile settings (scope.settings(), vorrels::files::settingsFileOptions());
        fillIn (settings);
        const auto result = settings.saveNow();
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    }

    EXPECT_EQ (scope.settings().loadFileAsString(), plainFile.loadFileAsString());

    SettingsFile reopened (scope.settings(), vorrels::files::settingsFileOptions());
    EXPECT_EQ (reopened.getAllProperties(), plain.getAllProperties());
}

// A value that merely looks like XML and would not pass the gate is stored as text, never parsed.
TEST (SettingsFile, AValueThatIsHostileXmlIsStoredAsText)
{
    ScopedFolder scope;
    const juce::String hostile ("<!DOCTYPE a [<!ENTITY a \"X&a;\">]><a v=\"&a;\"/>");
    {
        SettingsFile settings (scope.settings(), vorrels::files::settingsFileOptions());
        settings.setValue ("lastStateFile", hostile);
        ASSERT_TRUE (settings.save());
    }

    juce::MemoryBlock saved;
    ASSERT_TRUE (scope.settings().loadFileAsData (saved));
    EXPECT_TRUE (vorrels::files::readSettingsDocument (saved.getData(), saved.getSize()).problem.isEmpty());
    SettingsFile reopened (scope.settings(), vorrels::files::settingsFileOptions());
    EXPECT_EQ (reopened.getValue ("lastStateFile"), hostile);
}

// JUCE's writer turns each character outside ASCII into a reference (six bytes or more for one): a value
// that grows past what the next start reads is left out of the save alone, and the user told; the other
// settings are saved.
TEST (SettingsFile, AValueTooLargeToReadBackIsLeftOutAlone)
{
    ScopedFolder scope;
    SettingsFile settings (scope.settings(), savingAtOnce());
    settings.setValue ("displayScale", 1.5);
    ASSERT_TRUE (settings.lastSaveResult().wasOk());

    std::vector<juce::String> failed;
    juce::StringArray leftOut;
    juce::File original;
    settings.onSaveFailed = [&failed] (const juce::Result& r) { failed.push_back (r.getErrorMessage()); };
    settings.onLeftOut = [&] (const juce::StringArray& keys, const juce::File& kept)
    {
        leftOut = keys;
        original = kept;
    };

    // About 1.5 MiB as UTF-8, well over 4 MiB once written.
    const auto wide = juce::String::repeatedString (juce::String::fromUTF8 ("\xd0\x96"), 800 * 1024);
    settings.setValue ("lastStateFile", wide);
    settings.setValue ("windowX", 7);

    EXPECT_TRUE (settings.lastSaveResult().wasOk()) << settings.lastSaveResult().getErrorMessage();
    EXPECT_TRUE (failed.empty());
    EXPECT_EQ (leftOut, juce::StringArray ("lastStateFile"));
    EXPECT_EQ (original, juce::File()) << "the file never held it";
    EXPECT_TRUE (vorrels::files::leftOutMessage (leftOut, original).contains ("the last state file"));

    SettingsFile reopened (scope.settings(), savingAtOnce());
    EXPECT_TRUE (reopened.startupCheck().problem.isEmpty());
    EXPECT_EQ (reopened.getValue ("displayScale"), "1.5");
    EXPECT_EQ (reopened.getValue ("windowX"), "7");
    EXPECT_FALSE (reopened.containsKey ("lastStateFile"));
}

/** Ways to make a write fail part-way for real. Each returns whether it made writes fail. */
struct FailingWrites
{
    const char* name;
    bool (*begin) (const ScopedFolder&);
    void (*end) (const ScopedFolder&);
};

std::optional<vorrels::test::ScopedFileSizeLimit> fileSizeLimit;

bool limitFileSize (const ScopedFolder&)
{
    fileSizeLimit.emplace (4096);
    return fileSizeLimit->isActive();
}

void liftFileSizeLimit (const ScopedFolder&) { fileSizeLimit.reset(); }

bool fillDisk (const ScopedFolder& scope) { return vorrels::test::fillVolume (scope.folder, 8 * 1024); }

void emptyDisk (const ScopedFolder& scope) { scope.folder.getChildFile ("filler").deleteFile(); }

const FailingWrites failingWrites[] = {
    { "file size limit", limitFileSize, liftFileSizeLimit },
    { "nearly full tmpfs", fillDisk, emptyDisk },
};

// The wrapper's saves (a change of its keys) and the interface's (an explicit save) on a disk that
// takes only part of the file: the good file stays byte for byte, no temporary file is left, and the
// failure is reported once.
TEST (SettingsFile, ASaveThatCannotWriteEverythingKeepsTheGoodFile)
{
    for (const auto& way : failingWrites)
    {
        SCOPED_TRACE (way.name);
        ScopedFolder scope;
        const bool onTmpfs = juce::String (way.name).contains ("tmpfs");
        std::optional<vorrels::test::ScopedTmpfs> tmpfs;
        if (onTmpfs)
        {
            if (geteuid() != 0)
                GTEST_SKIP() << "not root: only root can mount the tmpfs of the " << way.name;
            ASSERT_TRUE (tmpfs.emplace (scope.folder).isMounted()) << "root could not mount a tmpfs here";
        }

        SettingsFile settings (scope.settings(), savingAtOnce());
        settings.setValue ("displayScale", 1.5);
        ASSERT_TRUE (settings.lastSaveResult().wasOk()) << settings.lastSaveResult().getErrorMessage();
        const auto good = scope.settings().loadFileAsString();

        std::vector<juce::String> told;
        settings.onSaveFailed = [&told] (const juce::Result& r) { told.push_back (r.getErrorMessage()); };

        const bool failing = way.begin (scope);
        if (failing)
        {
            settings.setValue ("fav_big", bigText (32768));  // the wrapper's path: a changed key
            const auto first = settings.lastSaveResult();
            const auto second = settings.saveNow();          // the interface's path: an explicit save
            way.end (scope);

            EXPECT_TRUE (first.failed());
            EXPECT_TRUE (second.failed());
            EXPECT_TRUE (first.getErrorMessage().contains ("the disk is full")) << first.getErrorMessage();
            EXPECT_EQ (told.size(), 1u);
            EXPECT_TRUE (settings.needsToBeSaved());
            EXPECT_EQ (scope.settings().loadFileAsString(), good);
            EXPECT_TRUE (strayFiles (scope).isEmpty()) << strayFiles (scope).joinIntoString (", ");

            // With room again, the next save writes everything.
            EXPECT_TRUE (settings.saveIfNeeded());
            SettingsFile reopened (scope.settings(), vorrels::files::settingsFileOptions());
            EXPECT_EQ (reopened.getValue ("fav_big"), bigText (32768));
        }
        else
        {
            way.end (scope);
            ADD_FAILURE() << "could not make writes fail";
        }

        settings.onSaveFailed = nullptr;
    }
}
} // namespace

// A sound card or a MIDI port may be named with a control character (any local program can name a port):
// JUCE's writer makes it a reference no reader takes. Every save still reads back, without that character.
TEST (SettingsFile, WhatXmlCannotHoldIsLeftOutOfEverySave)
{
    ScopedFolder scope;
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("audioOutputDeviceName", juce::String ("Card") + juce::String::charToString (1) + "One");
    setup.createNewChildElement ("MIDIINPUT")->setAttribute ("identifier", juce::String ("port") + juce::String::charToString (0xfffe));
    {
        SettingsFile settings (scope.settings(), vorrels::files::settingsFileOptions());
        settings.setValue ("audioSetup", &setup);
        settings.setValue ("fav_x", juce::String ("a") + juce::String::charToString (2) + "b");
        const auto saved = settings.saveNow();
        ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
    }

    SettingsFile reopened (scope.settings(), vorrels::files::settingsFileOptions());
    EXPECT_EQ (reopened.startupCheck().outcome, vorrels::files::SettingsFileCheck::Outcome::good)
        << reopened.startupCheck().problem;
    const auto stored = reopened.getXmlValue ("audioSetup");
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), "CardOne");
    EXPECT_EQ (stored->getChildByName ("MIDIINPUT")->getStringAttribute ("identifier"), "port");
    EXPECT_EQ (reopened.getValue ("fav_x"), "ab");
}

// Settings whose document would read back as other settings are never written: a key without a name is
// written as a VALUE the reader drops, and only the read-back check sees it.
TEST (SettingsFile, SettingsThatWouldNotReadBackAsTheyAreAreNotWritten)
{
    juce::StringPairArray properties (false);
    properties.set ("windowX", "5");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (vorrels::files::settingsBytesToWrite (properties, bytes).wasOk());

    properties.set ("", "x");
    const auto result = vorrels::files::settingsBytesToWrite (properties, bytes);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("would not read back")) << result.getErrorMessage();

    vorrels::files::WritableSettings fitted;
    ASSERT_TRUE (vorrels::files::fitSettingsForWriting (properties, fitted).wasOk());
    EXPECT_EQ (fitted.properties.size(), 1);
    EXPECT_EQ (fitted.properties.getValue ("windowX", {}), "5");
}
