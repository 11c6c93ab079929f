#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vorrels::ui::widgets
{
/**
    The LFO's shape at phase u (cycles) as the preview draws it, in -1..1, by the item index of
    "lfo1Shape": 0 sine (and any unknown index), 1 triangle, 2 square, 3 sample-and-hold. The preview
    has no random source: sample-and-hold holds one level per whole cycle, a fixed scramble of the
    cycle number, repeating every 16 cycles so the phase wrap shows no jump.
*/
float lfoPreviewShape (int shape, double u);

/**
    280 x 70 animation of two cycles of the LFO at its rate (free, or synced to "lfoSyncBpm"), with its
    own running phase. A horizontal drag changes the rate (240 px = whole range), a vertical drag the
    depth (200 px = whole range), one gesture on each from press to release. Message thread.

    Idle cost: each tick compares what the strip would draw (shape, depth, and the wave's position when
    it moves by a visible amount) with what it shows, and repaints only on a difference. With no depth
    the faint wave stands still and the timer stops (a change of depth or shape starts it again), so a
    silent LFO neither ticks nor paints; off screen nothing is repainted.
*/
class LfoPreviewStrip : public juce::Component,
                        private juce::Timer,
                        private juce::AsyncUpdater,
                        private juce::AudioProcessorValueTreeState::Listener
{
public:
    /** Every parameter id this looks up by name, for the check that the layout holds each. */
    static juce::StringArray parameterIds();

    static constexpr int tickMs = 33;

    explicit LfoPreviewStrip (juce::AudioProcessorValueTreeState& state);
    ~LfoPreviewStrip() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    /** The preview's own phase in cycles, 0..16. */
    float getPhase() const noexcept { return phase; }

    /** Cycles per second the preview runs at now. */
    double currentRateHz() const;

    /** The phase the strip shows now (the running phase as of its last repaint). */
    float getShownPhase() const noexcept { return shown.phase; }

    /** One animation step (the 33 ms tick): advances the phase, and repaints when what the strip
        would draw differs from what it shows. Returns whether it asked for a repaint. */
    bool advance();
    void timerCallback() override { advance(); }

    /** Whether the animation timer runs: only while the wave moves (depth above the faint level). */
    bool isAnimating() const noexcept { return isTimerRunning(); }

protected:
    /** Whether the strip is on screen now; the window minimised or the page hidden make it false. */
    virtual bool isOnScreen() const;

private:
    /** What the strip draws: paint() draws only this. */
    struct Drawn
    {
        int shape = 0;
        float depth = 0.0f; // normalised
        float phase = 0.0f; // cycles, 0..16

        bool faint() const noexcept { return depth < 0.02f; }
    };

    Drawn wouldDraw() const;
    /** Starts the timer while the wave moves and stops it when it stands still. */
    void followDepth();
    /** Shows a new depth or shape (posted from a parameter change, whatever thread made it). */
    void handleAsyncUpdate() override;
    void parameterChanged (const juce::String& parameterId, float newValue) override;
    /** Whether showing next in place of shown changes pixels. */
    bool differsVisibly (const Drawn& next) const;

    juce::AudioProcessorValueTreeState& state;
    juce::RangedAudioParameter* rateParam = nullptr;
    juce::RangedAudioParameter* depthParam = nullptr;
    juce::RangedAudioParameter* shapeParam = nullptr;
    juce::RangedAudioParameter* syncParam = nullptr;
    juce::RangedAudioParameter* bpmParam = nullptr;
    float phase = 0.0f;
    Drawn shown;
    bool dragging = false;
    juce::Point<int> pressPosition;
    float pressRate = 0.0f, pressDepth = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoPreviewStrip)
};
} // namespace vorrels::ui::widgets
