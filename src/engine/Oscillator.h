#pragma once

#include "engine/Adsr.h"
#include "engine/HotInline.h"
#include "engine/Waveforms.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace vorrels
{
/**
    One phase-distortion oscillator of one channel: waveform, DCW envelope, slow pitch drift,
    variable-width band-limited pulse ("pwm") and hard sync to a partner.

    The voice sets the public fields directly and calls `renderSample` once per oversampled sample
    on the audio thread; nothing here allocates or locks.
*/
class Oscillator
{
public:
    Oscillator();

    /** Sets the rate `renderSample` runs at and restarts the phase. Not for the audio thread. */
    void prepare (double newSampleRate);

    /** Produces the next sample and advances the phase. */
    float renderSample() noexcept;

    /**
        True when both would give the same samples from here on while drift is off and their sync
        partners match too. The drift generator and its low-passed value are left out: neither is
        used while drift is off.
    */
    bool hasSameStateAs (const Oscillator& o) const noexcept
    {
        return sampleRate == o.sampleRate && inverseSampleRate == o.inverseSampleRate && phase == o.phase
               && phaseIncrement == o.phaseIncrement && frequency == o.frequency && dcwDepth == o.dcwDepth
               && level == o.level && waveform == o.waveform && dcwEnvelope.hasSameStateAs (o.dcwEnvelope)
               && driftCoefficient == o.driftCoefficient && driftScale == o.driftScale && driftAmount == o.driftAmount
               && pulseWidth == o.pulseWidth && syncEnabled == o.syncEnabled
               && wrappedThisSample == o.wrappedThisSample && wrapFraction == o.wrapFraction
               && pendingStepCorrection == o.pendingStepCorrection && currentDcw == o.currentDcw;
    }

    /** Takes other's whole state but keeps its own sync partner and drift generator and value. */
    void takeStateOf (const Oscillator& other) noexcept
    {
        auto* const partner = syncPartner;
        const auto random = driftRandomState;
        const float drift = driftValue;
        *this = other;
        syncPartner = partner;
        driftRandomState = random;
        driftValue = drift;
    }

    double sampleRate = 44100.0;
    float inverseSampleRate = 1.0f / 44100.0f; // 0 when the rate is not positive
    float phase = 0.0f;                        // cycles, [0, 1)
    float phaseIncrement = 0.0f;               // cycles per sample, recomputed every sample
    float frequency = 0.0f;                    // Hz; may be negative (the phase then runs backwards)
    float dcwDepth = 1.0f;                     // 0..1, scales the DCW envelope
    float level = 1.0f;                        // output gain: the waveform's normalisation gain
    int waveform = sawWave;                    // 0..8
    Adsr dcwEnvelope; // keeps its release rate when settings change mid-release
    std::uint64_t driftRandomState = 0x5EED;   // 48-bit linear congruential generator
    float driftValue = 0.0f;                   // low-passed noise, about -1..1
    float driftCoefficient = 0.0f;             // one-pole coefficient of the 0.3 Hz drift low-pass
    float driftScale = 0.0f;                   // brings the low-passed noise to a spread of ±1/3 (see prepare)
    float driftAmount = 0.0f;                  // 0..1; full drift is ±15 cents
    float pulseWidth = 0.5f;                   // "pwm" width, 0.05..0.95
    Oscillator* syncPartner = nullptr;         // whose cycle restarts this one when syncEnabled
    bool syncEnabled = false;
    bool wrappedThisSample = false;            // the phase passed a cycle boundary in the last sample
    float wrapFraction = 0.0f;                 // part of the last sample before that boundary, 0..1

    // Stays 0: a sync reset is corrected entirely on the sample that follows it, since the next
    // sample lies a whole sample from the step, outside the two-sample correction.
    float pendingStepCorrection = 0.0f;

    float currentDcw = 0.0f;                   // DCW of the last sample, after the high-note limit

private:
    // The shape for the current waveform and a DCW, rebuilt only when either changes: the DCW
    // envelope holds still for most of a note, so the shaping terms are worked out rarely.
    const WaveformShape& shapeFor (float dcw) noexcept
    {
        if (cachedShape.waveform != waveform || cachedShape.dcw != dcw)
            cachedShape = WaveformShape::make (waveform, dcw, defaultMaxResonance);

        return cachedShape;
    }

    WaveformShape cachedShape;
};

/**
    The sub oscillator: a sine, or a phase-distortion waveform at a fixed DCW, without drift, sync
    or step correction. The voice sets its fields; `renderSample` is its per-sample step.
*/
class SubOscillator
{
public:
    /** The next value (sine, or the shaped waveform times its gain), then the phase advances. */
    VORRELS_HOT_INLINE float renderSample() noexcept
    {
        float value;

        if (pdShape)
        {
            if (cachedShape.waveform != waveform || cachedShape.dcw != dcw)
                cachedShape = WaveformShape::make (waveform, dcw, defaultMaxResonance);

            value = cachedShape.valueAt (phase) * normalisationGain;
        }
        else
        {
            value = std::sin (waveformMaths::twoPi * phase);
        }

        phase = waveformMaths::wrapPhase (phase + phaseIncrement);
        return value;
    }

    /** True when both would give the same samples from here on. */
    bool hasSameStateAs (const SubOscillator& o) const noexcept
    {
        return sampleRate == o.sampleRate && inverseSampleRate == o.inverseSampleRate && phase == o.phase
               && phaseIncrement == o.phaseIncrement && pdShape == o.pdShape && waveform == o.waveform
               && dcw == o.dcw && normalisationGain == o.normalisationGain;
    }

    double sampleRate = 44100.0;
    float inverseSampleRate = 1.0f / 44100.0f;
    float phase = 0.0f;          // cycles, [0, 1)
    float phaseIncrement = 0.0f; // cycles per sample
    bool pdShape = false;        // false: sine; true: phase-distortion waveform
    int waveform = sawWave;
    float dcw = 0.0f;            // 0..1
    float normalisationGain = 1.0f;

private:
    WaveformShape cachedShape;
};

//==============================================================================
forcedinline float Oscillator::renderSample() noexcept
{
    using namespace waveformMaths;

    // 1. Increment, with drift when it is on (the generator stands still otherwise).
    const float baseIncrement = frequency * inverseSampleRate;

    if (driftAmount > 0.0f)
    {
        // drand48's multiplier and addend, modulo 2^48.
        driftRandomState = (driftRandomState * 0x5DEECE66DULL + 11ULL) & 0xFFFFFFFFFFFFULL;
        const auto bits = (std::uint32_t) (driftRandomState >> 16);
        const float u = (float) bits * 0x1p-32f;
        const float white = 2.0f * minOf (u, 0.99999988f) - 1.0f; // the float conversion can round to 1
        driftValue += (white - driftValue) * driftCoefficient;
        const float wander = clampTo (driftValue * driftScale, -1.0f, 1.0f);
        phaseIncrement = std::exp2 (driftAmount * wander * 15.0f * (1.0f / 1200.0f)) * baseIncrement;
    }
    else
    {
        phaseIncrement = baseIncrement;
    }

    // 2. Hard sync: restart where the partner's wrap fell, and note the jump that causes in the
    //    output (level included) for the correction below.
    bool synced = false;
    float jump = 0.0f;
    float edgesBeforeReset = 0.0f;

    if (syncEnabled && syncPartner != nullptr && syncPartner->wrappedThisSample)
    {
        const float sinceWrap = (1.0f - clampUnit (syncPartner->wrapFraction)) * phaseIncrement;
        const float phaseAtReset = wrapPhase (phase - sinceWrap);

        float before, after;

        if (waveform == pwmWave)
        {
            // The pulse corrects its own rising edge at phase 0 below, so the jump here runs to
            // the level just before that edge.
            before = phaseAtReset < pulseWidth ? 1.0f : -1.0f;
            after = -1.0f;

            // Edges the pulse passed between the last sample and the reset really happened: they
            // keep their corrections, which the free-running phase still measures.
            const float sinceRisingEdge = phase;
            const float sinceFallingEdge = phase < pulseWidth ? phase - pulseWidth + 1.0f : phase - pulseWidth;

            if (sinceRisingEdge > sinceWrap && sinceRisingEdge < phaseIncrement)
                edgesBeforeReset += polyBlep (sinceRisingEdge, phaseIncrement);

            if (sinceFallingEdge > sinceWrap && sinceFallingEdge < phaseIncrement)
                edgesBeforeReset -= polyBlep (sinceFallingEdge, phaseIncrement);
        }
        else
        {
            const auto& shape = shapeFor (currentDcw);
            before = shape.valueAt (phaseAtReset);
            after = shape.valueAt (0.0f);
        }

        jump = level * (after - before);
        phase = wrapPhase (sinceWrap);
        pendingStepCorrection = 0.0f;
        synced = true;
    }

    // 3. DCW, without distortion for high notes (plain cosine from 1/60 cycle per sample up).
    //    Drift moves the increment by 15 cents at most, under 1 %: where even 1 % more leaves the
    //    limit at or above the target, the target stands without waiting for the drifted increment.
    const float envelope = dcwEnvelope.getNextSample();
    const float target = clampUnit (envelope * dcwDepth);
    if (driftAmount <= 1.0f && 1.0f - 60.0f * (baseIncrement * 1.01f) >= target)
    {
        currentDcw = target;
    }
    else
    {
        const float limit = clampUnit (1.0f - 60.0f * phaseIncrement);
        currentDcw = minOf (limit, target);
    }

    // 4. Raw value. The pulse corrects each of its two edges once (polyBlep is sized for a step
    //    of 2, the height of both edges).
    float value;

    if (waveform == pwmWave)
    {
        const float naive = phase < pulseWidth ? 1.0f : -1.0f;
        float fallingEdgePhase = phase - pulseWidth;

        if (fallingEdgePhase < 0.0f)
            fallingEdgePhase += 1.0f;

        value = naive - (1.0f - 2.0f * pulseWidth) + polyBlep (phase, phaseIncrement)
                - polyBlep (fallingEdgePhase, phaseIncrement) + edgesBeforeReset;
    }
    else
    {
        value = shapeFor (currentDcw).valueAt (phase);
    }

    // 5.
    value *= level;

    // 6. Sync correction: half of polyBlep is the residual of a unit step, scaled by the jump.
    //    The sample before the reset has already gone out, so only this side is corrected.
    if (synced && std::abs (jump) > 1.0e-9f)
        value += 0.5f * jump * polyBlep (phase, phaseIncrement);

    // 7. Advance, wrapping in either direction; a negative frequency wraps on passing 0.
    phase += phaseIncrement;

    if (phase >= 1.0f)
    {
        wrappedThisSample = true;
        wrapFraction = phaseIncrement > 0.0f ? clampUnit (1.0f - (phase - 1.0f) / phaseIncrement) : 0.0f;
        phase = wrapPhase (phase);
    }
    else if (phase < 0.0f)
    {
        wrappedThisSample = true;
        wrapFraction = phaseIncrement < 0.0f ? clampUnit (1.0f - phase / phaseIncrement) : 0.0f;
        phase = wrapPhase (phase);
    }
    else
    {
        wrappedThisSample = false;
        wrapFraction = 0.0f;
    }

    return value;
}
} // namespace vorrels
