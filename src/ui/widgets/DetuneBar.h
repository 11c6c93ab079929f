#pragma once

#include "ui/widgets/InlineEntry.h"
#include "ui/widgets/ValueChip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vorrels::ui::widgets
{
/** The detune text of a value in cents: whole cents with "+" above zero, "0 ¢", "-12 ¢". */
juce::String detuneText (double cents);

/**
    280 x 32 centre-zero bar for "osc2Detune" in cents: track captioned "DETUNE" with a fill and a thumb,
    and an unbound value chip at its right end showing whole cents. Edited by a horizontal drag over
    the track (the track's width sweeps the whole range), the wheel (a knob's share of the range per
    notch, a tenth with shift or ctrl) and a value typed after a double-click. Message thread; its
    parameter listener only posts.
*/
class DetuneBar : public juce::Component
{
public:
    /** Every parameter id this looks up by name, for the check that the layout holds each. */
    static juce::StringArray parameterIds();

    explicit DetuneBar (juce::AudioProcessorValueTreeState& state);
    ~DetuneBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    /** The chip at the right end, for tests and layout. */
    ValueChip& getValueChip() noexcept { return *valueChip; }

    /** The inline field, for tests. */
    InlineEntry& getInlineEntry() noexcept { return inlineEditor; }

private:
    class ParamListener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit ParamListener (DetuneBar& b) : bar (&b) {}
        void parameterChanged (const juce::String&, float) override;

    private:
        DetuneBar* bar;
    };

    /** Brings the chip's text up to date (only when it changed: setting it repaints) and repaints the bar. */
    void refresh();

    void beginInlineEdit();
    void commitInlineEdit (const juce::String& text);
    void cancelInlineEdit();

    double realValue() const;
    void setRealValue (double cents);
    juce::Rectangle<int> trackEditorBounds() const;

    juce::AudioProcessorValueTreeState& state;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<ParamListener> listener;
    std::unique_ptr<ValueChip> valueChip;
    InlineEntry inlineEditor;
    juce::String chipText; // what the chip was last given
    bool dragging = false;
    double dragStartValue = 0.0;
    int dragStartX = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DetuneBar)
};
} // namespace vorrels::ui::widgets
