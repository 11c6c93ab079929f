/*
 * Tests Lfo and the tempo-sync division helpers. An Lfo is prepared with a sample rate and a
 * random seed. update takes the free rate, the sync knob position, the shape, the sync flag and a
 * phase offset in degrees. next returns the value at the current phase and then advances it,
 * setPhase restarts a cycle, and setTempo recomputes a synced rate. The tests read public fields
 * such as phaseIncrement, rateHz and heldValue directly. Every LFO starts from one fixed seed, so
 * sample-and-hold draws can be compared exactly.
 */
#include "engine/Lfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using vorrels::Lfo;

namespace
{
constexpr uint64_t preparedSeed = 0x010F010Fu;

// The first draws of the 48-bit generator from 0x010F010F, computed independently.
const float heldFromPreparedSeed[] = { -0.97659564f, -0.9254595f, -0.5723059f, -0.52770245f };

// The normalised rate-knob position of division i.
float divisionPosition (int i)
{
    // Ten divisions span the knob, so division i sits exactly at i/9, for example 3 at 0.333.
    return static_cast<float> (i) / 9.0f;
}

Lfo preparedLfo (double rate)
{
    Lfo lfo;
    lfo.prepare (rate, preparedSeed);
    return lfo;
}

// The first next() only seeds the comparison, so samples calls yield samples - 1 transitions from
// below zero to zero or above.
int risingZeroCrossings (Lfo& lfo, int samples)
{
    int count = 0;
    float last = lfo.next();

    for (int n = 1; n < samples; ++n)
    {
        const float v = lfo.next();
        if (last < 0.0f && v >= 0.0f)
            ++count;
        last = v;
    }

    return count;
}
} // namespace

TEST (SyncDivisions, TableHoldsTheTenDivisionsInOrder)
{
    const char* labels[] = { "1/1", "1/2", "1/3", "1/4", "1/6", "1/8", "1/12", "1/16", "1/24", "1/32" };
    const float beats[] = { 4.0f, 2.0f, 4.0f / 3.0f, 1.0f, 2.0f / 3.0f, 0.5f, 1.0f / 3.0f, 0.25f, 1.0f / 6.0f, 0.125f };

    ASSERT_EQ (vorrels::syncDivisions.size(), 10u);
    for (size_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ (std::string (vorrels::syncDivisions[i].label), labels[i]);
        EXPECT_FLOAT_EQ (vorrels::syncDivisions[i].beats, beats[i]);
    }
}

TEST (SyncDivisions, NormalisedPositionRoundsToTheNearestDivision)
{
    const struct
    {
        float normalised, beats;
    } cases[] = {
        { 0.0f, 4.0f },
        { 0.05f, 4.0f },
        { 0.45f, 2.0f / 3.0f },
        { 0.5f, 0.5f }, // 4.5 rounds half away from zero: index 5
        { 0.6f, 0.5f },
        { 1.0f, 0.125f },
        { -1.0f, 4.0f },
        { 2.0f, 0.125f },
        { std::numeric_limits<float>::quiet_NaN(), 4.0f },
    };

    // The position is scaled by 9 and rounded. 0.45 gives 4.05, index 4, 2/3 beat; 0.6 gives 5.4,
    // index 5. -1 and 2 clamp to the ends, and NaN falls to index 0.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (vorrels::syncDivisionBeats (c.normalised), c.beats) << c.normalised;

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (vorrels::syncDivisionIndex (divisionPosition (i)), i);
}

TEST (Lfo, SyncedRateFollowsTempoAndDivision)
{
    const struct
    {
        int division;
        float bpm, hz;
    } cases[] = {
        { 3, 120.0f, 2.0f },  // "1/4"
        { 0, 120.0f, 0.5f },  // "1/1"
        { 9, 90.0f, 12.0f },  // "1/32"
        { 2, 120.0f, 1.5f },  // "1/3"
    };

    for (const auto& c : cases)
    {
        auto lfo = preparedLfo (44100.0);
        lfo.setTempo (c.bpm);
        // The free rate of 5 Hz is ignored while synced.
        lfo.update (5.0f, divisionPosition (c.division), Lfo::sine, true, 0.0f);
        // phaseIncrement is cycles per sample, so times the rate it gives Hz, which is bpm / 60 /
        // beats. For example 120 / 60 / 1 = 2 Hz, 90 / 60 / 0.125 = 12 Hz, and 120 / 60 / (4/3) =
        // 1.5 Hz.
        EXPECT_NEAR (lfo.phaseIncrement * 44100.0f, c.hz, c.hz * 1.0e-5f) << "division " << c.division;

        // Ten seconds and half a cycle: the sine starts rising at zero, so every later cycle start
        // up to ten seconds is a rising crossing.
        const auto samples = static_cast<int> (44100.0f * (10.0f + 0.5f / c.hz));
        // At 2 Hz this runs 44100 × 10.25 = 452025 samples and expects 20 crossings.
        EXPECT_EQ (risingZeroCrossings (lfo, samples), static_cast<int> (c.hz * 10.0f)) << "division " << c.division;
    }
}

TEST (Lfo, TempoChangeRecomputesASyncedRate)
{
    auto lfo = preparedLfo (48000.0);
    lfo.update (5.0f, divisionPosition (3), Lfo::sine, true, 0.0f);
    // At 60 bpm a quarter is one beat a second, so 1 Hz.
    lfo.setTempo (60.0f);
    EXPECT_NEAR (lfo.phaseIncrement * 48000.0f, 1.0f, 1.0e-5f);

    // Free running ignores the tempo.
    lfo.update (5.0f, divisionPosition (3), Lfo::sine, false, 0.0f);
    lfo.setTempo (180.0f);
    EXPECT_NEAR (lfo.phaseIncrement * 48000.0f, 5.0f, 5.0e-5f);
}

TEST (Lfo, FreeRateAndSyncLengthAreClamped)
{
    auto lfo = preparedLfo (44100.0);

    // Free rates clamp to 0.001..200 Hz, as the two checks show.
    lfo.update (1000.0f, 0.0f, Lfo::sine, false, 0.0f);
    EXPECT_EQ (lfo.rateHz, 200.0f);

    lfo.update (0.0f, 0.0f, Lfo::sine, false, 0.0f);
    EXPECT_EQ (lfo.rateHz, 0.001f);

    // A zero sync length stands the LFO still instead of dividing by zero.
    lfo.synced = true;
    lfo.syncBeats = 0.0f;
    lfo.updateIncrement();
    EXPECT_EQ (lfo.phaseIncrement, 0.0f);
}

TEST (Lfo, ShapesAtKnownPhases)
{
    const struct
    {
        int shape;
        float phase, value;
    } cases[] = {
        { Lfo::sine, 0.25f, 1.0f },    { Lfo::sine, 0.75f, -1.0f },   { Lfo::triangle, 0.0f, -1.0f },
        { Lfo::triangle, 0.25f, 0.0f }, { Lfo::triangle, 0.5f, 1.0f }, { Lfo::triangle, 0.75f, 0.0f },
        { Lfo::square, 0.25f, 1.0f },  { Lfo::square, 0.5f, -1.0f },  { Lfo::square, 0.75f, -1.0f },
        { 9, 0.3f, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto lfo = preparedLfo (44100.0);
        lfo.update (1.0f, 0.0f, c.shape, false, 0.0f);
        // Set directly after update so the out-of-range shape 9 is really used; it yields 0.
        lfo.shape = c.shape; // also the out-of-range one
        lfo.setPhase (c.phase);
        // next returns the value at the set phase before advancing: the sine gives 1 at 0.25, the
        // triangle runs -1 → 1 → 0 over the cycle, and the square is +1 for the first half.
        EXPECT_NEAR (lfo.next(), c.value, 1.0e-6f) << "shape " << c.shape << " phase " << c.phase;
    }
}

TEST (Lfo, PhaseOffsetOfNinetyDegreesStartsASineAtItsMaximum)
{
    auto lfo = preparedLfo (44100.0);
    lfo.update (3.0f, 0.0f, Lfo::sine, false, 90.0f);
    // 90 / 360 = 0.25 of a cycle.
    EXPECT_NEAR (lfo.phaseOffset, 0.25f, 1.0e-7f);

    for (int n = 0; n < 1000; ++n)
        lfo.next();

    lfo.setPhase (0.0f);
    // setPhase keeps the offset, so phase 0 reads the sine at 0.25, its maximum.
    EXPECT_NEAR (lfo.next(), 1.0f, 1.0e-6f);

    // A negative offset wraps as well.
    lfo.update (3.0f, 0.0f, Lfo::sine, false, -90.0f);
    lfo.setPhase (0.0f);
    EXPECT_NEAR (lfo.next(), -1.0f, 1.0e-6f);
}

TEST (Lfo, SetPhaseWrapsIntoOneCycle)
{
    auto lfo = preparedLfo (44100.0);
    // Only the fractional cycle is kept: 1.25 → 0.25 and -0.25 → 0.75.
    lfo.setPhase (1.25f);
    EXPECT_FLOAT_EQ (lfo.phase, 0.25f);
    lfo.setPhase (-0.25f);
    EXPECT_FLOAT_EQ (lfo.phase, 0.75f);
}

TEST (Lfo, SampleAndHoldHoldsOneValuePerCycle)
{
    // 32 Hz at 128 Hz: exactly four samples per cycle.
    auto lfo = preparedLfo (128.0);
    lfo.update (32.0f, 0.0f, Lfo::sine, false, 0.0f);
    // Before sample and hold is chosen, nothing has been drawn.
    EXPECT_EQ (lfo.heldValue, 0.0f);

    // Switching the shape to "s&h" draws at once; staying on it draws nothing more.
    lfo.update (32.0f, 0.0f, Lfo::sampleAndHold, false, 0.0f);
    EXPECT_FLOAT_EQ (lfo.heldValue, heldFromPreparedSeed[0]);
    lfo.update (32.0f, 0.0f, Lfo::sampleAndHold, false, 0.0f);
    EXPECT_FLOAT_EQ (lfo.heldValue, heldFromPreparedSeed[0]);

    // Each four-sample cycle returns one held value. Draw 0 came from the shape switch and draws 1
    // to 3 come at the next three cycle wraps.
    for (const float expected : heldFromPreparedSeed)
        for (int n = 0; n < 4; ++n)
            EXPECT_FLOAT_EQ (lfo.next(), expected) << "sample " << n;
}

TEST (Lfo, PhaseResetDrawsAFreshHeldValueOnlyForSampleAndHold)
{
    auto lfo = preparedLfo (44100.0);
    lfo.update (1.0f, 0.0f, Lfo::triangle, false, 0.0f);
    lfo.heldValue = 0.5f;
    lfo.setPhase (0.0f);
    // For other shapes a reset zeroes the held value and leaves the generator untouched.
    EXPECT_EQ (lfo.heldValue, 0.0f);
    EXPECT_EQ (lfo.randomState, preparedSeed);

    lfo.update (1.0f, 0.0f, Lfo::sampleAndHold, false, 0.0f);
    lfo.setPhase (0.0f);
    // The shape switch already used draw 0, so the reset takes draw 1.
    EXPECT_FLOAT_EQ (lfo.heldValue, heldFromPreparedSeed[1]);
}

TEST (Lfo, HeldValuesStayWithinUnity)
{
    auto lfo = preparedLfo (44100.0);
    for (int n = 0; n < 100000; ++n)
    {
        lfo.drawHeldValue();
        // Draws lie in [-1, 1).
        ASSERT_GE (lfo.heldValue, -1.0f);
        ASSERT_LT (lfo.heldValue, 1.0f);
    }
}

TEST (Lfo, WithoutASampleRateItStandsStill)
{
    auto lfo = preparedLfo (0.0);
    lfo.update (10.0f, 0.0f, Lfo::triangle, false, 0.0f);
    // A rate of 0 gives a zero inverse and increment instead of a division by zero, so the output
    // stays constant.
    EXPECT_EQ (lfo.inverseSampleRate, 0.0f);
    EXPECT_EQ (lfo.phaseIncrement, 0.0f);

    const float first = lfo.next();
    for (int n = 0; n < 100; ++n)
        EXPECT_EQ (lfo.next(), first);
}
