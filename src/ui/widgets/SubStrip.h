#pragma once

#include "ui/widgets/KnobAttachment.h"
#include "ui/widgets/ValueChip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vorrels::ui::widgets
{
/** The sub oscillator's card: "SUB −1 OCT" and the level knob with its chip. Message thread only. */
class SubStrip : public juce::Component
{
public:
    /** Every parameter id this looks up by name, for the check that the layout holds each. */
    static juce::StringArray parameterIds();

    explicit SubStrip (juce::AudioProcessorValueTreeState& state);
    ~SubStrip() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    KnobWidget& getLevelKnob() noexcept { return *levelKnob; }
    ValueChip& getLevelChip() noexcept { return *levelChip; }

private:
    juce::AudioProcessorValueTreeState& state;
    std::unique_ptr<KnobWidget> levelKnob;
    std::unique_ptr<ValueChip> levelChip;
    std::unique_ptr<KnobAttachment> levelAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubStrip)
};
} // namespace vorrels::ui::widgets
