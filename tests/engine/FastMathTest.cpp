#include "engine/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace fastMath = vorrels::fastMath;

namespace
{
struct Range
{
    const char* name;
    float (*fast) (float);
    double (*exact) (double);
    float low, high;
};

const Range ranges[] = {
    { "tanh", fastMath::tanh, [] (double x) { return std::tanh (x); }, -10.0f, 10.0f },
    { "tanh", fastMath::tanh, [] (double x) { return std::tanh (x); }, -1.2f, 1.2f }, // both ways of working it out
    { "tanh", fastMath::tanh, [] (double x) { return std::tanh (x); }, -0.01f, 0.01f },
    { "tanh", fastMath::tanh, [] (double x) { return std::tanh (x); }, -1.0e-4f, 1.0e-4f },
};
} // namespace

TEST (FastMath, TanhRoundsLikeTheExactFunctionAlmostAlways)
{
    // Against the double function rounded once to float: never more than one step of float off,
    // and off at all only where the exact value lies a hair from halfway between two floats.
    for (const auto& r : ranges)
    {
        std::mt19937 random (7);
        std::uniform_real_distribution<float> pick (r.low, r.high);
        int differing = 0;
        constexpr int count = 200000;

        for (int i = 0; i < count; ++i)
        {
            const float x = pick (random);
            const float got = r.fast (x);
            const auto want = (float) r.exact ((double) x);
            if (got == want)
                continue;

            ++differing;
            EXPECT_TRUE (got == std::nextafter (want, got)) << r.name << " (" << x << ") = " << got << ", not " << want;
        }

        EXPECT_LE (differing, count / 10000) << r.name << " over " << r.low << ".." << r.high;
    }
}

TEST (FastMath, TanhEdgesAndSpecialValues)
{
    const float inf = std::numeric_limits<float>::infinity();

    EXPECT_TRUE (std::signbit (fastMath::tanh (-0.0f)));
    EXPECT_EQ (fastMath::tanh (1.0e-40f), 1.0e-40f);
    EXPECT_EQ (fastMath::tanh (9.5f), 1.0f);
    EXPECT_EQ (fastMath::tanh (-inf), -1.0f);
    EXPECT_EQ (fastMath::tanh (inf), 1.0f);
    EXPECT_TRUE (std::isnan (fastMath::tanh (std::numeric_limits<float>::quiet_NaN())));

    // Odd, and saturating without ever passing 1.
    for (float x = 0.0f; x < 12.0f; x += 0.01f)
    {
        EXPECT_EQ (fastMath::tanh (-x), -fastMath::tanh (x));
        EXPECT_LE (fastMath::tanh (x), 1.0f);
    }
}
