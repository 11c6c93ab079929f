#include "engine/Waveforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace
{
using namespace vorrels;

constexpr float r16 = defaultMaxResonance;

TEST (WaveformNormalisationGains, MatchTheLoudnessOfFullDcwSaw)
{
    const float expected[numWaveforms] = { 1.000000f, 0.707280f, 0.708881f, 1.000000f, 0.819232f,
                                           1.000371f, 0.998322f, 1.224836f, 0.707107f };
    const float* gains = waveformNormalisationGains();

    for (int j = 0; j < numWaveforms; ++j)
        EXPECT_NEAR (gains[j], expected[j], 1.0e-4f) << "waveform " << j;
}

TEST (WaveformNormalisationGains, OneTableForEveryCallerAndThread)
{
    const float* first = waveformNormalisationGains();
    const std::vector<float> values (first, first + numWaveforms);

    std::vector<const float*> seen (8, nullptr);
    std::vector<std::thread> threads;

    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = waveformNormalisationGains(); });

    for (auto& t : threads)
        t.join();

    for (auto* p : seen)
        EXPECT_EQ (p, first);

    EXPECT_EQ (std::vector<float> (first, first + numWaveforms), values);
}

struct ShapePoint
{
    int waveform;
    float phase, dcw, maxResonance, expected;
};

// Hand-worked points: DCW 0 gives the plain cosine (or the windowed shapes at r = 1), full DCW the
// shaped wave at its corners and sweep midpoints.
const ShapePoint shapePoints[] = {
    // DCW 0: cos(2π p) for 0, 1, 2, 4 and cos(4π p) for 3.
    { sawWave, 0.0f, 0.0f, r16, 1.0f },
    { sawWave, 0.25f, 0.0f, r16, 0.0f },
    { sawWave, 0.5f, 0.0f, r16, -1.0f },
    { squareWave, 0.125f, 0.0f, r16, 0.70710678f },
    { squareWave, 0.75f, 0.0f, r16, 0.0f },
    { pulseWave, 0.5f, 0.0f, r16, -1.0f },
    { pulseWave, 0.875f, 0.0f, r16, 0.70710678f },
    { sinePulseWave, 0.25f, 0.0f, r16, -1.0f },
    { sinePulseWave, 0.125f, 0.0f, r16, 0.0f },
    { halfSineWave, 0.75f, 0.0f, r16, 0.0f },
    { halfSineWave, 0.5f, 0.0f, r16, -1.0f },
    // DCW 0, resonant shapes at r = 1.
    { resSawWave, 0.5f, 0.0f, r16, 0.0f },
    { resSawWave, 0.25f, 0.0f, r16, 0.25f },
    { resTriangleWave, 0.5f, 0.0f, r16, -1.0f },
    { resTriangleWave, 0.25f, 0.0f, r16, -0.5f },
    { resTrapezoidWave, 0.25f, 0.0f, r16, 1.0f },
    { resTrapezoidWave, 0.75f, 0.0f, r16, -0.5f },
    // "saw" at full DCW: m = 0.01, the fall to -1 ends at p = m.
    { sawWave, 0.01f, 1.0f, r16, -1.0f },
    { sawWave, 0.505f, 1.0f, r16, 0.0f },
    // "square": DCW 1/16 gives k = 0.5; at full DCW each half holds.
    { squareWave, 0.125f, 0.0625f, r16, 1.0f },
    { squareWave, 0.375f, 0.0625f, r16, 0.0f },
    { squareWave, 0.875f, 0.0625f, r16, 0.0f },
    { squareWave, 0.25f, 1.0f, r16, 1.0f },
    { squareWave, 0.75f, 1.0f, r16, -1.0f },
    { squareWave, 0.49999997f, 1.0f, r16, -1.0f }, // the last float of each half ends its sweep
    { squareWave, 0.99999994f, 1.0f, r16, 1.0f },
    // "pulse": DCW 0.5 holds for half the cycle, then sweeps one cosine cycle.
    { pulseWave, 0.25f, 0.5f, r16, 1.0f },
    { pulseWave, 0.625f, 0.5f, r16, 0.0f },
    { pulseWave, 0.75f, 0.5f, r16, -1.0f },
    // "sinepulse" at full DCW: m = 0.01, two cosine cycles.
    { sinePulseWave, 0.005f, 1.0f, r16, -1.0f },
    { sinePulseWave, 0.01f, 1.0f, r16, 1.0f },
    // "halfsine": the second half compressed into m = 0.01.
    { halfSineWave, 0.25f, 1.0f, r16, 0.0f },
    { halfSineWave, 0.505f, 1.0f, r16, 0.0f },
    { halfSineWave, 0.6f, 1.0f, r16, 1.0f },
    // Resonant shapes at r = 16, and r = 4 with a smaller maximum resonance.
    { resSawWave, 0.03125f, 1.0f, r16, -0.9375f },
    { resSawWave, 0.5f, 1.0f, r16, 1.0f },
    { resSawWave, 0.125f, 1.0f, 4.0f, -0.75f },
    { resTriangleWave, 0.25f, 1.0f, r16, 0.0f },
    { resTriangleWave, 0.03125f, 1.0f, r16, -1.0f },
    { resTrapezoidWave, 0.015625f, 1.0f, r16, 1.0f },
    { resTrapezoidWave, 0.765625f, 1.0f, r16, 0.46875f },
    // "pwm" ignores DCW.
    { pwmWave, 0.25f, 0.3f, r16, 1.0f },
    { pwmWave, 0.75f, 0.3f, r16, -1.0f },
};

TEST (ShapeWaveform, GivesTheShapedValuesAtWorkedPoints)
{
    for (const auto& point : shapePoints)
        EXPECT_NEAR (shapeWaveform (point.waveform, point.phase, point.dcw, point.maxResonance), point.expected, 2.0e-5f)
            << "waveform " << point.waveform << " phase " << point.phase << " dcw " << point.dcw;
}

TEST (ShapeWaveform, PlainCosineAtZeroDcwForThePhaseWarpedFamily)
{
    for (int i = 0; i < 256; ++i)
    {
        const float p = (float) i / 256.0f;

        for (int w : { sawWave, squareWave, pulseWave, halfSineWave })
            EXPECT_NEAR (shapeWaveform (w, p, 0.0f, r16), std::cos (waveformMaths::twoPi * p), 2.0e-6f) << w << " " << p;

        EXPECT_NEAR (shapeWaveform (sinePulseWave, p, 0.0f, r16), std::cos (waveformMaths::fourPi * p), 2.0e-6f) << p;
    }
}

TEST (ShapeWaveform, ClampsDcwAndSilencesUnknownIndices)
{
    for (int w = 0; w < numWaveforms; ++w)
    {
        for (float p : { 0.0f, 0.003f, 0.1f, 0.37f, 0.5f, 0.62f, 0.999f })
        {
            EXPECT_EQ (shapeWaveform (w, p, 1.5f, r16), shapeWaveform (w, p, 1.0f, r16));
            EXPECT_EQ (shapeWaveform (w, p, 1.0e9f, r16), shapeWaveform (w, p, 1.0f, r16));
            EXPECT_EQ (shapeWaveform (w, p, -0.2f, r16), shapeWaveform (w, p, 0.0f, r16));
        }
    }

    for (int w : { -1, -100, (int) numWaveforms, 100 })
        for (float p : { 0.0f, 0.25f, 0.9f })
            EXPECT_EQ (shapeWaveform (w, p, 0.5f, r16), 0.0f) << w;
}

TEST (ShapeWaveform, StaysWithinUnitRangeAndJoinsAtTheCycleBoundary)
{
    for (int w = 0; w < numWaveforms; ++w)
    {
        for (int dcwStep = 0; dcwStep <= 20; ++dcwStep)
        {
            const float d = (float) dcwStep / 20.0f;

            for (int i = 0; i < 2048; ++i)
            {
                const float v = shapeWaveform (w, (float) i / 2048.0f, d, r16);
                ASSERT_TRUE (std::isfinite (v));
                ASSERT_LE (std::abs (v), 1.0f + 1.0e-6f) << w << " " << d << " " << i;
            }

            // Every shaped waveform is continuous across the wrap: only "pwm" steps there.
            if (w != pwmWave)
            {
                EXPECT_NEAR (shapeWaveform (w, 0.0f, d, r16), shapeWaveform (w, 0.99999994f, d, r16), 2.0e-3f)
                    << w << " " << d;
            }
        }
    }
}

TEST (WaveformShape, EvaluatesExactlyAsThePureFunction)
{
    for (int w = -1; w <= numWaveforms; ++w)
    {
        for (float d : { 0.0f, 0.013f, 0.25f, 0.5f, 0.77f, 1.0f, 1.2f })
        {
            const auto shape = WaveformShape::make (w, d, r16);

            for (int i = 0; i < 512; ++i)
            {
                const float p = (float) i / 512.0f + 0.0007f;
                EXPECT_EQ (shape.valueAt (p), shapeWaveform (w, p, d, r16));
            }
        }
    }
}

TEST (PolyBlep, ResidualOfAStepOfTwoAroundPhaseZero)
{
    struct Case
    {
        float t, dt, expected;
    };

    const Case cases[] = {
        { 0.0f, 0.1f, -1.0f },   // right at the step: halfway between -1 and 1
        { 0.05f, 0.1f, -0.25f }, // half a sample after
        { 0.95f, 0.1f, 0.25f },  // half a sample before
        { 0.1f, 0.1f, 0.0f },    // a whole sample away
        { 0.5f, 0.1f, 0.0f },
        { 0.0f, 0.0f, 0.0f },    // no increment, no correction
        { 0.0f, -0.1f, 0.0f },
        { 0.95f, -0.1f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (polyBlep (c.t, c.dt), c.expected, 1.0e-6f) << c.t << " " << c.dt;
}
} // namespace
