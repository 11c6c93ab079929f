#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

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
    std::array<float, 7> pink {}; // filter states b0..b6 of the pink filter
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
                // Seven one-poles spread over the audio band sum to a -3 dB/octave slope.
                auto& b = pink;
                b[0] = 0.99886f * b[0] + 0.0555179f * w;
                b[1] = 0.99332f * b[1] + 0.0750759f * w;
                b[2] = 0.969f * b[2] + 0.153852f * w;
                b[3] = 0.8665f * b[3] + 0.3104856f * w;
                b[4] = 0.55f * b[4] + 0.5329522f * w;
                b[5] = -0.7616f * b[5] - 0.016898f * w;
                const float result = (b[1] + b[0] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362f * w) * 0.11f;
                b[6] = 0.115926f * w;
                return result;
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
