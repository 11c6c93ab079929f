// Every parameter id our code looks up by name is one the layout holds. A lookup by a mistyped id finds
// nothing: the voice reads 0, a chip or knob binds nothing, a value shows unformatted, and nothing says
// so. Each part hands out the table it takes its ids from; this holds every table against the layout.
#include "core/MidiRouter.h"
#include "core/ParameterIds.h"
#include "core/PluginProcessor.h"
#include "engine/SynthVoice.h"
#include "presets/FactoryPresets.h"
#include "ParameterExport.h"
#include "ui/editor/Header.h"
#include "ui/widgets/DetuneBar.h"
#include "ui/widgets/DriveCard.h"
#include "ui/widgets/DriveThumbnail.h"
#include "ui/widgets/FilterResponseStrip.h"
#include "ui/widgets/LfoCard.h"
#include "ui/widgets/LfoPreviewStrip.h"
#include "ui/widgets/NoiseStrip.h"
#include "ui/widgets/OscCard.h"
#include "ui/widgets/SubStrip.h"
#include "ui/widgets/ValueChip.h"
#include "ui/widgets/ValueText.h"
#include "ui/widgets/VoiceFilterPanel.h"
#include "ui/widgets/VoiceScope.h"

#include <gtest/gtest.h>

namespace
{
using namespace vorrels;
namespace widgets = vorrels::ui::widgets;

/** The ids the layout creates, in its order. */
juce::StringArray layoutIds (VorrelsAudioProcessor& processor)
{
    juce::StringArray ids;
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.add (withId->paramID);
    return ids;
}

/** The ids the factory presets store: what the preset table wrote (presets.py --check holds the two equal). */
juce::StringArray factoryPresetIds()
{
    juce::StringArray ids;
    for (const auto& preset : test::factoryPresets())
        for (const auto& [id, value] : preset.values)
            ids.addIfNotAlreadyThere (id);
    return ids;
}

struct Binder
{
    const char* who;
    juce::StringArray ids;
};

std::vector<Binder> everyBinder()
{
    return {
        { "the voice", SynthVoice::boundParameterIds() },
        { "the processor", { VorrelsAudioProcessor::syncBpmId } },
        { "the MIDI router", { MidiRouter::legatoId } },
        { "the modulation slots (modSlotId)", modSlotParameterIds() },
        { "the value chips (destinations, LFO rate and sync)", widgets::valueChipParameterIds() },
        { "the value formats", widgets::formattedParameterIds() },
        { "the header", ui::Header::parameterIds() },
        { "oscillator 1's card", widgets::OscCard::parameterIds (1) },
        { "oscillator 2's card", widgets::OscCard::parameterIds (2) },
        { "the sub strip", widgets::SubStrip::parameterIds() },
        { "the noise strip", widgets::NoiseStrip::parameterIds() },
        { "the drive card", widgets::DriveCard::parameterIds() },
        { "the drive thumbnail", widgets::DriveThumbnail::parameterIds() },
        { "the filter panel", widgets::VoiceFilterPanel::parameterIds() },
        { "the filter response strip", widgets::FilterResponseStrip::parameterIds() },
        { "the LFO card", widgets::LfoCard::parameterIds() },
        { "the LFO preview", widgets::LfoPreviewStrip::parameterIds() },
        { "the detune bar", widgets::DetuneBar::parameterIds() },
        { "the voice scope", widgets::VoiceScope::parameterIds() },
        { "the factory presets", factoryPresetIds() },
    };
}

/** The ids of the parameter export's lines, in order. */
juce::StringArray idsInExport (const juce::String& json)
{
    juce::StringArray ids;
    const auto parsed = juce::JSON::parse (json);
    if (auto* list = parsed["parameters"].getArray())
        for (const auto& entry : *list)
            ids.add (entry["id"].toString());
    return ids;
}
} // namespace

TEST (BoundParameterIds, EveryIdOurCodeLooksUpIsInTheLayout)
{
    VorrelsAudioProcessor processor;
    const auto layout = layoutIds (processor);
    ASSERT_EQ (layout.size(), numParameters);

    for (const auto& binder : everyBinder())
    {
        // A table that lost its entries would pass below without looking at anything.
        EXPECT_FALSE (binder.ids.isEmpty()) << binder.who << ": no ids handed out";

        for (const auto& id : binder.ids)
            EXPECT_TRUE (layout.contains (id))
                << "\"" << id << "\", looked up by " << binder.who << ", is not a parameter of the layout";
    }
}

// The preset tool (tools/presets/parameters.py) reads the parameters from this export, never from a copy:
// the committed file must be what the layout exports now.
TEST (BoundParameterIds, ThePresetToolsParameterFileIsTheLayout)
{
    VorrelsAudioProcessor processor;
    const auto exported = presettools::parametersAsJson (processor.getParameters());
    const auto committed = juce::File (juce::String::fromUTF8 (VORRELS_PARAMETER_FILE)).loadFileAsString();
    ASSERT_TRUE (committed.isNotEmpty()) << "tools/presets/parameters.json is missing";

    const auto layout = layoutIds (processor);
    for (const auto& id : idsInExport (committed))
        EXPECT_TRUE (layout.contains (id)) << "tools/presets/parameters.json holds \"" << id
                                           << "\", which is not a parameter of the layout";

    // Line by line, so that a failure names the parameter whose line differs.
    juce::StringArray committedLines, exportedLines;
    committedLines.addLines (committed);
    exportedLines.addLines (exported);
    for (int i = 0; i < juce::jmax (committedLines.size(), exportedLines.size()); ++i)
        EXPECT_EQ (committedLines[i], exportedLines[i])
            << "line " << i + 1 << " of tools/presets/parameters.json is not the layout's: write the file again "
               "with VorrelsParameterExport tools/presets/parameters.json";
}
