#pragma once

#include <cmath>
#include <cstdint>

namespace vorrels
{
/** Waveform indices, the item order of the wave choices ("saw" .. "pwm"). */
enum Waveform : int
{
    sawWave = 0,
    squareWave,
    pulseWave,
    sinePulseWave,
    halfSineWave,
    resSawWave,
    resTriangleWave,
    resTrapezoidWave,
    pwmWave,
    numWaveforms
};

namespace waveformMaths
{
    // The float literals every signal block uses, so results do not depend on how a library rounds π.
    constexpr float twoPi = 6.2831855f;
    constexpr float pi = 3.1415927f;
    constexpr float fourPi = 12.566371f;

    // Takes a when a < b, else b (the order matters only for NaN).
    inline float minOf (float a, float b) noexcept { return a < b ? a : b; }
    inline float maxOf (float a, float b) noexcept { return a > b ? a : b; }
    inline float clampTo (float x, float low, float high) noexcept { return x < low ? low : (x > high ? high : x); }
    inline float clampUnit (float x) noexcept { return clampTo (x, 0.0f, 1.0f); }

    /** x - floor(x). For x in (0, 2^31) the floor is the truncation, which processors without a
        rounding instruction work out in a fraction of the time: the same value either way. */
    inline float fraction (float x) noexcept
    {
        if (x > 0.0f && x < 2147483648.0f)
            return x - static_cast<float> (static_cast<std::int32_t> (x));

        return x - std::floor (x);
    }

    /** A phase in cycles brought into [0, 1), whichever way it left. */
    inline float wrapPhase (float p) noexcept
    {
        if (p >= 0.0f && p < 1.0f)
            return p;

        p = fraction (p);
        return p < 1.0f ? p : 0.0f; // a tiny negative phase rounds up to 1
    }
} // namespace waveformMaths

/** Ratio of the resonant frequency to the fundamental at full DCW; the value every caller uses. */
constexpr float defaultMaxResonance = 16.0f;

/**
    One waveform at one DCW amount, with everything that depends only on those two worked out, so
    a caller that keeps them for many samples evaluates only the phase-dependent part.

    `valueAt` gives exactly what `shapeWaveform` gives for the same arguments: the pure function
    is built from this.
*/
struct WaveformShape
{
    int waveform = -1; // any index outside 0..8 plays silence
    float dcw = 0.0f;  // as given, before clamping (the key a cache compares)

    float warpPoint = 0.5f;      // m of "saw", "sinepulse" and "halfsine"
    float afterRatio = 0.0f;     // (0.5 - m) / (1 - m); for "square" and "pulse" k / (1 - k)
    float beforeRatio = 0.0f;    // (0.5 - m) / m
    float resonanceRatio = 1.0f; // r of the resonant shapes

    static WaveformShape make (int waveformIndex, float dcwAmount, float resonance) noexcept
    {
        WaveformShape s;
        s.waveform = waveformIndex;
        s.dcw = dcwAmount;

        using namespace waveformMaths;
        const float d = clampUnit (dcwAmount);

        switch (waveformIndex)
        {
            case sawWave:
            case sinePulseWave:
            {
                const float depth = waveformIndex == sawWave ? 0.5f : 0.49f;
                const float m = clampTo (0.5f - depth * d, 0.01f, 0.5f);
                s.warpPoint = m;
                s.afterRatio = (0.5f - m) / (1.0f - m);
                s.beforeRatio = (0.5f - m) / m;
                break;
            }
            case squareWave:
            case pulseWave:
            {
                // k never reaches 1, so k / (1 - k) stays finite.
                const float k = waveformIndex == squareWave ? clampTo (std::pow (d, 0.25f), 0.0f, 0.999f)
                                                            : clampTo (d, 0.0f, 0.99f);
                s.afterRatio = k / (1.0f - k);
                break;
            }
            case halfSineWave:
                s.warpPoint = clampTo (0.5f - 0.5f * d, 0.01f, 0.5f);
                break;
            case resSawWave:
            case resTriangleWave:
            case resTrapezoidWave:
                s.resonanceRatio = maxOf (1.0f + (resonance - 1.0f) * d, 1.0f);
                break;
            default:
                break;
        }

        return s;
    }

    /** The value at a phase in cycles, [0, 1). */
    float valueAt (float p) const noexcept
    {
        using namespace waveformMaths;

        switch (waveform)
        {
            case sawWave:
                return std::cos (twoPi * warpedSawPhase (p));
            case squareWave:
            {
                // Each half period holds for k of its length, then sweeps half a cosine cycle.
                float s = fraction (2.0f * p + 1.0f);

                // Just below 0.5 and 1, 2p + 1 rounds up to a whole number and s would jump from
                // the end of its half (1) to its start (0): a full-scale spike.
                if (s == 0.0f)
                    s = fraction (2.0f * p);

                const float phi = s - minOf (afterRatio * (1.0f - s), s) + (p >= 0.5f ? 1.0f : 0.0f);
                return std::cos (pi * phi);
            }
            case pulseWave:
            {
                const float phi = p - minOf (afterRatio * (1.0f - p), p);
                return std::cos (twoPi * phi);
            }
            case sinePulseWave:
                return std::cos (fourPi * warpedSawPhase (p));
            case halfSineWave:
            {
                if (p < 0.5f)
                    return std::cos (twoPi * p);

                const float phi = minOf (0.5f + (p - 0.5f) * 0.5f / warpPoint, 1.0f);
                return std::cos (twoPi * phi);
            }
            case resSawWave:
            {
                const float c = std::cos (twoPi * fraction (resonanceRatio * p));
                return 1.0f - (0.5f - 0.5f * c) * 2.0f * (1.0f - p);
            }
            case resTriangleWave:
            {
                const float c = std::cos (twoPi * fraction (resonanceRatio * p));
                const float w = p < 0.5f ? 2.0f * p : 2.0f - 2.0f * p;
                return 2.0f * w * (0.5f * c + 0.5f) - 1.0f;
            }
            case resTrapezoidWave:
                return std::sin (twoPi * fraction (resonanceRatio * p)) * minOf (2.0f * (1.0f - p), 1.0f);
            case pwmWave:
                return p < 0.5f ? 1.0f : -1.0f;
            default:
                return 0.0f;
        }
    }

private:
    // Two straight pieces: slope 1/(2m) up to p = m, then the remaining half cycle over 1 - m.
    float warpedSawPhase (float p) const noexcept
    {
        return p + waveformMaths::minOf (afterRatio * (1.0f - p), beforeRatio * p);
    }
};

/**
    The value of a waveform (index 0..8) at a phase in [0, 1) for a DCW amount (clamped to 0..1).
    Any other index gives 0. Pure: safe on any thread.
*/
inline float shapeWaveform (int waveform, float phase, float dcw, float maxResonance) noexcept
{
    return WaveformShape::make (waveform, dcw, maxResonance).valueAt (phase);
}

/**
    The nine loudness gains (RMS of "saw" at full DCW over each waveform's RMS at full DCW), by
    waveform index. Computed once, on the first call; the oscillator's constructor and `prepare`
    make that call, so the audio thread only ever reads the finished table.
*/
const float* waveformNormalisationGains();

/**
    Two-sided polynomial band-limited step residual at phase t for a phase increment dt. It is the
    correction for a step of height 2 at phase 0 (from -1 to 1): -1 right at the step, 0 a whole
    sample away; halve it for a unit step. 0 when dt is not positive.
*/
inline float polyBlep (float t, float dt) noexcept
{
    if (dt <= 0.0f)
        return 0.0f;

    if (t < dt)
    {
        const float x = t / dt;
        return 2.0f * x - x * x - 1.0f;
    }

    if (t > 1.0f - dt)
    {
        const float x = (t - 1.0f) / dt;
        return x * x + 2.0f * x + 1.0f;
    }

    return 0.0f;
}
} // namespace vorrels
