#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace vorrels
{
/** One tempo-sync division: its label and the length of one LFO cycle in quarter notes. */
struct SyncDivision
{
    const char* label;
    float beats;
};

/** The tempo-sync divisions, from the longest to the shortest; constant, usable from any thread. */
inline constexpr std::array<SyncDivision, 10> syncDivisions { {
    { "1/1", 4.0f },
    { "1/2", 2.0f },
    { "1/3", 4.0f / 3.0f },
    { "1/4", 1.0f },
    { "1/6", 2.0f / 3.0f },
    { "1/8", 0.5f },
    { "1/12", 1.0f / 3.0f },
    { "1/16", 0.25f },
    { "1/24", 1.0f / 6.0f },
    { "1/32", 0.125f },
} };

/** The division a normalised rate-knob position selects: round(v·9), halves away from zero. */
int syncDivisionIndex (float normalised) noexcept;

/** Beats of the division a normalised rate-knob position selects. */
float syncDivisionBeats (float normalised) noexcept;

/**
    The voice's LFO: sine, triangle, square or sample-and-hold, at a free rate or synced to the tempo,
    with a phase offset. `next` runs once per device sample on the audio thread.
*/
class Lfo
{
public:
    static constexpr int sine = 0;
    static constexpr int triangle = 1;
    static constexpr int square = 2;
    static constexpr int sampleAndHold = 3;

    double sampleRate = 44100.0;
    float inverseSampleRate = 1.0f / 44100.0f;
    float phase = 0.0f;          // cycles, 0..1
    float phaseIncrement = 0.0f; // cycles per sample
    float rateHz = 1.0f;         // free rate, 0.001..200 Hz
    float bpm = 120.0f;
    float phaseOffset = 0.0f;    // cycles
    float heldValue = 0.0f;      // the sample-and-hold value
    int shape = sine;            // item index of "lfo1Shape"
    float syncBeats = 0.5f;      // cycle length in quarter notes when synced
    bool synced = false;
    uint64_t randomState = 0xC0FFEEu; // 48-bit linear congruential generator

    /** Sets the rate, restarts at phase 0 with held value 0 and the shape it was built with, and
        seeds the random generator. */
    void prepare (double newSampleRate, uint64_t seed) noexcept;

    /** Moves to phase x (wrapped into 0..1) and clears the held value, drawing a new one for "s&h". */
    void setPhase (float x) noexcept;

    /** Draws a new sample-and-hold value in -1..1. */
    void drawHeldValue() noexcept;

    /** Recomputes the increment from the free rate, or from tempo and division when synced. */
    void updateIncrement() noexcept;

    /** Stores the tempo (beats per minute) and recomputes the increment. */
    void setTempo (float newBpm) noexcept;

    /**
        Takes the LFO settings: the free rate in Hz (clamped to 0.001..200), the normalised rate-knob
        position that selects the sync division, the shape index (clamped to 0..3; switching to "s&h"
        draws a value at once), sync on or off, and the phase offset in degrees.
    */
    void update (float newRateHz, float normalisedDivision, int shapeIndex, bool isSynced, float phaseDegrees) noexcept;

    /** This sample's output in -1..1; then the phase advances. */
    float next() noexcept
    {
        const float out = currentValue();
        advance();
        return out;
    }

    /** Moves on by one sample, drawing the next held value where a cycle ends, as next() does. */
    void advance() noexcept
    {
        phase += phaseIncrement;

        if (phase >= 1.0f)
        {
            phase -= std::floor (phase);

            if (shape == sampleAndHold)
                drawHeldValue();
        }
    }

    /** The output at the present phase, in -1..1. */
    float currentValue() const noexcept
    {
        float p = phase + phaseOffset;
        p -= std::floor (p);

        float out;

        switch (shape)
        {
            case sine:          out = std::sin (6.2831855f * p); break;
            case triangle:      out = p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p; break;
            case square:        out = p < 0.5f ? 1.0f : -1.0f; break;
            case sampleAndHold: out = heldValue; break;
            default:            out = 0.0f; break;
        }

        return out;
    }
};
} // namespace vorrels
