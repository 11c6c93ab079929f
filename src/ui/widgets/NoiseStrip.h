#pragma once

#include "ui/widgets/ChoiceDropdown.h"
#include "ui/widgets/KnobAttachment.h"
#include "ui/widgets/ValueChip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vorrels::ui::widgets
{
/**
    The noise source's card: colour dropdown, the PRE/POST routing bar ("noiseRouting", how much of the
    noise enters before the drive and filter) and the level knob with its chip.

    One row when the card is wide enough for the bar to show both of its labels; narrower (the synth
    page's 280 px) it takes two rows, title over dropdown on the left, then the knob, then the bar over
    the level chip, so every control keeps its full width. Message thread only.
*/
class NoiseStrip : public juce::Component
{
public:
    /** Every parameter id this looks up by name, for the check that the layout holds each. */
    static juce::StringArray parameterIds();

    explicit NoiseStrip (juce::AudioProcessorValueTreeState& state);
    ~NoiseStrip() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The PRE/POST bar: a press or drag at x sets the routing to x / width, one gesture per event. */
    class RoutingBar : public juce::Component
    {
    public:
        explicit RoutingBar (NoiseStrip& owner);

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;

        /** Shown routing, 0 (all before the filter) to 1 (all after); moves only with the parameter. */
        float getValue() const noexcept { return value; }

        /** Width at which "PRE" and "POST" both show without touching. */
        static int minimumWidth();

    private:
        friend class NoiseStrip;
        NoiseStrip& owner;
        float value = 0.0f;
    };

    ChoiceDropdown& getColourDropdown() noexcept { return *colourDropdown; }
    RoutingBar& getRoutingBar() noexcept { return *routingBar; }
    KnobWidget& getLevelKnob() noexcept { return *levelKnob; }
    ValueChip& getLevelChip() noexcept { return *levelChip; }

private:
    class RoutingListener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit RoutingListener (NoiseStrip& s) : strip (&s) {}
        void parameterChanged (const juce::String&, float) override;

    private:
        NoiseStrip* strip;
    };

    void refreshRoutingBar();

    juce::AudioProcessorValueTreeState& state;
    std::unique_ptr<ChoiceDropdown> colourDropdown;
    std::unique_ptr<RoutingBar> routingBar;
    std::unique_ptr<RoutingListener> routingListener;
    std::unique_ptr<KnobWidget> levelKnob;
    std::unique_ptr<ValueChip> levelChip;
    std::unique_ptr<KnobAttachment> levelAttachment;

    juce::Rectangle<int> titleArea; // where "NOISE" goes in the present layout

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseStrip)
};
} // namespace vorrels::ui::widgets
