#pragma once

#include "engine/HotInline.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vorrels
{
/**
    Float functions for the voice's per-sample paths where the library's own are slow: tanh (filter
    feedback and soft drive) costs about half the library's time and two thirds of its latency.

    They work in double and round once to float, so a result is the correctly rounded one in all but
    rare last-bit cases (the library's float tanh is off by a last bit more often): the voice sounds
    as it did, and resonant feedback, which would gather up a biased error, gets none.
*/
namespace fastMath
{
    namespace detail
    {
        /** 2^(j/32) for j = 0..31, correctly rounded. */
        inline constexpr std::array<double, 32> expTable {
            0x1.0000000000000p+0, 0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0, 0x1.11301d0125b51p+0,
            0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0, 0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0,
            0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0, 0x1.3dea64c123422p+0, 0x1.44e086061892dp+0,
            0x1.4bfdad5362a27p+0, 0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0, 0x1.6247eb03a5585p+0,
            0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0, 0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0,
            0x1.8ace5422aa0dbp+0, 0x1.93737b0cdc5e5p+0, 0x1.9c49182a3f090p+0, 0x1.a5503b23e255dp+0,
            0x1.ae89f995ad3adp+0, 0x1.b7f76f2fb5e47p+0, 0x1.c199bdd85529cp+0, 0x1.cb720dcef9069p+0,
            0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0, 0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0
        };

        VORRELS_HOT_INLINE double fromBits (std::uint64_t bits) noexcept
        {
            double d;
            std::memcpy (&d, &bits, sizeof d);
            return d;
        }

        VORRELS_HOT_INLINE std::uint64_t toBits (double d) noexcept
        {
            std::uint64_t bits;
            std::memcpy (&bits, &d, sizeof bits);
            return bits;
        }

        // Adding this rounds a double below 2^51 in size to a whole number, held in its low bits.
        constexpr double roundingShift = 6755399441055744.0; // 1.5 · 2^52

        /**
            e^y for |y| < 700: y = (32k + j)·ln2/32 + r with |r| <= ln2/64, so e^y = 2^k · 2^(j/32) · e^r,
            and e^r to degree 5 is within 3e-15 of the truth.
        */
        VORRELS_HOT_INLINE double exp (double y) noexcept
        {
            constexpr double thirtyTwoOverLn2 = 46.16624130844683;
            // ln2/32 in two parts: n·high is exact for every n this sees.
            constexpr double ln2Over32High = 0.021660849393811077;
            constexpr double ln2Over32Low = -1.312785960212839e-12;

            const double shifted = y * thirtyTwoOverLn2 + roundingShift;
            const auto n = static_cast<std::int64_t> (static_cast<std::int32_t> (toBits (shifted)));
            const double whole = shifted - roundingShift;
            const double r = (y - whole * ln2Over32High) - whole * ln2Over32Low;

            const double r2 = r * r;
            const double p = (1.0 + r) + r2 * ((0.5 + r * (1.0 / 6.0)) + r2 * ((1.0 / 24.0) + r * (1.0 / 120.0)));

            // Scale 2^(j/32) by 2^k through its exponent field.
            const double scale = fromBits (toBits (expTable[(size_t) (n & 31)]) + (std::uint64_t) ((n >> 5) << 52));
            return scale * p;
        }

    } // namespace detail

    /** tanh x for a float x. */
    inline float tanh (float x) noexcept
    {
        const double d = static_cast<double> (x);
        const double a = std::abs (d);

        // Up to 1, where filter feedback mostly lies: the continued fraction x/(1 + x²/(3 + x²/(5 + ...)))
        // taken to 17, as one quotient, within a few parts in 10^16. All its terms are positive, so
        // nothing cancels near 0.
        if (a <= 1.0)
        {
            const double t = d * d;
            const double p = 1.0 + t * (0.13725490196078433 + t * (0.00392156862745098 + t * (2.8729440494146376e-05
                                                                                                + t * 2.901963686277412e-08)));
            const double q = 1.0 + t * (0.47058823529411764 + t * (0.027450980392156862 + t * (0.00040221216691804925
                                                                                                  + t * 1.3058836588248353e-06)));
            return static_cast<float> (d * p / q);
        }

        // From about 9.01 on, tanh rounds to ±1 in float.
        if (! (a < 9.5))
            return a >= 9.5 ? std::copysign (1.0f, x) : x;

        const double e = detail::exp (2.0 * a);
        return static_cast<float> (std::copysign ((e - 1.0) / (e + 1.0), d));
    }
} // namespace fastMath
} // namespace vorrels
