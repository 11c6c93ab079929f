#include "engine/Waveforms.h"

#include <array>

namespace vorrels
{
namespace
{
constexpr int gainTablePoints = 4096;

// RMS over one cycle; the squares are summed in double so 4096 terms lose nothing.
template <typename Function>
float cycleRms (Function&& valueAtPhase)
{
    double sum = 0.0;

    for (int i = 0; i < gainTablePoints; ++i)
    {
        const float x = valueAtPhase ((float) i / (float) gainTablePoints);
        sum += (double) x * (double) x;
    }

    const auto mean = (float) (sum * (1.0 / gainTablePoints));
    return std::sqrt (mean);
}

std::array<float, numWaveforms> computeGains()
{
    // Reference: "saw" at full DCW (m = 0.01), written out with its two slopes.
    const float reference = cycleRms ([] (float p)
    {
        return std::cos (waveformMaths::twoPi * (p + waveformMaths::minOf (0.4949495f * (1.0f - p), 49.000004f * p)));
    });

    std::array<float, numWaveforms> gains {};

    for (int j = 0; j < numWaveforms; ++j)
    {
        const auto shape = WaveformShape::make (j, 1.0f, defaultMaxResonance);
        const float rms = cycleRms ([&shape] (float p) { return shape.valueAt (p); });
        gains[(size_t) j] = rms > 1.0e-6f ? reference / rms : 1.0f;
    }

    return gains;
}
} // namespace

const float* waveformNormalisationGains()
{
    // Function-local static: initialised once under the runtime's guard, read-only afterwards.
    static const std::array<float, numWaveforms> gains = computeGains();
    return gains.data();
}
} // namespace vorrels
