#pragma once

#include <cmath>
#include <complex>

namespace vorrels::test
{
constexpr double twoPi = 6.283185307179586;

/**
    Amplitude of a block's steady-state response to a unit sine: settleCycles of the sine first, then
    the output is correlated with sine and cosine over measureCycles whole cycles. Pick hz so that a
    cycle is a whole number of samples and the window holds no leakage.
*/
template <typename Process>
double sineGain (Process&& process, double hz, double sampleRate, int settleCycles, int measureCycles)
{
    const auto period = sampleRate / hz;
    const auto settle = static_cast<long> (std::lround (settleCycles * period));
    const auto measure = static_cast<long> (std::lround (measureCycles * period));

    for (long n = 0; n < settle; ++n)
        process (static_cast<float> (std::sin (twoPi * hz * static_cast<double> (n) / sampleRate)));

    double re = 0.0, im = 0.0;

    for (long n = settle; n < settle + measure; ++n)
    {
        const double angle = twoPi * hz * static_cast<double> (n) / sampleRate;
        const double y = process (static_cast<float> (std::sin (angle)));
        re += y * std::sin (angle);
        im += y * std::cos (angle);
    }

    return 2.0 * std::abs (std::complex<double> (re, im)) / static_cast<double> (measure);
}

/** Output after a constant input has run for samples samples. */
template <typename Process>
double settledOutput (Process&& process, float input, long samples)
{
    double y = 0.0;

    for (long n = 0; n < samples; ++n)
        y = process (input);

    return y;
}

inline bool isSubnormal (float v)
{
    return std::fpclassify (v) == FP_SUBNORMAL;
}
} // namespace vorrels::test
