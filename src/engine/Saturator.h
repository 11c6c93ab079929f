#pragma once

#include "engine/FastMath.h"
#include "engine/HotInline.h"

#include <algorithm>
#include <cmath>

namespace vorrels
{
/**
    The drive stage: "soft" (tanh), "diode" (asymmetric diode clipper) or "fold" (sine wavefolder),
    with an equal-power crossfade when the mode changes.

    The voice writes `drive` every device sample and changes the mode between blocks; `process`
    runs once per oversampled sample on the audio thread. A plain value type: the voice swaps whole
    saturators when it exchanges its two chains.
*/
class Saturator
{
public:
    static constexpr int soft = 0;
    static constexpr int diode = 1;
    static constexpr int fold = 2;

    int mode = soft;         // item index of "driveMode"
    int previousMode = soft; // the mode being faded out
    float drive = 1.0f;      // linear gain; at or below bypassDrive the stage passes its input
    float lastInput = 0.0f;  // previous input sample, for the fold's anti-aliasing
    int fadeLength = 1;      // mode crossfade length in oversampled samples
    int fadeRemaining = 0;

    /** Drive at or below this passes the input unchanged in every mode. */
    static constexpr float bypassDrive = 1.000001f;

    /** Sets the crossfade length (oversampled samples) and clears the memory and any fade. */
    void prepare (int newFadeLength) noexcept
    {
        fadeLength = newFadeLength;
        reset();
    }

    /** True when both would give the same samples from here on. */
    bool hasSameStateAs (const Saturator& o) const noexcept
    {
        return mode == o.mode && previousMode == o.previousMode && drive == o.drive && lastInput == o.lastInput
               && fadeLength == o.fadeLength && fadeRemaining == o.fadeRemaining;
    }

    /** Clears the input memory and cancels a fade in progress. */
    void reset() noexcept
    {
        lastInput = 0.0f;
        previousMode = mode;
        fadeRemaining = 0;
    }

    /** Switches to newMode over fadeLength samples; does nothing when the mode is already newMode. */
    void changeMode (int newMode) noexcept
    {
        if (newMode == mode)
            return;

        previousMode = mode;
        fadeRemaining = fadeLength;
        mode = newMode;
    }

    /** Switches to newMode at once, cancelling any fade. */
    void setModeNow (int newMode) noexcept
    {
        mode = newMode;
        previousMode = newMode;
        fadeRemaining = 0;
    }

    /** The "soft" curve at a drive k above bypassDrive. */
    VORRELS_HOT_INLINE static float softShape (float k, float x) noexcept { return fastMath::tanh (k * x) / k; }

    /** The transfer curve of one mode at the present drive, reading (not writing) lastInput. */
    float shape (int shapeMode, float x) const noexcept
    {
        const float k = drive;

        if (k <= bypassDrive)
            return x;

        switch (shapeMode)
        {
            case soft:
                return softShape (k, x);

            case diode:
            {
                // Two Newton steps of a diode pair with unequal saturation currents (1 : 0.7) and a
                // 26 mV thermal voltage. Deliberately not iterated to convergence: the drive display
                // draws this exact curve.
                const float v = k * x * 0.5f;
                float y = v;

                for (int step = 0; step < 2; ++step)
                {
                    const float e = std::exp (std::clamp (y * 38.461536f, -30.0f, 30.0f));
                    const float d = 0.7f / e;
                    y -= ((e - d) * 0.1f + (y - v)) / ((d + e) * 3.8461537f + 1.0f);
                }

                return 2.0f / std::max (k, 1.0f) * y * 0.9f;
            }

            case fold:
            {
                // First-order antiderivative anti-aliasing of sin(g·x), across the previous input:
                // (cos b − cos a)/(a − b), written as sin(m)·sin(h)/h with m and h the mid-point and
                // half-step. The plain quotient subtracts two nearly equal cosines and carries their
                // rounding to about −65 dB of the signal; this form stays below −100 dB.
                const float g = (k - 1.0f) * 6.0f + 1.0f;
                const float a = g * x;
                const float b = g * lastInput;
                const float m = 0.5f * (a + b);
                const float h = 0.5f * (a - b);

                // sin(h)/h is 1 to within h²/6.
                if (std::abs (h) < 1.0e-4f)
                    return std::sin (m) * 0.7f;

                return std::sin (m) * (std::sin (h) / h) * 0.7f;
            }

            default:
                return x;
        }
    }

    /** One sample through the present mode, crossfading from the previous one during a fade. */
    VORRELS_HOT_INLINE float process (float x) noexcept
    {
        float y;

        if (fadeRemaining <= 0)
        {
            // The common case without the call and the switch.
            y = mode == soft && drive > bypassDrive ? softShape (drive, x) : shape (mode, x);
        }
        else if (fadeLength <= 0)
        {
            // A zero-length fade switches at once (the weights below would divide by zero).
            fadeRemaining = 0;
            y = shape (mode, x);
        }
        else
        {
            const auto remaining = static_cast<float> (fadeRemaining);
            const float incoming = shape (mode, x);
            const float outgoing = shape (previousMode, x);
            const float theta = (1.0f - remaining / static_cast<float> (fadeLength)) * 1.5707964f;
            y = std::cos (theta) * outgoing + std::sin (theta) * incoming;
            --fadeRemaining;
        }

        lastInput = x;
        return y;
    }
};
} // namespace vorrels
