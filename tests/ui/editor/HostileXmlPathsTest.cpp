// The table of XML texts from outside (texts that once crashed or hung JUCE's parser, every fuzz
// finding, broken and odd ones) through every path XML from outside takes: a preset file (the editor's
// load), the state block (setStateInformation), a state file, the settings file at start, and the state
// and audio set-up stored in it. Each is refused or loads cleanly; nothing crashes or hangs, and a good
// file loads afterwards.

#include "files/SafeXml.h"
#include "files/SettingsFile.h"
#include "files/SettingsFileCheck.h"
#include "files/StateFile.h"
#include "support/HostileXml.h"
#include "support/ScopedFolder.h"
#include "support/StateBlocks.h"
#include "support/XmlTrees.h"
#include "ui/editor/EditorWithFiles.h"
#include "files/SharedSettings.h"
#include "presets/UserPresetFiles.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <string>

using vorrels::test::save;
using vorrels::test::stateBlock;

namespace
{

/** Loads a state file into the processor, with the processor's own check. */
juce::Result loadStateFile (const juce::File& file, VorrelsAudioProcessor& processor)
{
    return vorrels::files::loadStateFile (file, processor, [&processor] (const void* data, int size)
                                          { return processor.checkStateInformation (data, size); });
}
/** A settings file as PropertiesFile writes one, around the given VALUE elements. */
std::string settingsText (const std::string& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n" + values + "</PROPERTIES>\r\n";
}

std::string storedState (const std::string& text)
{
    return "  <VALUE name=\"filterState\" val=\"" + vorrels::test::storedStateBlock (text) + "\"/>\r\n";
}

std::string storedAudioSetup (const std::string& text)
{
    return "  <VALUE name=\"audioSetup\">\r\n    <DEVICESETUP deviceType=\"ALSA\">" + text + "</DEVICESETUP>\r\n  </VALUE>\r\n";
}

/** The tree our reader made is one JUCE's writer and parser keep (the form the settings file is
    rewritten in before JUCE opens it). */
void expectJuceKeepsTheTree (const juce::XmlElement& xml)
{
    for (const auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine().withoutHeader() })
    {
        const auto reparsed = vorrels::test::parseWithJuceOnSmallStack (xml.toString (format));
        ASSERT_NE (reparsed, nullptr);
        EXPECT_EQ (vorrels::test::differenceBetween (xml, *reparsed), nullptr);
    }
}

struct HostileXmlPaths : vorrels::test::EditorWithFiles
{
    HostileXmlPaths() { bench.setValue ("drive", 1.0f); }

    /** The processor's state is one our reader takes. */
    void expectSoundState()
    {
        const auto block = save (bench.processor);
        auto refusal = vorrels::files::XmlRefusal::tooLarge;
        vorrels::files::parseXmlSafely (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9,
                                       vorrels::files::presetFileLimits(), &refusal);
        EXPECT_EQ (refusal, vorrels::files::XmlRefusal::none);
    }

    /** The text as the settings file at start: opened as the application opens it (checked, rewritten
        in JUCE's writer's form, then read by JUCE's PropertiesFile), its stored state handed to the
        processor and its stored audio set-up parsed again, as the wrapper does. A refused file is
        moved aside and the start uses defaults; a file that passes is a tree JUCE keeps. */
    void startWithSettings (const std::string& text)
    {
        const auto settings = write ("Vorrels.settings", text);
        {
            vorrels::files::SettingsFile opened (settings, vorrels::files::settingsFileOptions());
            const auto& check = opened.startupCheck();

            if (check.outcome == vorrels::files::SettingsFileCheck::Outcome::good)
            {
                const auto xml = vorrels::files::parseXmlFileSafely (settings, vorrels::files::settingsFileLimits());
                ASSERT_NE (xml, nullptr);
                expectJuceKeepsTheTree (*xml);

                juce::MemoryBlock block;
                if (block.fromBase64Encoding (opened.getValue ("filterState")) && ! block.isEmpty())
                    bench.processor.setStateInformation (block.getData(), (int) block.getSize());
                expectSoundState();

                if (const auto setup = opened.getXmlValue ("audioSetup"))
                    expectJuceKeepsTheTree (*setup);
            }
            else
            {
                EXPECT_EQ (check.outcome, vorrels::files::SettingsFileCheck::Outcome::startedWithDefaults);
                EXPECT_TRUE (check.movedAside.existsAsFile());
                EXPECT_FALSE (check.userMessage().isEmpty());
            }
        }

        // The next start, with a good file, is clean.
        const auto good = settingsText (storedState (std::string (BinaryData::acid_runner_xml,
                                                                  (size_t) BinaryData::acid_runner_xmlSize)));
        write ("Vorrels.settings", good);
        EXPECT_EQ (vorrels::files::prepareSettingsFile (settings).outcome, vorrels::files::SettingsFileCheck::Outcome::good);
        folder.deleteRecursively();
        folder.createDirectory();
    }
};

TEST_F (HostileXmlPaths, PresetFile)
{
    const auto good = write ("good.xml", BinaryData::acid_runner_xml, (size_t) BinaryData::acid_runner_xmlSize);

    for (const auto& kind : vorrels::test::hostileXmlTexts())
    {
        SCOPED_TRACE (kind.name);
        const auto file = write ("kind.xml", kind.text);

        juce::String problem;
        const auto xml = vorrels::presets::readPresetFile (file, &problem);
        EXPECT_NE (xml == nullptr, problem.isEmpty());

        if (! editor->loadPresetFile (file))
        {
            EXPECT_TRUE (editor->getNotice().getMessage().startsWith ("Not loaded: \"kind.xml\" ")) << editor->getNotice().getMessage();
        }
        editor->getNotice().dismiss();
        expectSoundState();

        EXPECT_TRUE (editor->loadPresetFile (good));
        EXPECT_EQ (bench.processor.getPresetName(), "good");
    }
}

TEST_F (HostileXmlPaths, StateBlock)
{
    const auto good = save (bench.processor);

    for (const auto& kind : vorrels::test::hostileXmlTexts())
    {
        SCOPED_TRACE (kind.name);
        const auto block = stateBlock (kind.text);
        bench.processor.setStateInformation (block.getData(), (int) block.getSize());
        expectSoundState();

        bench.processor.setStateInformation (good.getData(), (int) good.getSize());
        EXPECT_EQ (save (bench.processor), good);
    }
}

TEST_F (HostileXmlPaths, StateFile)
{
    const auto goodBlock = save (bench.processor);
    const auto good = write ("good.state", goodBlock.getData(), goodBlock.getSize());

    for (const auto& kind : vorrels::test::hostileXmlTexts())
    {
        SCOPED_TRACE (kind.name);
        const auto block = stateBlock (kind.text);
        const auto result = loadStateFile (write ("kind.state", block.getData(), block.getSize()),
                                                          bench.processor);
        if (result.failed())
        {
            EXPECT_TRUE (result.getErrorMessage().startsWith ("Not loaded: \"kind.state\" ")) << result.getErrorMessage();
        }
        expectSoundState();

        EXPECT_TRUE (loadStateFile (good, bench.processor).wasOk());
        EXPECT_EQ (save (bench.processor), goodBlock);
    }
}

TEST_F (HostileXmlPaths, SettingsFileAtStart)
{
    for (const auto& kind : vorrels::test::hostileXmlTexts())
    {
        SCOPED_TRACE (kind.name);
        startWithSettings (kind.text);
        startWithSettings (vorrels::test::asSettingsFile (kind.text));
        // The same inside a settings document: the file's own text, not a value.
        startWithSettings (settingsText ("  <VALUE name=\"windowX\">" + kind.text + "</VALUE>\r\n"));
    }
}

TEST_F (HostileXmlPaths, StateStoredInTheSettingsFile)
{
    for (const auto& kind : vorrels::test::hostileXmlTexts())
    {
        SCOPED_TRACE (kind.name);
        startWithSettings (settingsText (storedState (kind.text)));
    }
}

TEST_F (HostileXmlPaths, AudioSetupStoredInTheSettingsFile)
{
    for (const auto& kind : vorrels::test::hostileXmlTexts())
    {
        SCOPED_TRACE (kind.name);
        startWithSettings (settingsText (storedAudioSetup (kind.text)));
    }
}
} // namespace
