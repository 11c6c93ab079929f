#include "engine/DriveMakeup.h"

#include "engine/Saturator.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorrels
{
namespace
{
constexpr float stepDb = 0.25f;
constexpr int steps = 97;             // 0..24 dB
constexpr int pointsPerCycle = 2048;  // fine enough that the fold's anti-aliasing barely averages
constexpr int numModes = 3;
constexpr float firstDriveDb = 0.01f; // the voice bypasses auto makeup at or below this drive

using Table = std::array<std::array<float, steps>, numModes>;

/** RMS of one cycle of a full-scale sine through a fresh saturator, after one cycle to settle. */
float shapedSineRms (int mode, float driveDb)
{
    Saturator saturator;
    saturator.setModeNow (mode);
    saturator.drive = std::pow (10.0f, driveDb / 20.0f);

    double sum = 0.0;
    for (int i = 0; i < 2 * pointsPerCycle; ++i)
    {
        const float x = std::sin (6.2831855f * (float) (i % pointsPerCycle) / (float) pointsPerCycle);
        const float y = saturator.process (x);
        if (i >= pointsPerCycle)
            sum += (double) y * y;
    }
    return (float) std::sqrt (sum / pointsPerCycle);
}

const Table& makeupTable()
{
    static const Table table = [] {
        Table t {};
        const float sineRms = 0.70710678f;
        for (int mode = 0; mode < numModes; ++mode)
            for (int i = 0; i < steps; ++i)
            {
                // The first entry is the curve just past bypass, where each curve's own step lies.
                const float rms = shapedSineRms (mode, std::max ((float) i * stepDb, firstDriveDb));
                t[(size_t) mode][(size_t) i] = rms > 1.0e-6f ? sineRms / rms : 1.0f;
            }
        return t;
    }();
    return table;
}
} // namespace

float autoMakeupGain (int mode, float driveDb) noexcept
{
    if (mode < 0 || mode >= numModes)
        return 1.0f;

    const auto& gains = makeupTable()[(size_t) mode];
    const float position = std::clamp (driveDb, 0.0f, stepDb * (float) (steps - 1)) / stepDb;
    const int below = std::min ((int) position, steps - 2);
    const float fraction = position - (float) below;
    return gains[(size_t) below] + (gains[(size_t) below + 1] - gains[(size_t) below]) * fraction;
}
} // namespace vorrels
