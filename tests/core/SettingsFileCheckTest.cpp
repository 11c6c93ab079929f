// The start-up check of the settings file, through the real opening path (SettingsFile) and the real
// standalone wrapper reading what it opened.
#include "core/PluginProcessor.h"
#include "core/SettingsFile.h"
#include "support/ScopedFolder.h"
#include "ui/editor/SharedSettings.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

using vorrels::core::SettingsFile;
using vorrels::core::SettingsFileCheck;

namespace
{
struct ScopedFolder : vorrels::test::ScopedFolder
{
    ScopedFolder() : vorrels::test::ScopedFolder ("settings") {}
    juce::File settings() const { return folder.getChildFile ("Vorrels.settings"); }
};

juce::MemoryBlock bytesOf (const std::string& text) { return { text.data(), text.size() }; }

void write (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    out.write (bytes.getData(), bytes.getSize());
}

juce::MemoryBlock read (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::Array<juce::File> damagedFiles (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, false, "*.damaged-*");
}

std::string repeated (const std::string& s, int times)
{
    std::string out;
    out.reserve (s.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

std::string deepElements (int depth) { return repeated ("<a>", depth) + repeated ("</a>", depth); }

/** A settings document as the wrapper writes one, with the given VALUE elements. */
std::string properties (const std::string& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
}

std::string value (const std::string& name, const std::string& val)
{
    return "  <VALUE name=\"" + name + "\" val=\"" + val + "\"/>\n";
}

/** JUCE's binary XML block ("VC2!", length, text, zero byte) around any text, as base64. */
std::string stateBlock (const std::string& xmlText)
{
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) xmlText.size());
        out.write (xmlText.data(), xmlText.size());
        out.writeByte (0);
    }
    return block.toBase64Encoding().toStdString();
}

std::string realState()
{
    VorrelsAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block.toBase64Encoding().toStdString();
}

std::string escaped (const std::string& text)
{
    std::string out;
    for (auto c : text)
    {
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c; break;
        }
    }
    return out;
}

/** A good file: the real processor's state, an audio set-up stored as XML, and the editor's keys. */
std::string goodSettings()
{
    return properties (value ("displayScale", "1.25") + value ("fav_murk_line.xml", "1")
                       + "  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"\"/>\n  </VALUE>\n"
                       + value ("filterState", realState()) + value ("windowX", "120") + value ("windowY", "80"));
}

struct BadSettings
{
    const char* name;
    std::string bytes;
};

std::vector<BadSettings> badSettingsFiles()
{
    const auto good = goodSettings();
    return {
        { "deep nesting 40,000 levels", properties ("<VALUE name=\"x\">" + deepElements (40000) + "</VALUE>") },
        { "recursive entity", "<!DOCTYPE PROPERTIES [<!ENTITY a \"X&a;\">]><PROPERTIES v=\"&a;\"/>" },
        { "external entity", "<?xml version=\"1.0\"?><!DOCTYPE PROPERTIES [<!ENTITY f SYSTEM \"/etc/hostname\">]>"
                             "<PROPERTIES><VALUE name=\"lastStateFile\" val=\"&f;\"/></PROPERTIES>" },
        { "truncated UTF-8", properties (value ("lastStateFile", "/home/\xC3\xA9t\xC3\xA9/state")).substr (0, 90) + "\xE2\x82" },
        { "cut off part-way", good.substr (0, good.size() / 2) },
        { "empty", "" },
        { "not a settings file", "<?xml version=\"1.0\"?><PARAMS/>" },
        { "binary properties", std::string ("PROP\x01\x00\x00\x00", 8) + "abc" },
        { "far too large", properties (value ("fav_x", repeated ("0123456789abcdef", 5 * 65536))) },
        { "negative state size", properties (value ("filterState", "-5.ABCD")) },
        { "huge state size", properties (value ("filterState", "2147483000.ABCD")) },
        { "state size beyond int", properties (value ("filterState", "99999999999.ABCD")) },
        { "state size the text cannot fill", properties (value ("filterState", "900000.ABCDEFGH")) },
        { "hostile state: deep nesting", properties (value ("filterState", stateBlock ("<PARAMS>" + deepElements (40000) + "</PARAMS>"))) },
        { "hostile state: recursive entity", properties (value ("filterState", stateBlock ("<!DOCTYPE PARAMS [<!ENTITY a \"X&a;\">]><PARAMS v=\"&a;\"/>"))) },
        { "hostile state: truncated UTF-8", properties (value ("filterState", stateBlock ("<PARAMS name=\"\xE2\x82"))) },
        { "hostile audio set-up: entity", properties (value ("audioSetup", escaped ("<!DOCTYPE D [<!ENTITY a \"X&a;\">]><DEVICESETUP v=\"&a;\"/>"))) },
        { "hostile audio set-up: deep nesting", properties (value ("audioSetup", escaped (deepElements (40000)))) },
        { "hostile audio set-up: slow to parse", properties ("<VALUE name=\"audioSetup\"><DEVICESETUP n=\"" + repeated (">", 200000) + "\"/></VALUE>") },
        { "escapes that take minutes to parse", properties (value ("lastStateFile", repeated ("&lt;", 500000))) },
        { "hostile state: slow to parse", properties (value ("filterState", stateBlock ("<PARAMS n=\"" + repeated ("&lt;", 200000) + "\"/>"))) },
    };
}

/** The real wrapper on the opened file: it reads the audio set-up and the stored state as at start-up. */
void startWrapperOn (SettingsFile& settings)
{
    {
        juce::StandalonePluginHolder wrapper (&settings, false);
        ASSERT_NE (wrapper.processor.get(), nullptr);
    }
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
}

TEST (SettingsFileCheck, EachBadFileIsMovedAsideAndTheWrapperStartsWithDefaults)
{
    for (const auto& bad : badSettingsFiles())
    {
        SCOPED_TRACE (bad.name);
        ScopedFolder scope;
        write (scope.settings(), bytesOf (bad.bytes));

        {
            SettingsFile settings (scope.settings(), vorrels::ui::settingsFileOptions());
            const auto& check = settings.startupCheck();

            EXPECT_EQ (check.outcome, SettingsFileCheck::Outcome::startedWithDefaults);
            EXPECT_TRUE (check.problem.isNotEmpty());
            EXPECT_TRUE (settings.getAllProperties().getAllKeys().isEmpty());
            EXPECT_FALSE (scope.settings().exists());

            // Kept beside it, byte for byte, under a name that says so, and named in the message.
            const auto damaged = damagedFiles (scope.folder);
            ASSERT_EQ (damaged.size(), 1);
            EXPECT_EQ (damaged[0], check.movedAside);
            EXPECT_TRUE (damaged[0].getFileName().startsWith ("Vorrels.settings.damaged-"));
            EXPECT_TRUE (read (damaged[0]) == bytesOf (bad.bytes));
            EXPECT_TRUE (check.userMessage().contains (check.movedAside.getFullPathName())) << check.userMessage();
            EXPECT_TRUE (check.userMessage().contains ("default settings")) << check.userMessage();

            startWrapperOn (settings);
        }

        // The wrapper's save left a clean file that the next start opens without a word.
        SettingsFile next (scope.settings(), vorrels::ui::settingsFileOptions());
        EXPECT_EQ (next.startupCheck().outcome, SettingsFileCheck::Outcome::good);
        EXPECT_TRUE (next.startupCheck().userMessage().isEmpty());
        EXPECT_TRUE (next.containsKey ("audioSetup"));
        EXPECT_EQ (damagedFiles (scope.folder).size(), 1);
    }
}

TEST (SettingsFileCheck, AGoodFileOpensAsBeforeAndBecomesTheLastGoodCopy)
{
    ScopedFolder scope;
    const auto good = bytesOf (goodSettings());
    write (scope.settings(), good);

    {
        SettingsFile settings (scope.settings(), vorrels::ui::settingsFileOptions());
        EXPECT_EQ (settings.startupCheck().outcome, SettingsFileCheck::Outcome::good);
        EXPECT_DOUBLE_EQ (settings.getDoubleValue ("displayScale"), 1.25);
        EXPECT_EQ (settings.getValue ("filterState").toStdString(), realState());

        // The same keys a plain PropertiesFile reads from the file.
        juce::PropertiesFile plain (scope.settings(), vorrels::ui::settingsFileOptions());
        EXPECT_EQ (settings.getAllProperties(), plain.getAllProperties());
        plain.setNeedsToBeSaved (false);

        startWrapperOn (settings);
    }

    EXPECT_TRUE (damagedFiles (scope.folder).isEmpty());
    EXPECT_TRUE (read (vorrels::core::backupFileFor (scope.settings())) == good);
}

TEST (SettingsFileCheck, ABrokenFileIsReplacedByTheLastGoodCopyAndTheUserIsTold)
{
    ScopedFolder scope;
    const auto good = bytesOf (goodSettings());
    write (scope.settings(), good);
    { SettingsFile first (scope.settings(), vorrels::ui::settingsFileOptions()); }

    const auto cut = bytesOf (goodSettings().substr (0, 300));
    write (scope.settings(), cut);

    SettingsFile settings (scope.settings(), vorrels::ui::settingsFileOptions());
    const auto& check = settings.startupCheck();
    EXPECT_EQ (check.outcome, SettingsFileCheck::Outcome::restoredBackup);
    EXPECT_DOUBLE_EQ (settings.getDoubleValue ("displayScale"), 1.25);
    EXPECT_TRUE (read (scope.settings()) == good);
    EXPECT_TRUE (read (check.movedAside) == cut);
    EXPECT_TRUE (check.userMessage().contains ("last good copy")) << check.userMessage();
    EXPECT_TRUE (check.userMessage().contains (check.movedAside.getFullPathName()));
}

TEST (SettingsFileCheck, ABrokenLastGoodCopyIsMovedAsideTooAndNeverUsed)
{
    ScopedFolder scope;
    const auto backup = vorrels::core::backupFileFor (scope.settings());
    write (scope.settings(), bytesOf ("<PROPERTIES>"));
    write (backup, bytesOf ("<!DOCTYPE PROPERTIES [<!ENTITY a \"X&a;\">]><PROPERTIES v=\"&a;\"/>"));

    SettingsFile settings (scope.settings(), vorrels::ui::settingsFileOptions());
    EXPECT_EQ (settings.startupCheck().outcome, SettingsFileCheck::Outcome::startedWithDefaults);
    EXPECT_FALSE (backup.exists());
    EXPECT_FALSE (scope.settings().exists());
    EXPECT_EQ (damagedFiles (scope.folder).size(), 2);
}

TEST (SettingsFileCheck, AMissingFileIsNotReplacedByTheLastGoodCopy)
{
    ScopedFolder scope;
    write (vorrels::core::backupFileFor (scope.settings()), bytesOf (goodSettings()));

    SettingsFile settings (scope.settings(), vorrels::ui::settingsFileOptions());
    EXPECT_EQ (settings.startupCheck().outcome, SettingsFileCheck::Outcome::good);
    EXPECT_TRUE (settings.getAllProperties().getAllKeys().isEmpty());
}

TEST (SettingsFileCheck, AFileMovedAsideNeverOverwritesAnEarlierOne)
{
    ScopedFolder scope;
    const juce::Time when (2026, 0, 2, 3, 4, 5);
    for (int i = 0; i < 3; ++i)
    {
        const auto name = vorrels::core::damagedNameFor (scope.settings(), when);
        EXPECT_FALSE (name.exists());
        write (name, bytesOf (std::to_string (i)));
    }

    const auto names = damagedFiles (scope.folder);
    EXPECT_EQ (names.size(), 3);
    EXPECT_TRUE (scope.folder.getChildFile ("Vorrels.settings.damaged-2026-01-02-030405").exists());
    EXPECT_TRUE (scope.folder.getChildFile ("Vorrels.settings.damaged-2026-01-02-030405-2").exists());
    EXPECT_TRUE (scope.folder.getChildFile ("Vorrels.settings.damaged-2026-01-02-030405-3").exists());
}

// A file that cannot be moved aside is never opened and never written over.
TEST (SettingsFileCheck, AFileThatCannotBeMovedAsideIsLeftAlone)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "a read-only folder does not stop root";

    ScopedFolder scope;
    const auto bad = bytesOf ("<!DOCTYPE PROPERTIES [<!ENTITY a \"X&a;\">]><PROPERTIES v=\"&a;\"/>");
    write (scope.settings(), bad);
    scope.folder.setReadOnly (true);

    {
        SettingsFile settings (scope.settings(), vorrels::ui::settingsFileOptions());
        EXPECT_EQ (settings.startupCheck().outcome, SettingsFileCheck::Outcome::unreadable);
        EXPECT_TRUE (settings.getAllProperties().getAllKeys().isEmpty());
        settings.setValue ("displayScale", 1.5);
        EXPECT_FALSE (settings.save());
    }

    scope.folder.setReadOnly (false);
    EXPECT_TRUE (read (scope.settings()) == bad);
}
} // namespace

// A pipe where the settings file should be (left by another program) would block a plain read until
// something writes to it: it is refused without waiting and kept aside like any other bad file.
TEST (SettingsFileCheck, APipeInPlaceOfTheFileIsMovedAsideWithoutWaiting)
{
    ScopedFolder scope;
    ASSERT_EQ (mkfifo (scope.settings().getFullPathName().toRawUTF8(), 0600), 0);

    const auto check = vorrels::core::prepareSettingsFile (scope.settings());
    EXPECT_EQ (check.outcome, SettingsFileCheck::Outcome::startedWithDefaults);
    EXPECT_EQ (check.problem, "it is not a settings file");
    EXPECT_FALSE (scope.settings().exists());
    EXPECT_TRUE (check.movedAside.exists());
}
