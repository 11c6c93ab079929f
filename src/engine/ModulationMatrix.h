#pragma once

#include <array>

namespace vorrels
{
/** The voice's per-block copy of one modulation slot. */
struct ModSlot
{
    int source = 0;      // ModSource
    int destination = 0; // ModDestination
    float amount = 0.0f; // -1..1
    int curve = 0;       // 0 "lin", 1 "exp"
};

/** What the four slots add to each destination for one device sample, in the destination's unit. */
struct ModulationSums
{
    float cutoffSemitones = 0.0f;
    float driveDb = 0.0f;
    float ampFactor = 1.0f;
    float osc1Dcw = 0.0f;
    float osc2Dcw = 0.0f;
    float subLevelDb = 0.0f;
    float pitchSemitones = 0.0f;
    float osc1LevelDb = 0.0f;
    float osc2LevelDb = 0.0f;
    float detuneCents = 0.0f;
    float detuneHz = 0.0f;
    float osc2PhaseDegrees = 0.0f;
    float subDcw = 0.0f;
    float resonance = 0.0f;
    float filterEnvSemitones = 0.0f;
    float drift = 0.0f;
    float lfoRateHz = 0.0f;
    float lfoDepth = 0.0f;
    float outputDb = 0.0f;
    float noiseLevelDb = 0.0f;
    float osc1PulseWidth = 0.0f;
    float osc2PulseWidth = 0.0f;
};

constexpr int numModSources = 8;
using ModSourceValues = std::array<float, numModSources>;

/** Sums the active slots: sources indexed by ModSource (index 0 is "off" and reads 0). */
ModulationSums evaluateModulation (const std::array<ModSlot, 4>& slots, const ModSourceValues& sources) noexcept;
} // namespace vorrels
