// The start-up check of the settings file, through the real opening path (SettingsFile) and the real
// standalone wrapper reading what it opened.
#include "core/PluginProcessor.h"
#include "files/SettingsFile.h"
#include "support/FailingWrites.h"
#include "support/HostileXml.h"
#include "support/ScopedFolder.h"
#include "support/StateBlocks.h"
#include "support/XmlTexts.h"
#include "files/SharedSettings.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using vorrels::files::SettingsFile;
using vorrels::files::SettingsFileCheck;
using vorrels::test::nested;
using vorrels::test::repeated;
using vorrels::test::settingsWith;
using vorrels::test::storedStateBlock;
using vorrels::test::value;

namespace
{
// Gives each test its own settings folder through the shared helper and names the settings file
// inside it.
struct ScopedFolder : vorrels::test::ScopedFolder
{
    ScopedFolder() : vorrels::test::ScopedFolder ("settings") {}
    juce::File settings() const { return folder.getChildFile ("Vorrels.settings"); }
};

// The size comes from size() and not from a terminator, so embedded zero bytes such as those in
// the binary-properties row are kept.
juce::MemoryBlock bytesOf (const std::string& text) { return { text.data(), text.size() }; }

// The file is deleted first so that the new bytes never sit over the tail of an older, longer
// file. A failed ASSERT here returns only from this helper, not from the calling test.
void write (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    out.write (bytes.getData(), bytes.getSize());
}

// A missing or unreadable file yields an empty block, so byte comparisons against it fail instead
// of throwing.
juce::MemoryBlock read (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// Files moved aside as damaged carry .damaged- in their names; only the folder itself is searched,
// not its subfolders.
juce::Array<juce::File> damagedFiles (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, false, "*.damaged-*");
}

// The state a freshly built processor stores, as base64 text, so the good file holds a state the
// real processor can read back.
std::string realState()
{
    VorrelsAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block.toBase64Encoding().toStdString();
}

// Escapes the four characters that matter in a double-quoted attribute so that an XML text can be
// stored as a plain value; apostrophes pass through unchanged.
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
    // The audio set-up is stored as a child element of its VALUE, while every other key is a plain
    // val attribute.
    return settingsWith (value ("displayScale", "1.25") + value ("fav_murk_line.xml", "1")
                         + "  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"\"/>\n  </VALUE>\n"
                         + value ("filterState", realState()) + value ("windowX", "120") + value ("windowY", "80"));
}

// name labels the row in SCOPED_TRACE; bytes is the file's whole content, which need not be text.
struct BadSettings
{
    std::string name;
    std::string bytes;
};

std::vector<BadSettings> badSettingsFiles()
{
    // The good file is built once so that the cut-off row takes exactly its first half.
    const auto good = goodSettings();
    // The rows cover the file's own XML, state values whose size prefix is negative, beyond an int
    // or more than the text can fill, hostile XML inside a well-formed stored state, and audio
    // set-ups given either as text values or as child elements.
    std::vector<BadSettings> all {
        { "external entity in a value", "<?xml version=\"1.0\"?><!DOCTYPE PROPERTIES [<!ENTITY f SYSTEM \"/etc/hostname\">]>"
                                        "<PROPERTIES><VALUE name=\"lastStateFile\" val=\"&f;\"/></PROPERTIES>" },
        { "truncated UTF-8", settingsWith (value ("lastStateFile", "/home/\xC3\xA9t\xC3\xA9/state")).substr (0, 90) + "\xE2\x82" },
        { "cut off part-way", good.substr (0, good.size() / 2) },
        { "not a settings file", "<?xml version=\"1.0\"?><PARAMS/>" },
        { "binary properties", std::string ("PROP\x01\x00\x00\x00", 8) + "abc" },
        { "far too large", settingsWith (value ("fav_x", repeated ("0123456789abcdef", 5 * 65536))) },
        { "negative state size", settingsWith (value ("filterState", "-5.ABCD")) },
        { "huge state size", settingsWith (value ("filterState", "2147483000.ABCD")) },
        { "state size beyond int", settingsWith (value ("filterState", "99999999999.ABCD")) },
        { "state size the text cannot fill", settingsWith (value ("filterState", "900000.ABCDEFGH")) },
        { "hostile state: deep nesting", settingsWith (value ("filterState", storedStateBlock ("<PARAMS>" + nested (40000) + "</PARAMS>"))) },
        { "hostile state: recursive entity", settingsWith (value ("filterState", storedStateBlock ("<!DOCTYPE PARAMS [<!ENTITY a \"X&a;\">]><PARAMS v=\"&a;\"/>"))) },
        { "hostile state: truncated UTF-8", settingsWith (value ("filterState", storedStateBlock ("<PARAMS name=\"\xE2\x82"))) },
        { "hostile audio set-up: entity", settingsWith (value ("audioSetup", escaped ("<!DOCTYPE D [<!ENTITY a \"X&a;\">]><DEVICESETUP v=\"&a;\"/>"))) },
        { "hostile audio set-up: deep nesting", settingsWith (value ("audioSetup", escaped (nested (40000)))) },
        { "audio set-up that is not XML", settingsWith (value ("audioSetup", escaped ("<DEVICESETUP a="))) },
        { "hostile audio set-up: slow to parse", settingsWith ("<VALUE name=\"audioSetup\"><DEVICESETUP n=\"" + repeated (">", 200000) + "\"/></VALUE>") },
        { "escapes that take minutes to parse", settingsWith (value ("lastStateFile", repeated ("&lt;", 500000))) },
        { "hostile state: slow to parse", settingsWith (value ("filterState", storedStateBlock ("<PARAMS n=\"" + repeated ("&lt;", 200000) + "\"/>"))) },
    };

    // Every text the XML reader refuses, as the file itself.
    for (const auto& row : vorrels::test::hostileXmlTexts())
        if (row.reading != vorrels::files::XmlRefusal::none)
            all.push_back ({ row.name, vorrels::test::asSettingsFile (row.text) });
    return all;
}

/** The real wrapper on the opened file: it reads the audio set-up and the stored state as at start-up. */
void startWrapperOn (SettingsFile& settings)
{
    {
        // Building the holder makes the wrapper read the audio set-up and the state from settings;
        // the inner block then destroys the holder straight away.
        juce::StandalonePluginHolder wrapper (&settings, false);
        ASSERT_NE (wrapper.processor.get(), nullptr);
    }
    // Building the holder sets JUCE's global wrapper type; resetting it keeps later processors in
    // this run from seeing a standalone wrapper.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
}

TEST (SettingsFileCheck, EachBadFileIsMovedAsideAndTheWrapperStartsWithDefaults)
{
    for (const auto& bad : badSettingsFiles())
    {
        SCOPED_TRACE (bad.name);
        // A fresh folder for each row, so files moved aside by earlier rows are not counted.
        ScopedFolder scope;
        write (scope.settings(), bytesOf (bad.bytes));

        {
            SettingsFile settings (scope.settings(), vorrels::files::settingsFileOptions());
            const auto& check = settings.startupCheck();

            // A bad file yields no keys at all and is gone from its path, so nothing of it reaches
            // the wrapper.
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

            // The wrapper must start on the defaults, and its shutdown leaves the new file that
            // the next start reads.
            startWrapperOn (settings);
        }

        // The wrapper's save left a clean file that the next start opens without a word.
        SettingsFile next (scope.settings(), vorrels::files::settingsFileOptions());
        EXPECT_EQ (next.startupCheck().outcome, SettingsFileCheck::Outcome::good);
        EXPECT_TRUE (next.startupCheck().userMessage().isEmpty());
        EXPECT_TRUE (next.containsKey ("audioSetup"));
        // Still one, because the clean start moves nothing aside.
        EXPECT_EQ (damagedFiles (scope.folder).size(), 1);
    }
}

TEST (SettingsFileCheck, AGoodFileOpensAsBeforeAndBecomesTheLastGoodCopyOnceStarted)
{
    ScopedFolder scope;
    write (scope.settings(), bytesOf (goodSettings()));
    // backupFileFor names where the last good copy lives; it must not exist before
    // keepAsLastGoodCopy.
    const auto backup = vorrels::files::backupFileFor (scope.settings());
    juce::MemoryBlock startedOn;

    {
        SettingsFile settings (scope.settings(), vorrels::files::settingsFileOptions());
        // Read right after opening, because opening may already have rewritten the file in JUCE's
        // form; this is the copy the backup must match later.
        startedOn = read (scope.settings());
        EXPECT_EQ (settings.startupCheck().outcome, SettingsFileCheck::Outcome::good);
        EXPECT_DOUBLE_EQ (settings.getDoubleValue ("displayScale"), 1.25);
        EXPECT_EQ (settings.getValue ("filterState").toStdString(), realState());

        // The same keys a plain PropertiesFile reads from the (now canonical) file.
        juce::PropertiesFile plain (scope.settings(), vorrels::files::settingsFileOptions());
        EXPECT_EQ (settings.getAllProperties(), plain.getAllProperties());
        // Marks the plain reader as unchanged so that its destruction does not save over the file.
        plain.setNeedsToBeSaved (false);

        // Only a start that succeeded makes the last good copy.
        EXPECT_FALSE (backup.exists());
        startWrapperOn (settings);
        // Called after the wrapper has started and saved; the copy still has to be the file as it
        // was when the start began, as the check after the block shows.
        EXPECT_TRUE (settings.keepAsLastGoodCopy().wasOk());
    }

    EXPECT_TRUE (damagedFiles (scope.folder).isEmpty());
    EXPECT_TRUE (read (backup) == startedOn); // not what the wrapper saved afterwards
}

TEST (SettingsFileCheck, ABrokenFileIsReplacedByTheLastGoodCopyAndTheUserIsTold)
{
    ScopedFolder scope;
    write (scope.settings(), bytesOf (goodSettings()));
    {
        SettingsFile first (scope.settings(), vorrels::files::settingsFileOptions());
        // The first start keeps a last good copy; the file is then cut to its first 300 bytes,
        // which no longer parse.
        first.keepAsLastGoodCopy();
    }
    // The file as kept at the first start, which the restored file must equal byte for byte.
    const auto good = read (scope.settings());

    const auto cut = bytesOf (goodSettings().substr (0, 300));
    write (scope.settings(), cut);

    SettingsFile settings (scope.settings(), vorrels::files::settingsFileOptions());
    const auto& check = settings.startupCheck();
    EXPECT_EQ (check.outcome, SettingsFileCheck::Outcome::restoredBackup);
    EXPECT_DOUBLE_EQ (settings.getDoubleValue ("displayScale"), 1.25);
    // The restored file is the last good copy, while the cut bytes are kept aside unchanged.
    EXPECT_TRUE (read (scope.settings()) == good);
    EXPECT_TRUE (read (check.movedAside) == cut);
    EXPECT_EQ (check.userMessageTitle(), "Settings file damaged");
    EXPECT_TRUE (check.userMessage().contains ("last good copy")) << check.userMessage();
    EXPECT_TRUE (check.userMessage().contains (check.movedAside.getFullPathName()));
}

TEST (SettingsFileCheck, ABrokenLastGoodCopyIsMovedAsideTooAndNeverUsed)
{
    ScopedFolder scope;
    const auto backup = vorrels::files::backupFileFor (scope.settings());
    // Both the file and its copy are bad, one with an unclosed root and one with a
    // self-referencing entity, so both go aside and two damaged files are counted.
    write (scope.settings(), bytesOf ("<PROPERTIES>"));
    write (backup, bytesOf ("<!DOCTYPE PROPERTIES [<!ENTITY a \"X&a;\">]><PROPERTIES v=\"&a;\"/>"));

    SettingsFile settings (scope.settings(), vorrels::files::settingsFileOptions());
    EXPECT_EQ (settings.startupCheck().outcome, SettingsFileCheck::Outcome::startedWithDefaults);
    EXPECT_FALSE (backup.exists());
    EXPECT_FALSE (scope.settings().exists());
    EXPECT_EQ (damagedFiles (scope.folder).size(), 2);
}

TEST (SettingsFileCheck, AMissingFileIsReplacedByTheLastGoodCopy)
{
    ScopedFolder scope;
    const auto backup = vorrels::files::backupFileFor (scope.settings());
    // Only the copy exists, so the outcome is restoredMissing and the message names the copy's
    // path.
    write (backup, bytesOf (goodSettings()));

    SettingsFile settings (scope.settings(), vorrels::files::settingsFileOptions());
    const auto& check = settings.startupCheck();
    EXPECT_EQ (check.outcome, SettingsFileCheck::Outcome::restoredMissing);
    EXPECT_DOUBLE_EQ (settings.getDoubleValue ("displayScale"), 1.25);
    EXPECT_TRUE (scope.settings().existsAsFile());
    EXPECT_TRUE (check.userMessage().contains (backup.getFullPathName())) << check.userMessage();
}

// Without a file and without a last good copy, the start is clean, and its defaults never become one.
TEST (SettingsFileCheck, DefaultsNeverBecomeTheLastGoodCopy)
{
    ScopedFolder scope;
    SettingsFile settings (scope.settings(), vorrels::files::settingsFileOptions());
    EXPECT_EQ (settings.startupCheck().outcome, SettingsFileCheck::Outcome::good);
    EXPECT_TRUE (settings.getAllProperties().getAllKeys().isEmpty());
    // keepAsLastGoodCopy reports success but writes nothing after a start on defaults.
    EXPECT_TRUE (settings.keepAsLastGoodCopy().wasOk());
    EXPECT_FALSE (vorrels::files::backupFileFor (scope.settings()).exists());
}

// The sequence of faults that once lost the user's settings: start twice on a good file, cut the file
// while the disk cannot take a restored copy, then start again with room, and once more.
TEST (SettingsFileCheck, TheUserSettingsSurviveAFailedRestore)
{
    ScopedFolder scope;
    const auto backup = vorrels::files::backupFileFor (scope.settings());
    write (scope.settings(), bytesOf (goodSettings()));
    // Each start keeps a copy and then changes windowX; the copy taken at the second start
    // therefore holds the 300 that the first start left in the file.
    for (int start = 0; start < 2; ++start)
    {
        SettingsFile settings (scope.settings(), vorrels::files::settingsFileOptions());
        settings.keepAsLastGoodCopy();
        settings.setValue ("windowX", 300);
    }
    const auto users = read (backup);
    // The copy has to be well above the limit of 200 set below, or the restore could succeed.
    ASSERT_TRUE (users.getSize() > 1000);
    // Cut to 500 bytes so the file is damaged and the next start tries the restore.
    write (scope.settings(), bytesOf (goodSettings().substr (0, 500)));

    {
        const vorrels::test::ScopedFileSizeLimit full (200); // no room for the restored copy
        ASSERT_TRUE (full.isActive());
        SettingsFile settings (scope.settings(), vorrels::files::settingsFileOptions());
        const auto& check = settings.startupCheck();
        EXPECT_EQ (check.outcome, SettingsFileCheck::Outcome::restoreFailed);
        // The failed restore leaves defaults, and the message must say both that the copy still
        // exists and where the damaged file went.
        EXPECT_TRUE (settings.getAllProperties().getAllKeys().isEmpty());
        const auto message = check.userMessage();
        EXPECT_TRUE (message.contains ("started with default settings")) << message;
        EXPECT_TRUE (message.contains ("the last good copy still exists")) << message;
        EXPECT_TRUE (message.contains (backup.getFullPathName())) << message;
        EXPECT_TRUE (message.contains (check.movedAside.getFullPathName())) << message;
        // Neither keeping a copy nor saving after a failed restore may touch the user's copy, as
        // the byte comparison after the block shows.
        settings.keepAsLastGoodCopy();
        settings.setValue ("displayScale", 0.75);
        EXPECT_FALSE (settings.save()); // never over the place the copy goes to
    }
    // The damaged file went aside and nothing replaced it, so the next start finds it missing and
    // restores from the copy.
    EXPECT_FALSE (scope.settings().exists());
    EXPECT_TRUE (read (backup) == users);

    {
        SettingsFile settings (scope.settings(), vorrels::files::settingsFileOptions());
        EXPECT_EQ (settings.startupCheck().outcome, SettingsFileCheck::Outcome::restoredMissing);
        EXPECT_EQ (settings.getIntValue ("windowX"), 300);
        settings.keepAsLastGoodCopy();
    }
    {
        SettingsFile settings (scope.settings(), vorrels::files::settingsFileOptions());
        EXPECT_EQ (settings.startupCheck().outcome, SettingsFileCheck::Outcome::good);
        EXPECT_EQ (settings.getIntValue ("windowX"), 300);
        // 1.25 rather than 0.75 shows that the change made during the failed start was never
        // saved.
        EXPECT_DOUBLE_EQ (settings.getDoubleValue ("displayScale"), 1.25);
        settings.keepAsLastGoodCopy();
    }
    // Restoring and keeping again writes the same bytes back, so the copy still equals the one
    // taken at the second good start.
    EXPECT_TRUE (read (backup) == users);
}

// A damaged settings file behind a link (dotfiles kept elsewhere): the file the link leads to is kept
// aside and replaced by the last good copy; the link stays.
TEST (SettingsFileCheck, ADamagedLinkedFileIsReplacedWhereTheLinkLeads)
{
    ScopedFolder scope, dotfiles;
    const auto real = dotfiles.folder.getChildFile ("vorrels.conf");
    write (real, bytesOf (goodSettings()));
    // The settings path becomes a link to the real file in the other folder.
    ASSERT_EQ (symlink (real.getFullPathName().toRawUTF8(), scope.settings().getFullPathName().toRawUTF8()), 0);
    {
        SettingsFile first (scope.settings(), vorrels::files::settingsFileOptions());
        first.keepAsLastGoodCopy();
    }
    const auto good = read (real);
    // The real file is damaged, not the link.
    write (real, bytesOf ("<PROPERTIES>"));

    // Runs the start-up check on its own, without opening a SettingsFile.
    const auto check = vorrels::files::prepareSettingsFile (scope.settings());
    EXPECT_EQ (check.outcome, SettingsFileCheck::Outcome::restoredBackup);
    EXPECT_TRUE (scope.settings().isSymbolicLink());
    EXPECT_TRUE (read (real) == good);
    // The damaged bytes are kept beside the real file in the dotfiles folder, not beside the link.
    EXPECT_EQ (check.movedAside.getParentDirectory(), dotfiles.folder);
    EXPECT_TRUE (read (check.movedAside) == bytesOf ("<PROPERTIES>"));
}

// A folder where the file should be: named with its path, left alone, and the last good copy used.
TEST (SettingsFileCheck, AFolderInPlaceOfTheFileIsNamedAndLeftAlone)
{
    ScopedFolder scope;
    const auto backup = vorrels::files::backupFileFor (scope.settings());
    write (backup, bytesOf (goodSettings()));
    // The folder is made after the copy is written, so a readable copy exists when the start finds
    // the folder.
    ASSERT_TRUE (scope.settings().createDirectory().wasOk());
    const auto backupBytes = read (backup);

    {
        SettingsFile settings (scope.settings(), vorrels::files::settingsFileOptions());
        const auto& check = settings.startupCheck();
        EXPECT_EQ (check.outcome, SettingsFileCheck::Outcome::notAFile);
        EXPECT_DOUBLE_EQ (settings.getDoubleValue ("displayScale"), 1.25);
        EXPECT_TRUE (check.userMessage().contains ("folder")) << check.userMessage();
        EXPECT_TRUE (check.userMessage().contains (scope.settings().getFullPathName())) << check.userMessage();
        // Nothing can be saved while a folder holds the file's place, and keeping a copy
        // afterwards must leave the copy's bytes alone.
        EXPECT_FALSE (settings.save());
        settings.keepAsLastGoodCopy();
    }

    EXPECT_TRUE (scope.settings().isDirectory());
    EXPECT_TRUE (read (backup) == backupBytes);
}

// What JUCE's parser reads at start is what JUCE's writer made of our reader's tree: a readable file in
// any other form is rewritten in that form (once; the next start finds it as it is), and kept whole
// aside where anything in it is dropped.
TEST (SettingsFileCheck, AReadableFileIsRewrittenInTheFormJuceWrites)
{
    // Extra spaces, single quotes and an escaped ampersand make this readable XML that is not in
    // the form JUCE writes.
    const std::string setupXml = "<DEVICESETUP deviceType=\"ALSA\"   audioOutputDeviceName='out &amp; more'/>";
    // keptAside says whether reading drops something from the file; such originals must appear
    // once as a .original- file.
    const struct
    {
        const char* what;
        std::string bytes;
        bool keptAside;
    } cases[] = {
        { "other spacing and quotes", "<PROPERTIES><VALUE name='displayScale'   val='1.25'/>\n\n<VALUE name=\"audioSetup\">"
                                      + setupXml + "</VALUE></PROPERTIES>", false },
        { "audio set-up stored as text", settingsWith (value ("displayScale", "1.25") + value ("audioSetup", escaped (setupXml))), false },
        { "a byte-order mark", "\xEF\xBB\xBF" + settingsWith (value ("displayScale", "1.25")), false },
        { "things the loading ignores", "<PROPERTIES v=\"1\"><!-- note --><OTHER/><VALUE val=\"x\"/>"
                                        "<VALUE name=\"displayScale\" val=\"1.25\"/></PROPERTIES>", true },
        { "a key given twice", settingsWith (value ("displayScale", "2") + value ("displayScale", "1.25")), true },
    };

    // In the duplicate-key row the later value, 1.25, is the one read and the earlier 2 is
    // dropped, which is why that file is kept aside whole.
    for (const auto& c : cases)
    {
        ScopedFolder scope;
        write (scope.settings(), bytesOf (c.bytes));

        juce::StringPairArray started;
        {
            SettingsFile settings (scope.settings(), vorrels::files::settingsFileOptions());
            EXPECT_EQ (settings.startupCheck().outcome, SettingsFileCheck::Outcome::good) << c.what;
            EXPECT_DOUBLE_EQ (settings.getDoubleValue ("displayScale"), 1.25) << c.what;
            // The keys as started, which both the rewritten file and a plain PropertiesFile must
            // reproduce.
            started = settings.getAllProperties();

            // The wrapper's getXmlValue parses exactly what JUCE's writer prints of our tree.
            if (auto setup = settings.getXmlValue ("audioSetup"))
            {
                EXPECT_EQ (settings.getValue ("audioSetup"),
                           setup->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())) << c.what;
            }
        }

        const auto canonical = read (scope.settings());
        // The file on disk after the start must be exactly settingsDocumentText of the keys read.
        EXPECT_EQ (canonical.toString(), vorrels::files::settingsDocumentText (started)) << c.what;

        juce::PropertiesFile plain (scope.settings(), vorrels::files::settingsFileOptions());
        EXPECT_EQ (plain.getAllProperties(), started) << c.what;
        // Marks the plain reader as unchanged so that its destruction does not rewrite the file
        // under test.
        plain.setNeedsToBeSaved (false);

        const auto originals = scope.folder.findChildFiles (juce::File::findFiles, false, "*.original-*");
        EXPECT_EQ (originals.size(), c.keptAside ? 1 : 0) << c.what;
        if (c.keptAside && originals.size() == 1)
        {
            EXPECT_TRUE (read (originals[0]) == bytesOf (c.bytes)) << c.what;
        }

        {
            // A second start must read the same keys and, with the file already in JUCE's form,
            // leave its bytes alone.
            SettingsFile again (scope.settings(), vorrels::files::settingsFileOptions());
            EXPECT_EQ (again.getAllProperties(), started) << c.what;
        }
        EXPECT_TRUE (read (scope.settings()) == canonical) << c.what << ": rewritten again";
        EXPECT_TRUE (damagedFiles (scope.folder).isEmpty()) << c.what;
    }
}

TEST (SettingsFileCheck, AFileMovedAsideNeverOverwritesAnEarlierOne)
{
    ScopedFolder scope;
    // One fixed time for all three names, so each call has to find a free name by itself.
    const juce::Time when (2026, 0, 2, 3, 4, 5);
    for (int i = 0; i < 3; ++i)
    {
        // The first name is plain; later ones get -2 and -3 appended, and each must be free before
        // it is written.
        const auto name = vorrels::files::asideNameFor (scope.settings(), "damaged", when);
        EXPECT_FALSE (name.exists());
        write (name, bytesOf (std::to_string (i)));
    }

    const auto names = damagedFiles (scope.folder);
    EXPECT_EQ (names.size(), 3);
    EXPECT_TRUE (scope.folder.getChildFile ("Vorrels.settings.damaged-2026-01-02-030405").exists());
    EXPECT_TRUE (scope.folder.getChildFile ("Vorrels.settings.damaged-2026-01-02-030405-2").exists());
    EXPECT_TRUE (scope.folder.getChildFile ("Vorrels.settings.damaged-2026-01-02-030405-3").exists());
}

// A file that cannot be moved aside is never opened and never written over: a read-only volume makes it
// so even for root. The last good copy is still used where it is, and nothing is saved.
TEST (SettingsFileCheck, AFileThatCannotBeMovedAsideIsLeftAlone)
{
    // Mounting a volume needs root, so other users skip the test.
    if (geteuid() != 0)
        GTEST_SKIP() << "not root: only root can mount the read-only volume";

    for (const bool withCopy : { false, true })
    {
        SCOPED_TRACE (withCopy ? "with a good last copy" : "without a last copy");
        ScopedFolder scope;
        // The folder becomes its own volume so that it can be made read-only, which stops the move
        // aside even for root.
        vorrels::test::ScopedTmpfs volume (scope.folder);
        ASSERT_TRUE (volume.isMounted()) << "root could not mount a tmpfs here";

        const auto bad = bytesOf ("<!DOCTYPE PROPERTIES [<!ENTITY a \"X&a;\">]><PROPERTIES v=\"&a;\"/>");
        write (scope.settings(), bad);
        if (withCopy)
            write (vorrels::files::backupFileFor (scope.settings()), bytesOf (goodSettings()));
        // Read-only only after both files are written.
        ASSERT_TRUE (volume.makeReadOnly());

        {
            SettingsFile settings (scope.settings(), vorrels::files::settingsFileOptions());
            const auto& check = settings.startupCheck();
            EXPECT_EQ (check.outcome, SettingsFileCheck::Outcome::unreadable);
            EXPECT_TRUE (check.userMessage().contains ("could not move the file aside")) << check.userMessage();
            // The copy is read where it lies; without one every key is empty.
            EXPECT_EQ (settings.getValue ("displayScale"), withCopy ? "1.25" : "");
            EXPECT_EQ (check.userMessage().contains ("last good copy"), withCopy) << check.userMessage();
            settings.setValue ("displayScale", 1.5);
            EXPECT_FALSE (settings.save());
        }

        // The bad file stays byte for byte, because nothing may be written on the read-only
        // volume.
        EXPECT_TRUE (read (scope.settings()) == bad);
    }
}

// A file its owner may write but nobody may read is not called damaged; it is kept aside and the last
// good copy used.
TEST (SettingsFileCheck, AFileThatCannotBeReadIsNotCalledDamaged)
{
    ScopedFolder scope;
    write (vorrels::files::backupFileFor (scope.settings()), bytesOf (goodSettings()));
    write (scope.settings(), bytesOf (goodSettings()));
    // Mode 0200 lets the owner write the file but not read it.
    ASSERT_EQ (chmod (scope.settings().getFullPathName().toRawUTF8(), 0200), 0);

    // The permissions helper is held only while the check runs; the lambda returns the check so
    // that the helper has ended before the expectations.
    const auto check = [&]
    {
        const vorrels::test::ScopedFilePermissionsApply permissions;
        EXPECT_TRUE (permissions.isActive());
        return vorrels::files::prepareSettingsFile (scope.settings());
    }();

    EXPECT_EQ (check.outcome, SettingsFileCheck::Outcome::restoredBackup);
    EXPECT_EQ (check.userMessageTitle(), "Settings file cannot be read");
    EXPECT_FALSE (check.userMessage().containsIgnoreCase ("damaged")) << check.userMessage();
    EXPECT_TRUE (check.userMessage().contains (check.movedAside.getFullPathName())) << check.userMessage();
    EXPECT_EQ (check.properties["displayScale"], "1.25");
}

// What an interrupted save of ours left beside the settings file goes at the next start; nothing else.
TEST (SettingsFileCheck, LeftoverTemporaryFilesOfOursAreRemovedAtStart)
{
    ScopedFolder scope;
    write (scope.settings(), bytesOf (goodSettings()));
    // The first two names are shaped like leftovers of our saves of the file and of its backup,
    // and must go; the third uses another name and must stay.
    for (const auto* name : { ".Vorrels_tempk3Jd9a.settings", ".Vorrels.settings_tempk3Jd9a.backup", ".other_tempk3Jd9a.settings" })
        write (scope.folder.getChildFile (name), bytesOf ("<PROPERTIES>"));

    const auto check = vorrels::files::prepareSettingsFile (scope.settings());
    EXPECT_EQ (check.outcome, SettingsFileCheck::Outcome::good);

    auto left = juce::StringArray();
    for (const auto& f : scope.folder.findChildFiles (juce::File::findFiles, false, "*"))
        left.add (f.getFileName());
    left.sort (false);
    // A case-sensitive sort puts the dot-prefixed name first, so the other program's leftover
    // comes before the settings file.
    EXPECT_EQ (left.joinIntoString (" "), ".other_tempk3Jd9a.settings Vorrels.settings");

    // Through a link, saves write beside the file it leads to, named after that file.
    ScopedFolder dotfiles;
    const auto real = dotfiles.folder.getChildFile ("vorrels.conf");
    // Named after the real file, not the link, as saves through the link would name it.
    const auto leftover = dotfiles.folder.getChildFile (".vorrels_tempk3Jd9a.conf");
    ASSERT_TRUE (scope.settings().moveFileTo (real));
    ASSERT_EQ (symlink (real.getFullPathName().toRawUTF8(), scope.settings().getFullPathName().toRawUTF8()), 0);
    write (leftover, bytesOf ("<PROPERTIES>"));
    EXPECT_EQ (vorrels::files::prepareSettingsFile (scope.settings()).outcome, SettingsFileCheck::Outcome::good);
    EXPECT_FALSE (leftover.exists());
    EXPECT_TRUE (scope.settings().isSymbolicLink());
}
} // namespace

// A pipe where the settings file should be (left by another program) would block a plain read until
// something writes to it: it is never read, moved or replaced, and the start goes on with defaults.
TEST (SettingsFileCheck, APipeInPlaceOfTheFileIsLeftAloneWithoutWaiting)
{
    ScopedFolder scope;
    ASSERT_EQ (mkfifo (scope.settings().getFullPathName().toRawUTF8(), 0600), 0);

    // The check runs without opening a SettingsFile, so the pipe is never opened for reading.
    const auto check = vorrels::files::prepareSettingsFile (scope.settings());
    EXPECT_EQ (check.outcome, SettingsFileCheck::Outcome::notAFile);
    EXPECT_EQ (check.problem, "there is a pipe where the file should be");
    // allowsSaving is false, so no save can write over the pipe.
    EXPECT_FALSE (check.allowsSaving());
    struct stat info {};
    // lstat examines the path itself without following links, so this confirms the pipe is still
    // in place.
    ASSERT_EQ (lstat (scope.settings().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    EXPECT_TRUE (check.userMessage().contains (scope.settings().getFullPathName())) << check.userMessage();
}
