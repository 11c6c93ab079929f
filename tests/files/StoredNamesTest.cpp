// Preset names and sources in the processor's saved state: whatever is typed, pasted, found in a file name
// or restored, the state the processor saves reads back through our reader, and so does the settings
// file that holds it.
#include "core/PluginProcessor.h"
#include "files/SafeXml.h"
#include "files/SettingsFile.h"
#include "support/NamesWithControls.h"
#include "support/ScopedFolder.h"
#include "support/StateBlocks.h"
#include "files/SharedSettings.h"

#include <gtest/gtest.h>

using vorrels::test::codePoints;
using vorrels::test::save;

namespace
{
/** The identity in the saved state as our reader reads it back: (name, source); fails the test when
    the reader refuses the block. */
std::pair<juce::String, juce::String> storedIdentity (VorrelsAudioProcessor& p)
{
    const auto block = save (p);
    const auto xml = vorrels::files::parseXmlSafely (static_cast<const char*> (block.getData()) + 8,
                                                    block.getSize() - 9, vorrels::files::presetFileLimits());
    EXPECT_NE (xml, nullptr) << "the saved state does not read back";
    const auto* ui = xml != nullptr ? xml->getChildByName ("UISTATE") : nullptr;
    if (ui == nullptr)
        return {};
    return { ui->getStringAttribute ("presetName"), ui->getStringAttribute ("presetSource") };
}

juce::String displayNameStored (VorrelsAudioProcessor& p)
{
    const auto block = save (p);
    const auto xml = vorrels::files::parseXmlSafely (static_cast<const char*> (block.getData()) + 8,
                                                    block.getSize() - 9, vorrels::files::presetFileLimits());
    EXPECT_NE (xml, nullptr) << "the saved state does not read back";
    return xml != nullptr ? xml->getStringAttribute ("displayName") : juce::String();
}

void restore (VorrelsAudioProcessor& into, const juce::MemoryBlock& block)
{
    into.setStateInformation (block.getData(), (int) block.getSize());
}
} // namespace

TEST (StoredNames, EveryNameSetReadsBackFromTheSavedState)
{
    VorrelsAudioProcessor p, restored;
    for (const auto& name : vorrels::test::namesWithControls())
    {
        SCOPED_TRACE (name.what);
        const std::pair<juce::String, juce::String> expected { name.stored, "factory:murk_line.xml" };

        p.setPresetIdentity ("x", "factory:murk_line.xml");
        p.setPresetName (name.typed);
        EXPECT_EQ (p.getPresetName(), name.stored);
        EXPECT_EQ (storedIdentity (p), expected);

        p.setPresetIdentity (name.typed, "factory:murk_line.xml");
        EXPECT_EQ (p.getPresetName(), name.stored);
        EXPECT_EQ (storedIdentity (p), expected);

        restore (restored, save (p));
        EXPECT_EQ (restored.getPresetName(), name.stored);
    }
}

// A source names the file a preset came from: stored as it is, or not at all.
TEST (StoredNames, ASourceIsStoredOnlyAsItIs)
{
    const struct
    {
        juce::String source, stored;
    } cases[] = {
        { "factory:murk_line.xml", "factory:murk_line.xml" },
        { codePoints (U"user:/home/\xe9t\xe9/\x1f3b8 <a> & \"b\"\t.xml"), codePoints (U"user:/home/\xe9t\xe9/\x1f3b8 <a> & \"b\"\t.xml") },
        { codePoints (U"user:/home/u/Big\x01" U"Bass.xml"), {} },
        { codePoints (U"user:/home/u/Bass\xfffe.xml"), {} },
        { codePoints (U"user:/home/u/\xd800.xml"), {} },
    };

    VorrelsAudioProcessor p, restored;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source);
        p.setPresetIdentity ("Bass", c.source);
        EXPECT_EQ (p.getPresetSource(), c.stored);
        EXPECT_EQ (storedIdentity (p).second, c.stored);

        restore (restored, save (p));
        EXPECT_EQ (restored.getPresetSource(), c.stored);
    }
}

// What comes from outside (a restored state, a preset's display name) holds characters XML can hold but
// a name does not: they do not survive into the next save either.
TEST (StoredNames, NamesFromOutsideAreStoredAsOneLine)
{
    VorrelsAudioProcessor p;
    restore (p, vorrels::test::stateBlock ("<PARAMS displayName=\"Tab&#9;Name&#127;\">"
                                           "<UISTATE presetName=\"Big&#10;Bass&#133;\" presetSource=\"factory:murk_line.xml\"/>"
                                           "</PARAMS>"));
    EXPECT_EQ (p.getPresetName(), "Big Bass ");
    EXPECT_EQ (storedIdentity (p).first, "Big Bass ");
    EXPECT_EQ (displayNameStored (p), "Tab Name");

    // A preset handed over as a tree may hold anything at all.
    auto preset = std::make_unique<juce::XmlElement> ("PARAMS");
    preset->setAttribute ("displayName", codePoints (U"Big\x01" U"Bass\xfffe"));
    preset->createNewChildElement ("PARAM")->setAttribute ("id", "drive");
    p.replaceStateFromXml (*preset);
    EXPECT_EQ (displayNameStored (p), "BigBass");
}

// The fault as users met it: a name pasted with U+0001, the state stored in the settings file as the
// standalone wrapper stores it, and the next start refusing the file the application wrote itself.
TEST (StoredNames, APastedNameKeepsTheSettingsFileGood)
{
    vorrels::test::ScopedFolder scope ("names");
    const auto file = scope.folder.getChildFile ("Vorrels.settings");

    VorrelsAudioProcessor p;
    p.setPresetName (codePoints (U"Big\x01" U"Bass \x1f3b8"));
    juce::String stored;
    {
        vorrels::files::SettingsFile settings (file, vorrels::files::settingsFileOptions());
        stored = save (p).toBase64Encoding();
        settings.setValue ("filterState", stored);
        const auto saved = settings.saveNow();
        ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
    }

    vorrels::files::SettingsFile next (file, vorrels::files::settingsFileOptions());
    EXPECT_EQ (next.startupCheck().outcome, vorrels::files::SettingsFileCheck::Outcome::good);
    EXPECT_TRUE (next.getValue ("filterState") == stored) << "the stored state did not come back";

    juce::MemoryBlock block;
    ASSERT_TRUE (block.fromBase64Encoding (next.getValue ("filterState")));
    VorrelsAudioProcessor restored;
    restore (restored, block);
    EXPECT_EQ (restored.getPresetName(), codePoints (U"BigBass \x1f3b8"));
}
