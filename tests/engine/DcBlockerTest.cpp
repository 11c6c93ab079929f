/*
 * Tests for DcBlocker: setCutoff clamps the cutoff and derives the coefficient
 * exp(-2π·cutoff/rate), process strips a constant offset while passing the audio band, a rate of
 * zero or below gives silence, and loud input followed by silence never yields infinities or
 * subnormals. The first test sets sampleRate directly before setCutoff; the others go through
 * prepare.
 */
#include "engine/DcBlocker.h"

#include "engine/SignalProbes.h"

#include <gtest/gtest.h>

#include <cmath>

using vorrels::DcBlocker;
using vorrels::test::isSubnormal;

TEST (DcBlocker, CutoffIsClampedAndSetsTheCoefficient)
{
    // Cutoffs clamp to 0 below, and above to 0.45 of the rate (0.45 × 44100 = 19845 Hz) or to 20
    // kHz without a rate; a 0 Hz cutoff gives coefficient 1, and no rate gives 0.
    const struct
    {
        double rate;
        float hz, cutoff, coefficient;
    } cases[] = {
        { 44100.0, 10.0f, 10.0f, std::exp (-6.2831855f * 10.0f / 44100.0f) },
        { 88200.0, 15.0f, 15.0f, std::exp (-6.2831855f * 15.0f / 88200.0f) },
        { 44100.0, -5.0f, 0.0f, 1.0f },
        { 44100.0, 1.0e6f, 19845.0f, std::exp (-6.2831855f * 19845.0f / 44100.0f) },
        { 0.0, 15.0f, 15.0f, 0.0f },        // no rate: the blocker outputs silence
        { -1.0, 30000.0f, 20000.0f, 0.0f }, // limit 20 kHz without a rate
    };

    for (const auto& c : cases)
    {
        DcBlocker blocker;
        blocker.sampleRate = c.rate;
        blocker.setCutoff (c.hz);
        EXPECT_FLOAT_EQ (blocker.cutoff, c.cutoff) << c.rate << " Hz rate, " << c.hz << " Hz";
        EXPECT_FLOAT_EQ (blocker.coefficient, c.coefficient) << c.rate << " Hz rate, " << c.hz << " Hz";
    }
}

TEST (DcBlocker, RemovesDcAndPassesTheAudioBand)
{
    DcBlocker blocker;
    blocker.prepare (44100.0, 10.0f);

    // A step decays with the 10 Hz time constant: below 0.2 % after 100 ms.
    float y = 1.0f;
    for (int n = 0; n < 4410; ++n)
        y = blocker.process (1.0f);
    // The step response decays as exp(-2π·10·0.1) ≈ 0.00187 after 4410 samples, just under the
    // bound.
    EXPECT_LT (std::abs (y), 2.0e-3f);

    blocker.reset();
    const double gain = vorrels::test::sineGain ([&] (float x) { return blocker.process (x); }, 441.0, 44100.0, 200, 100);
    EXPECT_NEAR (gain, 1.0, 3.0e-3);

    // Well below the cutoff the blocker cuts.
    blocker.reset();
    const double lowGain = vorrels::test::sineGain ([&] (float x) { return blocker.process (x); }, 1.0, 44100.0, 3, 2);
    EXPECT_LT (lowGain, 0.2);
}

TEST (DcBlocker, WithoutARateItIsSilent)
{
    DcBlocker blocker;
    blocker.prepare (0.0, 10.0f);

    for (const float x : { 1.0f, -3.0f, 1.0e6f })
        EXPECT_EQ (blocker.process (x), 0.0f);
}

TEST (DcBlocker, StaysFiniteAndNeverDenormal)
{
    DcBlocker blocker;
    blocker.prepare (88200.0, 15.0f);

    for (int n = 0; n < 10000; ++n)
        ASSERT_TRUE (std::isfinite (blocker.process (n % 2 == 0 ? 1.0e6f : -1.0e6f)));

    // Silence after a loud signal: the memory decays to zero without passing through denormals.
    for (int n = 0; n < 2000000; ++n)
    {
        const float y = blocker.process (0.0f);
        ASSERT_FALSE (isSubnormal (y)) << "sample " << n;
    }

    // Exactly zero, not merely tiny: the memory reaches zero rather than lingering.
    EXPECT_EQ (blocker.lastOutput, 0.0f);
}
