/*
 * Draws an oscilloscope trace over spectrum bars for the voice, driven by a timer. Each tick,
 * advance pulls the newest samples the processor hands out. While a note sounds, these are shown
 * live with a following auto-gain. After a few silent ticks the scope shows a preview built from
 * the oscillator parameters instead: two cycles for the selected view, started at a fixed trigger
 * point so the cycle stands still. The spectrum is a windowed transform of the trace, smoothed
 * across ticks, and a tick repaints only when advance reports a visible change. The timer slows to
 * the resting interval when the scope is hidden or a settled preview is shown.
 */
#include "ui/widgets/VoiceScope.h"

#include "engine/Waveforms.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/CardParts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorrels::ui::widgets
{
namespace
{
    // Every parameter looked up here by name (VoiceScope::parameterIds hands them to the layout check).
    enum BoundId { osc1WaveId, osc2WaveId, osc1DcwDepthId, osc2DcwDepthId, osc1LevelId, osc2LevelId,
                   osc2PhaseOffsetId, numBoundIds };
    // Indexed by BoundId, so the order and count must match the enum.
    constexpr std::array<const char*, numBoundIds> boundIds { "osc1Wave", "osc2Wave", "osc1DcwDepth",
                                                              "osc2DcwDepth", "osc1Level", "osc2Level",
                                                              "osc2PhaseOffset" };
} // namespace

juce::StringArray VoiceScope::parameterIds()
{
    return { boundIds.data(), (int) boundIds.size() };
}

namespace
{
constexpr float livePeakThreshold = 0.0001f; // a peak at or below this counts as silence
// The number of silent ticks in a row before the live trace gives way to the preview.
constexpr int silentTicksBeforePreview = 3;
constexpr float spectrumSmoothing = 0.6f;    // share of the previous bars kept each tick
// Three 48 px segments exactly fill the 144 px selector.
constexpr int selectorWidth = 144, selectorHeight = 20, selectorTop = 12, segmentWidth = 48;
const char* const selectorLabels[] = { "OSC 1", "OSC 2", "MIX" };

// Bars span 80 dB below a full-scale bin of the 1024-point transform.
float barLevel (float magnitude) noexcept
{
    // The magnitude is scaled by the transform size and floored so log10 never sees zero. Then
    // -80..0 dB maps to 0..1: a bin of 1024 gives level 1, and 1.024 gives -60 dB, level 0.25.
    const float db = 20.0f * std::log10 (std::max (magnitude, 0.000001f) / (float) VoiceScope::fftSize);
    return juce::jlimit (0.0f, 1.0f, (db + 80.0f) / 80.0f);
}

// A bar change below a quarter pixel at the scope's full height is not worth a repaint.
constexpr float visibleLevelChange = 0.25f / 256.0f;

float rawValue (const juce::AudioProcessorValueTreeState& state, const char* id, float fallback)
{
    // An unknown id gives the fallback instead of a null dereference.
    if (auto* v = state.getRawParameterValue (id))
        return v->load();
    return fallback;
}
} // namespace

VoiceScope::VoiceScope (VorrelsAudioProcessor& p) : processor (p)
{
    // A Hann window over the whole buffer, zero at both ends, applied before each transform in
    // updateSpectrum.
    for (int i = 0; i < fftSize; ++i)
        window[(size_t) i] = 0.5f * (1.0f - std::cos (6.2831855f * (float) i / (float) (fftSize - 1)));

    setSize (580, 256);
    // Its view selector is clicked, never typed into: a click must not hand the keys to a neighbour.
    setMouseClickGrabsKeyboardFocus (false);
    startTimer (tickMs);
}

VoiceScope::~VoiceScope()
{
    // No tick runs after this point.
    stopTimer();
}

//==============================================================================
void VoiceScope::visibilityChanged()
{
    // Cached for isResting, which reads it every tick; advance refreshes it as well.
    visibleNow = isOnScreen();
}

void VoiceScope::parentHierarchyChanged()
{
    visibleNow = isOnScreen();
}

void VoiceScope::timerCallback()
{
    if (advance())
        repaint();

    // (A scope ticked by hand, with its timer stopped, stays stopped.)
    const int interval = isResting() ? restingTickMs : tickMs;
    if (isTimerRunning() && getTimerInterval() != interval)
        startTimer (interval);
}

bool VoiceScope::isResting() const noexcept
{
    // A held note keeps the fast rate, even when the scope is off screen.
    if (processor.currentNote.load() >= 0)
        return false;

    // Otherwise the scope rests when hidden, or when a preview is shown and its bars have stopped
    // moving visibly.
    return ! visibleNow || (previewMode && previewShown && spectrumSettled);
}

bool VoiceScope::advance()
{
    // Minimising the window changes no visibility flag: ask every tick.
    visibleNow = isOnScreen();

    // Pulled before the visibility test, so the processor's ring is drained even while the scope
    // is hidden.
    const int n = pullLiveSamples();

    // Off screen the ring is only drained, so the trace is current when the scope shows again;
    // the display state and the trace stay as they were.
    if (! visibleNow)
        return false;

    float newPeak = 0.0f;
    for (int i = 0; i < n; ++i)
        newPeak = std::max (newPeak, std::abs (newestSamples[(size_t) i]));

    // Live needs a held note, samples this tick and a peak above the threshold. A held note that
    // has faded to silence counts as silent.
    const bool live = processor.currentNote.load() >= 0 && n > 0 && newPeak > livePeakThreshold;

    if (live)
    {
        silentTicks = 0;
        previewMode = false;
        previewShown = false;
        // Zeroing the tail means a short read leaves no stale samples behind the new ones.
        std::copy_n (newestSamples.begin(), n, traceSamples.begin());
        std::fill (traceSamples.begin() + n, traceSamples.end(), 0.0f);
    }
    else
    {
        // Capped, so the counter stays small through any length of silence.
        silentTicks = std::min (silentTicks + 1, silentTicksBeforePreview);

        // The last live trace takes the new samples at its front; a preview is never overwritten.
        if (! previewMode)
            std::copy_n (newestSamples.begin(), n, traceSamples.begin());
    }

    if (! live && silentTicks >= silentTicksBeforePreview)
    {
        const auto inputs = readPreviewInputs();

        // The preview is rebuilt when entering preview mode, or when any input differs from the
        // shown one, including the view mode.
        if (! previewMode || ! previewShown || inputs != shownPreview)
        {
            computeIdlePreview();
            updateGainAndTrigger();
            updateSpectrum();
            return true;
        }

        // The same preview as before: only the bars may still be settling on its spectrum.
        if (spectrumSettled)
            return false;

        // smoothSpectrum reports whether a bar moved visibly. Once none does, this stops
        // repainting and isResting can slow the timer.
        spectrumSettled = ! smoothSpectrum();
        return ! spectrumSettled;
    }

    const auto gainBefore = traceGain;
    const auto triggerBefore = triggerOffset;
    updateGainAndTrigger();
    const bool barsMoved = updateSpectrum();
    // Live or fading: repaint when samples arrived, the bars moved visibly, or the gain or trigger
    // changed.
    return n > 0 || barsMoved || gainBefore != traceGain || triggerBefore != triggerOffset;
}

int VoiceScope::pullLiveSamples()
{
    // More than 1024 samples arrive per tick at common rates: keep only the newest 1024, so the trace
    // shows what was just heard instead of drifting behind. The ring holds at most four reads.
    constexpr int maxReads = 6;
    int kept = 0;

    for (int reads = 0; reads < maxReads; ++reads)
    {
        const int n = processor.readScopeSamples (readBuffer.data());
        if (n <= 0)
            break;

        // Only the last fftSize samples of each read can matter.
        const int n1 = std::min (n, fftSize);
        // Earlier samples that still fit move to the front, and the new ones follow them. With
        // kept 1024 and a read of 300, keepOld is 724, old samples 300..1023 move to 0..723, and
        // the new samples fill 724..1023.
        const int keepOld = std::min (kept, fftSize - n1);
        std::copy (newestSamples.begin() + (kept - keepOld), newestSamples.begin() + kept, newestSamples.begin());
        std::copy_n (readBuffer.begin() + (n - n1), n1, newestSamples.begin() + keepOld);
        kept = keepOld + n1;
    }

    // At most fftSize; 0 when the ring was empty.
    return kept;
}

VoiceScope::PreviewInputs VoiceScope::readPreviewInputs() const
{
    const auto& state = processor.apvts;
    const auto level = [&state] (const char* id)
    {
        const float db = rawValue (state, id, 0.0f);
        // Levels are in dB. -60 and below count as off, and higher values become linear gain: -6
        // dB gives about 0.5.
        return db > -60.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
    };

    PreviewInputs in;
    // The wave index is rounded and clamped to a valid index, which keeps the gains lookup and
    // make in range.
    in.wave1 = juce::jlimit (0, numWaveforms - 1, juce::roundToInt (rawValue (state, boundIds[osc1WaveId], 0.0f)));
    in.wave2 = juce::jlimit (0, numWaveforms - 1, juce::roundToInt (rawValue (state, boundIds[osc2WaveId], 0.0f)));
    in.dcw1 = juce::jlimit (0.0f, 1.0f, rawValue (state, boundIds[osc1DcwDepthId], 0.0f));
    in.dcw2 = juce::jlimit (0.0f, 1.0f, rawValue (state, boundIds[osc2DcwDepthId], 0.0f));
    in.gain1 = level (boundIds[osc1LevelId]);
    in.gain2 = level (boundIds[osc2LevelId]);
    // Degrees become a fraction of a cycle, so 90 gives 0.25.
    in.phaseOffset = rawValue (state, boundIds[osc2PhaseOffsetId], 0.0f) / 360.0f;
    in.viewMode = viewMode;
    return in;
}

void VoiceScope::computeIdlePreview()
{
    const auto in = readPreviewInputs();
    const float* gains = waveformNormalisationGains();
    const auto shape1 = WaveformShape::make (in.wave1, in.dcw1, defaultMaxResonance);
    const auto shape2 = WaveformShape::make (in.wave2, in.dcw2, defaultMaxResonance);
    const float scale1 = gains[in.wave1] * in.gain1;
    const float scale2 = gains[in.wave2] * in.gain2;

    for (int i = 0; i < fftSize; ++i)
    {
        // t runs from 0 to just under 2 across the buffer, giving two cycles.
        const float t = (float) i / (float) (fftSize / 2); // two cycles over the buffer
        const float a = shape1.valueAt (waveformMaths::fraction (t)) * scale1;
        const float b = shape2.valueAt (waveformMaths::fraction (t + in.phaseOffset)) * scale2;
        // View 0 is oscillator 1, view 1 is oscillator 2, and any other value is the average of
        // both.
        traceSamples[(size_t) i] = in.viewMode == 0 ? a : (in.viewMode == 1 ? b : (a + b) * 0.5f);
    }

    // updateGainAndTrigger sets the trigger again, and every caller runs it right after this.
    triggerOffset = 0;
    previewMode = true;
    previewShown = true;
    shownPreview = in;
    spectrumSettled = false;
}

void VoiceScope::updateGainAndTrigger()
{
    float peak = 0.0f;
    for (auto s : traceSamples)
        peak = std::max (peak, std::abs (s));

    triggerOffset = 0;

    if (previewMode)
    {
        // Start at the first rising zero crossing after a clear trough, so the cycle stands still.
        if (0.3f * peak >= 0.001f)
        {
            bool armed = false;
            // Searching only the first half leaves half a buffer after the trigger, and that is
            // what paint draws in preview mode.
            for (int i = 1; i < fftSize / 2; ++i)
            {
                const float s = traceSamples[(size_t) i];
                if (! armed && s <= -0.3f * peak)
                    armed = true;
                else if (armed && s >= 0.0f)
                {
                    triggerOffset = i;
                    break;
                }
            }
        }

        // The preview is drawn at unity gain. The follower takes its peak, so a live trace starts
        // following from there.
        peakFollower = peak;
        traceGain = 1.0f;
        return;
    }

    // The follower moves 35% of the way toward a rising peak and 5% toward a falling one each
    // tick.
    peakFollower += (peak - peakFollower) * (peak > peakFollower ? 0.35f : 0.05f);
    // The target gain brings the followed peak to 0.85, kept between 1 and 4: a follower of 0.425
    // gives 2. A near-silent trace gets unity.
    const float target = peakFollower < 0.001f ? 1.0f : juce::jlimit (1.0f, 4.0f, 0.85f / peakFollower);
    // The gain moves a fifth of the way to its target each tick.
    traceGain += (target - traceGain) * 0.2f;
}

bool VoiceScope::updateSpectrum()
{
    // Clears the whole work buffer, then fills its first fftSize values with the windowed trace.
    std::fill (fftData.begin(), fftData.end(), 0.0f);
    for (size_t i = 0; i < (size_t) fftSize; ++i)
        fftData[i] = traceSamples[i] * window[i];

    fft.performFrequencyOnlyForwardTransform (fftData.data());
    return smoothSpectrum();
}

bool VoiceScope::smoothSpectrum()
{
    bool moved = false;
    for (size_t k = 0; k < (size_t) numBins; ++k)
    {
        const float before = spectrumBins[k];
        // Exponential smoothing toward the new transform.
        const float after = spectrumSmoothing * before + (1.0f - spectrumSmoothing) * fftData[k];
        spectrumBins[k] = after;

        // After one bin moves visibly, the rest are still smoothed but no longer checked.
        if (! moved && before != after)
            moved = std::abs (barLevel (after) - barLevel (before)) >= visibleLevelChange;
    }
    return moved;
}

//==============================================================================
int VoiceScope::spectrumBinOfBar (int bar, int count) const noexcept
{
    // Before the device runs the processor has no rate yet; the wrapper's provisional one stands in.
    const double rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 44100.0;
    // The lowest bar starts at the first bin at or above 20 Hz, and never below bin 1. At 44100
    // Hz, 20 * 1024 / 44100 is 0.46, which gives bin 1.
    const int lowest = juce::jlimit (1, numBins - 1, (int) std::ceil (20.0 * fftSize / rate));
    const float lowLog = std::log10 ((float) lowest), highLog = std::log10 ((float) numBins);
    // Bars are spaced evenly in the log of the bin index, from lowest toward numBins, so bar 0
    // maps to lowest.
    const auto bin = (int) std::pow (10.0f, lowLog + ((float) bar / (float) std::max (count, 1)) * (highLog - lowLog));
    return juce::jlimit (lowest, numBins - 1, bin);
}

juce::Rectangle<int> VoiceScope::selectorBounds() const noexcept
{
    const int pw = std::max (getWidth() - 16, 0);
    // Right-aligned 4 px inside the plot's right edge, which sits at 8 + pw.
    return { pw + 8 - selectorWidth - 4, selectorTop, selectorWidth, selectorHeight };
}

void VoiceScope::mouseDown (const juce::MouseEvent& e)
{
    const auto selector = selectorBounds();
    const auto pos = e.getPosition();

    if (pos.x < selector.getX() || pos.x >= selector.getRight() || pos.y < selector.getY() || pos.y >= selector.getBottom())
        return;

    // The segment under the click: an x offset of 100 gives 100 / 48 = 2, which is MIX.
    viewMode = juce::jlimit (0, 2, (pos.x - selector.getX()) / segmentWidth);

    // With no note held, the preview is rebuilt at once for the new view. While a note is held,
    // the view only shapes the next preview.
    if (processor.currentNote.load() < 0)
    {
        computeIdlePreview();
        updateGainAndTrigger();
        updateSpectrum();
    }

    repaint();
}

void VoiceScope::paint (juce::Graphics& g)
{
    using namespace vorrels::ui::theme;
    const int w = getWidth(), h = getHeight();

    theme::paintWellBackground (g, getLocalBounds(), 4.0f);

    const int pw = std::max (w - 16, 0), ph = std::max (h - 16, 0);
    // Nothing fits inside the 8 px margins.
    if (pw == 0 || ph == 0)
        return;

    // Spectrum bars: from 20 Hz to the top bin on a logarithmic axis.
    const int count = std::min ((int) ((float) pw * 0.25f), 96);
    if (count > 0)
    {
        g.setColour (accent.withAlpha (previewMode ? 0.2f : 0.3f));
        const float step = (float) pw / (float) count;

        for (int i = 0; i < count; ++i)
        {
            const float barH = barLevel (spectrumBins[(size_t) spectrumBinOfBar (i, count)]) * (float) ph;
            g.fillRect (8.0f + (float) i * step, 8.0f + (float) ph - barH, 0.85f * step, barH);
        }
    }

    // Trace.
    {
        // A preview draws one cycle, half the buffer, from the trigger. A live trace draws the
        // whole buffer.
        const int points = previewMode ? fftSize / 2 : fftSize;
        const int first = previewMode ? triggerOffset : 0;
        juce::Path trace;
        trace.preallocateSpace (3 * points + 3);

        for (int j = 0; j < points; ++j)
        {
            const float v = juce::jlimit (-1.0f, 1.0f, traceSamples[(size_t) (first + j)] * traceGain);
            const float x = 8.0f + ((float) j / (float) (points - 1)) * (float) pw;
            // The centre line is at mid height, full scale reaches 45% of the height, and the
            // clamp above keeps the trace inside.
            const float y = 8.0f + 0.5f * (float) ph - 0.45f * (float) ph * v;
            if (j == 0)
                trace.startNewSubPath (x, y);
            else
                trace.lineTo (x, y);
        }

        g.setColour (previewMode ? accent.withAlpha ((juce::uint8) 140) : accent);
        g.strokePath (trace, juce::PathStrokeType (1.5f));
    }

    const auto selector = selectorBounds();
    const float sx = (float) selector.getX();
    // The selector is dimmed while live, since the view choice shapes only the preview.
    const float a = previewMode ? 1.0f : 0.45f;
    const auto captionFont = makeRoleFont (Caption);

    // The LIVE badge sits just left of the selector.
    if (! previewMode)
    {
        g.setColour (hot.withAlpha ((juce::uint8) 46));
        g.fillRoundedRectangle (sx - 46.0f, 12.0f, 38.0f, 20.0f, 3.0f);
        g.setColour (hot.withAlpha ((juce::uint8) 140));
        g.drawRoundedRectangle (sx - 45.5f, 12.5f, 37.0f, 19.0f, 3.0f, 1.0f);
        g.setColour (textBright.withAlpha ((juce::uint8) 204));
        g.setFont (captionFont);
        g.drawText (roleText (Caption, "LIVE"), juce::Rectangle<float> (sx - 46.0f, 12.0f, 38.0f, 20.0f),
                    juce::Justification::centred, false);
    }

    g.setColour (raised.withAlpha (0.72f * a));
    g.fillRoundedRectangle (sx, 12.0f, (float) selectorWidth, (float) selectorHeight, 3.0f);
    g.setColour (border.withAlpha (a));
    g.drawRoundedRectangle (sx + 0.5f, 12.5f, (float) selectorWidth - 1.0f, (float) selectorHeight - 1.0f, 3.0f, 1.0f);

    g.setFont (captionFont);
    for (int k = 0; k < 3; ++k)
    {
        const float x = sx + (float) (segmentWidth * k);

        if (k == viewMode)
        {
            g.setColour (accentDeep.withAlpha (0.24f * a));
            g.fillRoundedRectangle (x + 1.0f, 13.0f, (float) segmentWidth - 2.0f, 18.0f, 2.0f);
        }

        if (k > 0)
        {
            g.setColour (border.withAlpha (0.65f * a));
            g.fillRect ((float) juce::roundToInt (x), 15.0f, 1.0f, 14.0f);
        }

        g.setColour ((k == viewMode ? textBright : text).withAlpha (a));
        g.drawText (roleText (Caption, selectorLabels[k]), juce::Rectangle<float> (x, 12.0f, (float) segmentWidth, 20.0f),
                    juce::Justification::centred, true);
    }
}
} // namespace vorrels::ui::widgets
