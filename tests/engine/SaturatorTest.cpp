/*
 * Tests the saturator's shaping curves, its bypass at low drive, the fold mode's anti-aliased
 * output, and its cross-fade between modes. Each test builds a saturator through withDrive, then
 * calls process one sample at a time. process records each input in lastInput, and the fold output
 * depends on that field, so fold checks seed or prime it first. Fade tests call prepare first,
 * because its argument becomes the fadeRemaining that changeMode starts. They then weigh shape,
 * taken for the old and new modes, against each faded output.
 */
#include "engine/Saturator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using vorrels::Saturator;

namespace
{
constexpr float drive24dB = 15.848932f; // 10^(24/20)

// Applies the mode through setModeNow, so the returned saturator has no fade pending; mode
// defaults to soft.
Saturator withDrive (float drive, int mode = Saturator::soft)
{
    Saturator s;
    s.drive = drive;
    s.setModeNow (mode);
    return s;
}

// Expected values computed independently in double precision from the curve definitions.
struct ShapeCase
{
    int mode;
    float drive, lastInput, input, expected;
};

// Each row seeds lastInput and then makes a single process call. Only the fold rows use a nonzero
// lastInput, since the fold output also depends on the previous input.
const ShapeCase shapeCases[] = {
    { Saturator::soft, drive24dB, 0.0f, 10.0f, 0.06309573f }, // a large input approaches 1/15.85
    { Saturator::soft, drive24dB, 0.0f, 0.05f, 0.04163011f },
    { Saturator::soft, 2.0f, 0.0f, -0.3f, -0.26852478f },
    { Saturator::diode, 2.0f, 0.0f, 0.5f, 0.40320000f },
    { Saturator::diode, 2.0f, 0.0f, -0.5f, -0.40320000f },
    { Saturator::diode, 2.0f, 0.0f, 0.02f, -0.0011461168f }, // asymmetric around zero
    { Saturator::diode, 2.0f, 0.0f, -0.02f, -0.0060328836f },
    { Saturator::diode, 4.0f, 0.0f, 0.1f, 0.066608959f },
    { Saturator::diode, 4.0f, 0.0f, -0.1f, -0.066612813f },
    { Saturator::diode, drive24dB, 0.0f, 1.0f, 0.89409424f }, // two Newton steps, not converged
    { Saturator::fold, 2.0f, 0.3f, 0.3f, 0.60424656f },       // equal inputs: sin(a)·0.7
    { Saturator::fold, 2.0f, 0.0f, 0.3f, 0.50161537f },
    { Saturator::fold, drive24dB, 0.4f, 0.5f, -0.044729754f },
    { 7, drive24dB, 0.0f, 0.5f, 0.5f }, // unknown mode passes
};
} // namespace

TEST (Saturator, ShapesMatchTheirCurves)
{
    for (const auto& c : shapeCases)
    {
        auto s = withDrive (c.drive, c.mode);
        s.lastInput = c.lastInput;
        const float y = s.process (c.input);
        // The tolerance is part absolute and part relative, so small outputs such as the diode's
        // near-zero values are held as tightly as large ones.
        EXPECT_NEAR (y, c.expected, 2.0e-6f + 2.0e-6f * std::abs (c.expected))
            << "mode " << c.mode << " drive " << c.drive << " input " << c.input;
        // Every mode, including the unknown one, must record the input, not the output, for the
        // next call.
        EXPECT_EQ (s.lastInput, c.input);
    }
}

TEST (Saturator, DriveOfOneBypassesEveryMode)
{
    for (const int mode : { Saturator::soft, Saturator::diode, Saturator::fold })
    {
        // Drives of 0.5 and 1.0 must both pass the input through unchanged, so any drive up to 1
        // acts as a bypass here.
        for (const float drive : { 0.5f, 1.0f, Saturator::bypassDrive })
        {
            auto s = withDrive (drive, mode);
            // A nonzero lastInput shows that the fold's memory plays no part once the stage is
            // bypassed.
            s.lastInput = 0.25f;

            for (const float x : { -3.0f, -0.7f, 0.0f, 0.123f, 5.0f })
                EXPECT_EQ (s.process (x), x) << "mode " << mode << " drive " << drive;
        }
    }
}

TEST (Saturator, FoldUsesTheFirstDifferenceOfItsAntiderivative)
{
    // Over a slow ramp the anti-aliased fold stays close to the folded midpoint of each step.
    auto s = withDrive (3.0f, Saturator::fold);
    // Gain applied before folding: for drive 3 it is (3 − 1)·6 + 1 = 13, the same form
    // FoldStaysAccurateWhereConsecutiveInputsAreClose uses.
    const float g = (3.0f - 1.0f) * 6.0f + 1.0f;
    float previous = 0.0f;

    // Each step is 0.0025, so g times the step is 0.0325. Over so small a step the difference
    // quotient of the cosine stays within 2e-3 of the sine at the step's midpoint.
    for (int n = 1; n < 400; ++n)
    {
        const float x = static_cast<float> (n) * 0.0025f;
        const float y = s.process (x);
        EXPECT_NEAR (y, std::sin (g * 0.5f * (x + previous)) * 0.7f, 2.0e-3f) << "at " << x;
        previous = x;
    }
}

TEST (Saturator, ModeChangeFadesWithEqualPowerWeights)
{
    auto s = withDrive (4.0f, Saturator::soft);
    s.prepare (4);
    s.process (0.6f); // the fold's memory now holds the same input as below
    s.changeMode (Saturator::fold);
    // prepare(4) set the fade length, and changeMode starts the fade at that full length while
    // remembering soft as the mode to fade from.
    ASSERT_EQ (s.fadeRemaining, 4);
    ASSERT_EQ (s.previousMode, Saturator::soft);

    const float x = 0.6f;
    const float oldOut = s.shape (Saturator::soft, x);
    const float newOut = s.shape (Saturator::fold, x);
    // Guards the test: if the two shapes gave nearly equal outputs at 0.6, wrong fade weights
    // would go unnoticed.
    ASSERT_GT (std::abs (oldOut - newOut), 0.1f);

    // θ = (1 - F/L)·π/2 for F = 4, 3, 2, 1: the first faded sample is all old mode.
    const double pi = 3.141592653589793;
    for (int step = 0; step < 4; ++step)
    {
        // For step 1 the weights are cos(π/8) ≈ 0.924 on the old shape and sin(π/8) ≈ 0.383 on the
        // new one. Their squares sum to 1 at every step.
        const double theta = step * pi / 8.0;
        const double expected = std::cos (theta) * oldOut + std::sin (theta) * newOut;
        EXPECT_NEAR (s.process (x), expected, 1.0e-6) << "faded sample " << step;
    }

    // The fade has run out: all new mode from here on.
    EXPECT_EQ (s.fadeRemaining, 0);
    // Exact equality: once fadeRemaining reaches 0, no weighting is applied at all.
    EXPECT_EQ (s.process (x), newOut);
}

TEST (Saturator, ModeSettersFadeOnlyOnAChange)
{
    auto s = withDrive (2.0f, Saturator::diode);
    s.prepare (10);

    // Changing to the mode already set starts no fade.
    s.changeMode (Saturator::diode);
    EXPECT_EQ (s.fadeRemaining, 0);

    s.changeMode (Saturator::fold);
    EXPECT_EQ (s.fadeRemaining, 10);

    // setModeNow cancels a pending fade and also moves previousMode, so nothing of diode or fold
    // is left to blend in.
    s.setModeNow (Saturator::soft);
    EXPECT_EQ (s.fadeRemaining, 0);
    EXPECT_EQ (s.previousMode, Saturator::soft);
    EXPECT_EQ (s.process (0.5f), s.shape (Saturator::soft, 0.5f));
}

// Forces a pending fade with fadeLength 0, a state in which the weight's F/L would divide by zero.
// process must then give the new mode's output directly and clear the countdown.
TEST (Saturator, ZeroLengthFadeSwitchesAtOnce)
{
    auto s = withDrive (drive24dB, Saturator::soft);
    s.fadeLength = 0;
    s.previousMode = Saturator::soft;
    s.mode = Saturator::diode;
    s.fadeRemaining = 5;

    const float y = s.process (0.4f);
    EXPECT_TRUE (std::isfinite (y));
    EXPECT_EQ (y, s.shape (Saturator::diode, 0.4f));
    EXPECT_EQ (s.fadeRemaining, 0);
}

TEST (Saturator, StaysFiniteForHugeInputsInEveryMode)
{
    // A fixed seed makes every failing input reproducible.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> huge (-1.0e6f, 1.0e6f);

    for (const int mode : { Saturator::soft, Saturator::diode, Saturator::fold })
    {
        for (const float drive : { 1.5f, drive24dB })
        {
            auto s = withDrive (drive, mode);
            s.prepare (3);

            for (int n = 0; n < 2000; ++n)
            {
                // Every 100 samples the mode steps through 0, 1, 2 in turn, so three-sample fades
                // run while huge inputs arrive.
                if (n % 100 == 0)
                    s.changeMode ((s.mode + 1) % 3);

                // Multiples of 6 give +1e6 and other multiples of 3 give −1e6. The remaining
                // samples are random within ±1e6.
                const float x = n % 3 == 0 ? (n % 2 == 0 ? 1.0e6f : -1.0e6f) : huge (random);
                const float y = s.process (x);
                ASSERT_TRUE (std::isfinite (y)) << "mode " << mode << " drive " << drive << " x " << x;
            }
        }
    }
}

TEST (Saturator, FoldStaysAccurateWhereConsecutiveInputsAreClose)
{
    // Near the turning points of a slow wave the anti-aliasing quotient divides by a tiny step: the
    // result must still be the exact difference quotient, not the rounding of two close cosines.
    for (const float drive : { 1.4125376f, 3.0f, drive24dB })
    {
        auto s = withDrive (drive, Saturator::fold);
        // Kept in long double so that the reference quotient below is computed well beyond float
        // precision.
        const long double g = (drive - 1.0f) * 6.0f + 1.0f;
        float previous = 0.0f;
        double worst = 0.0;

        for (int n = 0; n < 20000; ++n)
        {
            // A 65.4 Hz cosine at 96 kHz moves little per sample, and near its peaks consecutive
            // inputs nearly coincide.
            const auto x = (float) (0.8 * std::cos (6.283185307179586 * 65.4 * n / 96000.0));
            const float y = s.process (x);
            // g·x is rounded to float before widening, so the reference uses the same float
            // arguments that a float product yields. Only the quotient itself is then compared.
            const long double a = (float) (g * x), b = (float) (g * previous);
            const long double exact = a == b ? std::sin (a) * 0.7L : (std::cos (b) - std::cos (a)) / (a - b) * 0.7L;
            worst = std::max (worst, (double) std::abs (y - exact));
            previous = x;
        }

        // An absolute bound of 5e-6 on the worst sample over 20000 samples, for each drive.
        EXPECT_LT (worst, 5.0e-6) << "drive " << drive;
    }
}
