#pragma once

#include "ui/widgets/ChoiceDropdown.h"
#include "ui/widgets/LfoPreviewStrip.h"
#include "ui/widgets/SourceChip.h"
#include "ui/widgets/ValueChip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vorrels::ui::widgets
{
/** The LFO's card: its draggable source chip, the running preview, and rate, depth, shape, sync and
    tempo controls. Message thread only. */
class LfoCard : public juce::Component
{
public:
    /** Every parameter id this looks up by name, for the check that the layout holds each. */
    static juce::StringArray parameterIds();

    explicit LfoCard (juce::AudioProcessorValueTreeState& state);
    ~LfoCard() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    SourceChip& getSourceChip() noexcept { return *sourceChip; }
    LfoPreviewStrip& getPreview() noexcept { return *preview; }
    ValueChip& getRateChip() noexcept { return *rateChip; }
    ValueChip& getDepthChip() noexcept { return *depthChip; }
    ChoiceDropdown& getShapeDropdown() noexcept { return *shapeDropdown; }
    ValueChip& getSyncChip() noexcept { return *syncChip; }
    ValueChip& getBpmChip() noexcept { return *bpmChip; }

private:
    juce::AudioProcessorValueTreeState& state;
    std::unique_ptr<SourceChip> sourceChip;
    std::unique_ptr<LfoPreviewStrip> preview;
    std::unique_ptr<ValueChip> rateChip;
    std::unique_ptr<ValueChip> depthChip;
    std::unique_ptr<ChoiceDropdown> shapeDropdown;
    std::unique_ptr<ValueChip> syncChip;
    std::unique_ptr<ValueChip> bpmChip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoCard)
};
} // namespace vorrels::ui::widgets
