#pragma once

#include "core/PluginProcessor.h"
#include "ui/widgets/Visibility.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vorrels::ui::widgets
{
/**
    The output display over the filter: while a note sounds, the newest output as a trace over a bar
    spectrum, marked LIVE; while nothing sounds, a computed preview of one cycle of oscillator 1,
    oscillator 2 or their mix, chosen with the OSC 1 / OSC 2 / MIX selector. Message thread only; it
    reads the output through the processor's lock-free scope reader.

    Idle costs: a scope that is not on screen only drains the ring on its timer, and a showing scope
    repaints only when what it draws changes (a silent page with steady settings repaints nothing).
    At rest (no note held, and the preview settled or the scope off screen) it looks for a note only
    every restingTickMs, and is back at tickMs from the first tick that sees one.
*/
class VoiceScope : public juce::Component,
                   public juce::Timer
{
public:
    /** Every parameter id this looks up by name, for the check that the layout holds each. */
    static juce::StringArray parameterIds();

    static constexpr int fftOrder = 10;
    static constexpr int fftSize = 1 << fftOrder; // samples per trace and per transform
    static constexpr int numBins = fftSize / 2;
    static constexpr int tickMs = 33;
    static constexpr int restingTickMs = 100; // a note is seen within a tenth of a second


    explicit VoiceScope (VorrelsAudioProcessor& processor);
    ~VoiceScope() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    /** One tick, then a repaint when what the scope draws changed; sets the next tick's interval. */
    void timerCallback() override;

    /** Nothing sounds and nothing the scope shows is still settling: it may tick slowly. */
    bool isResting() const noexcept;

    /** One tick of the display: takes the newest output, updates the trace, gain and spectrum.
        Returns true when what the scope draws changed. */
    bool advance();

    /** Preview source: 0 oscillator 1, 1 oscillator 2, 2 mix. */
    int getViewMode() const noexcept { return viewMode; }
    bool isShowingPreview() const noexcept { return previewMode; }

    /** The 1024 trace samples (before the display gain), the first drawn one and the display gain. */
    const float* getTraceSamples() const noexcept { return traceSamples.data(); }
    int getTriggerOffset() const noexcept { return triggerOffset; }
    float getTraceGain() const noexcept { return traceGain; }

    /** The transform bin that spectrum bar `bar` of `count` shows: a log axis from the first bin at or
        above 20 Hz (at the processor's sample rate) up to the top bin. */
    int spectrumBinOfBar (int bar, int count) const noexcept;

    /** Rectangle of the OSC 1 / OSC 2 / MIX selector for the present size. */
    juce::Rectangle<int> selectorBounds() const noexcept;

protected:
    /** Whether the scope is on screen now; the window minimised or the page hidden make it false. */
    virtual bool isOnScreen() const { return isShownOnScreen (*this); }

private:
    /** What the idle preview is computed from; a preview is recomputed only when this changes. */
    struct PreviewInputs
    {
        int wave1 = 0, wave2 = 0, viewMode = 2;
        float dcw1 = 0.0f, dcw2 = 0.0f, gain1 = 1.0f, gain2 = 1.0f, phaseOffset = 0.0f;

        bool operator== (const PreviewInputs& o) const noexcept
        {
            return wave1 == o.wave1 && wave2 == o.wave2 && viewMode == o.viewMode && dcw1 == o.dcw1
                   && dcw2 == o.dcw2 && gain1 == o.gain1 && gain2 == o.gain2 && phaseOffset == o.phaseOffset;
        }
        bool operator!= (const PreviewInputs& o) const noexcept { return ! (*this == o); }
    };

    /** Drains the ring and puts the newest samples (at most 1024, oldest first) at the trace's front;
        returns how many. */
    int pullLiveSamples();
    PreviewInputs readPreviewInputs() const;
    void computeIdlePreview();
    void updateGainAndTrigger();

    /** Transforms the trace and smooths it into the bars; returns whether the bars moved visibly. */
    bool updateSpectrum();

    /** Blends the last transform into the bars; returns whether any bar moved visibly. */
    bool smoothSpectrum();

    VorrelsAudioProcessor& processor;
    juce::dsp::FFT fft { fftOrder };
    std::array<float, fftSize> window {};
    std::array<float, fftSize> traceSamples {};
    std::array<float, 2 * fftSize> fftData {};
    std::array<float, numBins> spectrumBins {};
    int silentTicks = 0;
    bool previewMode = true;
    bool visibleNow = false;
    int viewMode = 2;
    int triggerOffset = 0;
    float traceGain = 1.0f;
    float peakFollower = 0.0f;

    // The newest samples drained from the ring this tick, and one read's worth of room.
    std::array<float, fftSize> newestSamples {};
    std::array<float, fftSize> readBuffer {};

    // The preview on show and whether the bars still move towards its spectrum.
    PreviewInputs shownPreview;
    bool previewShown = false;
    bool spectrumSettled = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceScope)
};
} // namespace vorrels::ui::widgets
