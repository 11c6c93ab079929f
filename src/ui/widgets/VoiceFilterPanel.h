#pragma once

#include "ui/widgets/ChoiceDropdown.h"
#include "ui/widgets/FilterResponseStrip.h"
#include "ui/widgets/ValueChip.h"
#include "ui/widgets/VoiceScope.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class VorrelsAudioProcessor;

namespace vorrels::ui::widgets
{
/**
    The middle column's panel: the voice scope on top, then the filter card with its model dropdown,
    the response strip and the chips of the filter and its envelope. Message thread only.
*/
class VoiceFilterPanel : public juce::Component
{
public:
    /** Every parameter id this looks up by name, for the check that the layout holds each. */
    static juce::StringArray parameterIds();

    VoiceFilterPanel (juce::AudioProcessorValueTreeState& state, VorrelsAudioProcessor& processor);
    ~VoiceFilterPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    VoiceScope& getScope() noexcept { return *scope; }
    FilterResponseStrip& getResponseStrip() noexcept { return *responseStrip; }
    ChoiceDropdown& getModelDropdown() noexcept { return *modelDropdown; }

    /** The chips in order: ON, CUTOFF, RESO, ENV, A, D, S, R. */
    std::array<ValueChip*, 8> getChips() const noexcept;

private:
    juce::AudioProcessorValueTreeState& state;
    std::unique_ptr<VoiceScope> scope;
    std::unique_ptr<FilterResponseStrip> responseStrip;
    std::unique_ptr<ChoiceDropdown> modelDropdown;
    std::unique_ptr<ValueChip> onChip;
    std::unique_ptr<ValueChip> cutoffChip;
    std::unique_ptr<ValueChip> resoChip;
    std::unique_ptr<ValueChip> envChip;
    std::unique_ptr<ValueChip> attackChip;
    std::unique_ptr<ValueChip> decayChip;
    std::unique_ptr<ValueChip> sustainChip;
    std::unique_ptr<ValueChip> releaseChip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceFilterPanel)
};
} // namespace vorrels::ui::widgets
