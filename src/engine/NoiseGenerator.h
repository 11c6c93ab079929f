#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace vorrels
{
/**
    White, pink or brown noise from a 32-bit xorshift generator.

    Deterministic: the voice seeds each generator in its prepare. One value per `next` call on the
    audio thread; the colour filters are tuned for the device rate even where the voice draws at the
    oversampled rate.
*/
class NoiseGenerator
{
public:
    static constexpr int whiteColour = 0;
    static constexpr int pinkColour = 1;
    static constexpr int brownColour = 2;

    double sampleRate = 44100.0;
    uint32_t state = 0xC0FFEE13u;
    int colour = whiteColour;       // item index of "noiseColour"; any other value gives silence
    std::array<float, 8> pink {}; // filter states b0..b6 of the pink filter, and a spare lane
    float brown = 0.0f;
    float brownCoefficient = 0.0f;

    /** Sets the device rate and the generator seed, and clears the colour filters. */
    void prepare (double newSampleRate, uint32_t seed) noexcept
    {
        sampleRate = newSampleRate;
        // A 16 Hz one-pole (2π·16) keeps the random walk from drifting off.
        brownCoefficient = std::clamp (100.53096f / static_cast<float> (std::max (newSampleRate, 1.0)), 0.0f, 1.0f);
        pink.fill (0.0f);
        brown = 0.0f;
        state = seed;
    }

    /** The next noise sample; the generator advances whatever the colour. */
    float next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;

        // The state as a signed integer, scaled by 2^-31 into [-1, 1].
        const float w = static_cast<float> (static_cast<int32_t> (state)) * 4.656613e-10f;

        switch (colour)
        {
            case whiteColour:
                return w;

            case pinkColour:
            {
                // Seven one-poles spread over the audio band sum to a -3 dB/octave slope:
                // b_i = a_i·b_i + c_i·w, four lanes at a time. Each lane rounds as its own scalar
                // line would; b6 holds the last input's term (a = 0), so the sum takes it first.
                using Lanes = float __attribute__ ((vector_size (16)));
                const float b6 = pink[6];
                Lanes low, high;
                std::memcpy (&low, pink.data(), sizeof (low));
                std::memcpy (&high, pink.data() + 4, sizeof (high));
                low = Lanes { 0.99886f, 0.99332f, 0.969f, 0.8665f } * low
                      + Lanes { 0.0555179f, 0.0750759f, 0.153852f, 0.3104856f } * w;
                high = Lanes { 0.55f, -0.7616f, 0.0f, 0.0f } * high + Lanes { 0.5329522f, -0.016898f, 0.115926f, 0.0f } * w;
                std::memcpy (pink.data(), &low, sizeof (low));
                std::memcpy (pink.data() + 4, &high, sizeof (high));
                return (low[1] + low[0] + low[2] + low[3] + high[0] + high[1] + b6 + 0.5362f * w) * 0.11f;
            }

            case brownColour:
                brown = std::clamp (brown + (w - brown) * brownCoefficient + 0.02f * w, -1.0f, 1.0f);
                return brown;

            default:
                return 0.0f;
        }
    }
};
} // namespace vorrels
