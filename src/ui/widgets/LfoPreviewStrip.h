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
*/
class LfoPreviewStrip : public juce::Component,
                        private juce::Timer
{
public:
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

    /** One animation step (the 33 ms tick): advances the phase and repaints. */
    void timerCallback() override;

private:
    juce::AudioProcessorValueTreeState& state;
    juce::RangedAudioParameter* rateParam = nullptr;
    juce::RangedAudioParameter* depthParam = nullptr;
    juce::RangedAudioParameter* shapeParam = nullptr;
    juce::RangedAudioParameter* syncParam = nullptr;
    juce::RangedAudioParameter* bpmParam = nullptr;
    float phase = 0.0f;
    bool dragging = false;
    juce::Point<int> pressPosition;
    float pressRate = 0.0f, pressDepth = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoPreviewStrip)
};
} // namespace vorrels::ui::widgets
