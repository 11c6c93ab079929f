#include "engine/Lfo.h"

#include <algorithm>

namespace vorrels
{
int syncDivisionIndex (float normalised) noexcept
{
    // Written so that NaN lands on the first division rather than in an undefined cast.
    const float v = normalised > 0.0f ? (normalised < 1.0f ? normalised : 1.0f) : 0.0f;
    const auto last = static_cast<int> (syncDivisions.size()) - 1;
    return std::clamp (static_cast<int> (std::round (v * static_cast<float> (last))), 0, last);
}

float syncDivisionBeats (float normalised) noexcept
{
    return syncDivisions[static_cast<size_t> (syncDivisionIndex (normalised))].beats;
}

void Lfo::prepare (double newSampleRate, uint64_t seed) noexcept
{
    sampleRate = newSampleRate;
    inverseSampleRate = newSampleRate > 0.0 ? static_cast<float> (1.0 / newSampleRate) : 0.0f;
    phase = 0.0f;
    heldValue = 0.0f;
    randomState = seed;

    // Back to the shape it was built with, so the next update draws exactly as after construction
    // (switching to "s&h" draws a value): a second prepare then replays the same random values.
    shape = sine;
    updateIncrement();
}

void Lfo::setPhase (float x) noexcept
{
    phase = x - std::floor (x);
    heldValue = 0.0f;

    if (shape == sampleAndHold)
        drawHeldValue();
}

void Lfo::drawHeldValue() noexcept
{
    constexpr uint64_t mask48 = (uint64_t { 1 } << 48) - 1;
    randomState = (randomState * 0x5DEECE66Du + 11u) & mask48;

    const auto bits = static_cast<uint32_t> (randomState >> 16);
    const float u = static_cast<float> (bits) * 2.3283064e-10f; // 2^-32

    // The cast to float can round up to exactly 1; keep the value below the top.
    heldValue = 2.0f * std::min (u, 0.99999988f) - 1.0f;
}

void Lfo::updateIncrement() noexcept
{
    float hz = rateHz;

    if (synced)
        hz = syncBeats > 0.0f ? bpm / 60.0f * (1.0f / syncBeats) : 0.0f;

    phaseIncrement = hz * inverseSampleRate;
}

void Lfo::setTempo (float newBpm) noexcept
{
    bpm = newBpm;
    updateIncrement();
}

void Lfo::update (float newRateHz, float normalisedDivision, int shapeIndex, bool isSynced, float phaseDegrees) noexcept
{
    rateHz = std::clamp (newRateHz, 0.001f, 200.0f);
    syncBeats = std::clamp (syncDivisionBeats (normalisedDivision), 0.03125f, 16.0f);

    const int newShape = std::clamp (shapeIndex, 0, sampleAndHold);

    if (newShape != shape && newShape == sampleAndHold)
        drawHeldValue();

    shape = newShape;
    synced = isSynced;

    // The increment depends only on the final rate, division, sync flag and tempo: once is enough.
    updateIncrement();

    phaseOffset = phaseDegrees * 0.017453292f * 0.15915494f; // degrees to radians to cycles
}
} // namespace vorrels
