#pragma once

#include <algorithm>
#include <cmath>

namespace vorrels
{
/**
    First-order DC removal: y = (x + y[n-1] - x[n-1])·coefficient, one sample per `process` call on
    the audio thread.
*/
class DcBlocker
{
public:
    double sampleRate = 44100.0;
    float cutoff = 10.0f; // Hz, within 0..0.45·sampleRate
    float coefficient = 0.995f;
    float lastInput = 0.0f;
    float lastOutput = 0.0f;

    /** Sets the rate and cutoff and clears the memories. */
    void prepare (double newSampleRate, float cutoffHz) noexcept
    {
        sampleRate = newSampleRate;
        setCutoff (cutoffHz);
        reset();
    }

    /** True when both would give the same samples from here on. */
    bool hasSameStateAs (const DcBlocker& o) const noexcept
    {
        return sampleRate == o.sampleRate && cutoff == o.cutoff && coefficient == o.coefficient
               && lastInput == o.lastInput && lastOutput == o.lastOutput;
    }

    void reset() noexcept
    {
        lastInput = 0.0f;
        lastOutput = 0.0f;
    }

    /** A rate of 0 or less gives coefficient 0: the blocker then outputs silence. */
    void setCutoff (float hz) noexcept
    {
        const float limit = sampleRate > 0.0 ? static_cast<float> (sampleRate * 0.45) : 20000.0f;
        cutoff = std::clamp (hz, 0.0f, limit);
        coefficient = sampleRate > 0.0 ? std::exp (-6.2831855f * cutoff / static_cast<float> (sampleRate)) : 0.0f;
    }

    float process (float x) noexcept
    {
        float y = (x + lastOutput - lastInput) * coefficient;

        // The memory decays forever on silence: snap it to zero before it turns denormal.
        if (std::abs (y) < 1.0e-20f)
            y = 0.0f;

        lastInput = x;
        lastOutput = y;
        return y;
    }
};
} // namespace vorrels
