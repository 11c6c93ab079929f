#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vorrels::ui::widgets
{
/**
    The filter's magnitude response from 20 Hz to 20 kHz (log axis, -36..+12 dB): one curve at the
    cutoff, one at the cutoff the filter envelope reaches at its peak, and the filter envelope as a
    dashed line with four handles. Dragging the round cutoff handle sets cutoff (across) and resonance
    (up and down); dragging an envelope handle up or down sets attack, decay, sustain or release.
    Each drag is one change gesture of the parameters it moves. Where an envelope handle lies under the
    cutoff handle, a press there waits for the first few pixels of movement: up or down drags the
    envelope handle, sideways the cutoff handle. Message thread only.
*/
class FilterResponseStrip : public juce::Component
{
public:
    /** Every parameter id this looks up by name, for the check that the layout holds each. */
    static juce::StringArray parameterIds();

    /** Drag states: none, the cutoff handle, or one envelope handle. */
    enum DragMode : int
    {
        noDrag = 0,
        cutoffDrag,
        attackDrag,
        decayDrag,
        sustainDrag,
        releaseDrag
    };

    explicit FilterResponseStrip (juce::AudioProcessorValueTreeState& state);
    ~FilterResponseStrip() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Rebuilds what changed since the last refresh; returns true when it repainted. A parameter
        change posts one and a new size makes one, so the strip needs no timer: at rest nothing
        ticks and nothing paints. */
    bool refresh();

    juce::Rectangle<int> getPlotArea() const noexcept { return plotArea; }
    int getDragMode() const noexcept { return dragMode; }

    // Plot mappings, in the strip's own coordinates.
    float frequencyToX (float hz) const noexcept;
    float xToFrequency (float x) const noexcept;
    float dbToY (float db) const noexcept;

    juce::Point<float> cutoffHandlePosition() const noexcept;

    /** The attack, decay, sustain and release handles, in that order. */
    std::array<juce::Point<float>, 4> envelopeHandlePositions() const noexcept;

    /** A frequency label under the plot: its text and the box it is centred in. */
    struct FrequencyLabel
    {
        juce::String text;
        juce::Rectangle<int> box;
    };

    /** "20", "100", "1k", "10k" and "20k" under their frequencies, below the reach of the handles. */
    std::array<FrequencyLabel, 5> frequencyLabels() const;

    /** The display's magnitude (linear gain) of a filter model at f for cutoff fc and resonance q (0..1). */
    static float responseMagnitude (int model, float f, float fc, float q) noexcept;

private:
    class ParamListener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit ParamListener (FilterResponseStrip& s) : strip (&s) {}
        void parameterChanged (const juce::String&, float) override;

    private:
        FilterResponseStrip* strip;
    };

    static constexpr int numParams = 8;

    void buildResponseCurve (juce::Path& path, float fc, float q, int model) const;
    int handleAt (juce::Point<int> position) const;
    int envelopeHandleAt (juce::Point<float> position) const;
    int handleBeneathCutoff (juce::Point<int> position) const;
    void beginDrag (int mode);
    juce::RangedAudioParameter* parameterForMode (int mode) const noexcept;
    static float parameterRealValue (const juce::RangedAudioParameter* p) noexcept;
    static float normalised (const juce::RangedAudioParameter* p) noexcept;

    juce::AudioProcessorValueTreeState& state;
    std::unique_ptr<ParamListener> listener;
    juce::RangedAudioParameter* cutoffParam = nullptr;
    juce::RangedAudioParameter* resoParam = nullptr;
    juce::RangedAudioParameter* envAmountParam = nullptr;
    juce::RangedAudioParameter* modelParam = nullptr;
    juce::RangedAudioParameter* attackParam = nullptr;
    juce::RangedAudioParameter* decayParam = nullptr;
    juce::RangedAudioParameter* sustainParam = nullptr;
    juce::RangedAudioParameter* releaseParam = nullptr;
    std::array<float, numParams> lastValues;
    juce::Path cutoffCurve;
    juce::Path envelopeCurve;
    int dragMode = noDrag;
    int stackedHandle = noDrag; // the envelope handle under the cutoff handle, while a press there has not yet moved
    juce::Point<int> pressPosition;
    float pressValue = 0.0f;
    juce::Rectangle<int> plotArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterResponseStrip)
};
} // namespace vorrels::ui::widgets
