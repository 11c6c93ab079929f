/*
 * Tests NoiseGenerator. It is prepared with a sample rate and a 32-bit seed, and colour picks
 * white, pink or brown output from one shared random generator. next advances the generator on
 * every call whatever the colour. Exact draws are compared for white and pink, long runs check
 * that pink and brown stay within ±1 and really move, and prepare is checked for resetting filter
 * memories and deriving the brown coefficient from the rate.
 */
#include "engine/NoiseGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vorrels::NoiseGenerator;

namespace
{
// Two different seeds, standing for a left and a right channel, give distinct streams.
constexpr uint32_t leftSeed = 0xA1B2C3D4u;
constexpr uint32_t rightSeed = 0xD4C3B2A1u;

// prepare takes no colour, so it is set afterwards.
NoiseGenerator prepared (uint32_t seed, int colour, double rate = 44100.0)
{
    NoiseGenerator noise;
    noise.prepare (rate, seed);
    noise.colour = colour;
    return noise;
}

// Computed independently: xorshift (13, 17, 5) in 32 bits, the state read as signed, times 2^-31;
// the pink values follow the filter in single precision.
const float whiteLeft[] = { -0.49365696f, 0.5532642f, -0.4500513f, 0.52863824f, -0.31972072f, -0.42589128f };
const float whiteRight[] = { -0.12158982f, -0.11800151f, 0.06556003f };
const float pinkLeft[] = { -0.08944591f, 0.047569357f, -0.058263764f, 0.057043213f, -0.025789684f, -0.09572891f };
} // namespace

TEST (NoiseGenerator, WhiteDrawsFollowTheSeededGenerator)
{
    auto left = prepared (leftSeed, NoiseGenerator::whiteColour);
    for (const float expected : whiteLeft)
        EXPECT_FLOAT_EQ (left.next(), expected);

    auto right = prepared (rightSeed, NoiseGenerator::whiteColour);
    for (const float expected : whiteRight)
        EXPECT_FLOAT_EQ (right.next(), expected);
}

TEST (NoiseGenerator, PinkFromAFreshGeneratorIsDeterministic)
{
    auto pink = prepared (leftSeed, NoiseGenerator::pinkColour);
    for (const float expected : pinkLeft)
        EXPECT_NEAR (pink.next(), expected, 1.0e-7f);
}

TEST (NoiseGenerator, UnknownColourIsSilentButAdvances)
{
    // Colour 3 outputs silence, but the three calls still use up three draws.
    auto noise = prepared (leftSeed, 3);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ (noise.next(), 0.0f);

    noise.colour = NoiseGenerator::whiteColour;
    // Continues at the fourth draw of the left stream, not the first.
    EXPECT_FLOAT_EQ (noise.next(), whiteLeft[3]);
}

TEST (NoiseGenerator, PinkAndBrownStayWithinUnity)
{
    for (const int colour : { NoiseGenerator::pinkColour, NoiseGenerator::brownColour })
    {
        for (const uint32_t seed : { leftSeed, rightSeed })
        {
            auto noise = prepared (seed, colour);
            double sumOfSquares = 0.0;
            float peak = 0.0f;
            // 2^22 = 4194304 samples per colour and seed.
            constexpr int samples = 1 << 22;

            for (int n = 0; n < samples; ++n)
            {
                const float v = noise.next();
                peak = std::max (peak, std::abs (v));
                sumOfSquares += static_cast<double> (v) * v;
            }

            EXPECT_LE (peak, 1.0f) << "colour " << colour;
            // Real noise, not a stuck filter.
            EXPECT_GT (std::sqrt (sumOfSquares / samples), 0.05) << "colour " << colour;
        }
    }
}

TEST (NoiseGenerator, BrownIsClampedAtUnity)
{
    auto noise = prepared (leftSeed, NoiseGenerator::brownColour);
    // With no pull back toward 0 the walk drifts to ±1, where it is clamped, so the peak is
    // exactly 1.
    noise.brownCoefficient = 0.0f; // an undamped walk reaches the bounds
    float peak = 0.0f;

    for (int n = 0; n < 200000; ++n)
        peak = std::max (peak, std::abs (noise.next()));

    EXPECT_EQ (peak, 1.0f);
}

TEST (NoiseGenerator, BrownIsSmootherThanWhite)
{
    // The brown walk's sample-to-sample change is far below white noise's.
    auto white = prepared (leftSeed, NoiseGenerator::whiteColour);
    auto brown = prepared (leftSeed, NoiseGenerator::brownColour);
    double whiteSteps = 0.0, brownSteps = 0.0;
    float lastWhite = 0.0f, lastBrown = 0.0f;

    for (int n = 0; n < 44100; ++n)
    {
        const float w = white.next();
        const float b = brown.next();
        whiteSteps += std::abs (w - lastWhite);
        brownSteps += std::abs (b - lastBrown);
        lastWhite = w;
        lastBrown = b;
    }

    // Summed absolute steps over one second must be under a tenth of white noise's.
    EXPECT_LT (brownSteps, whiteSteps * 0.1);
}

TEST (NoiseGenerator, PrepareSetsTheBrownCoefficientForTheDeviceRate)
{
    const struct
    {
        double rate;
        float coefficient;
    } cases[] = {
        { 44100.0, 100.53096f / 44100.0f },
        { 48000.0, 100.53096f / 48000.0f },
        { 0.0, 1.0f }, // a missing rate counts as 1 Hz, clamped to 1
        { 50.0, 1.0f },
    };

    for (const auto& c : cases)
    {
        NoiseGenerator noise;
        // Filter memories are dirtied first so the checks below show that prepare clears them.
        noise.pink.fill (0.5f);
        noise.brown = 0.5f;
        noise.prepare (c.rate, 1u);
        // The coefficient is a fixed constant divided by the rate, capped at 1. At 50 Hz the
        // quotient exceeds 1, and a rate of 0 is treated as 1 Hz, so both cases give 1.
        EXPECT_FLOAT_EQ (noise.brownCoefficient, c.coefficient) << c.rate;
        // The rate is stored exactly as given, 0 included.
        EXPECT_EQ (noise.sampleRate, c.rate);
        // The generator state is set to the seed itself.
        EXPECT_EQ (noise.state, 1u);
        EXPECT_EQ (noise.brown, 0.0f);
        for (const float b : noise.pink)
            EXPECT_EQ (b, 0.0f);
    }
}
