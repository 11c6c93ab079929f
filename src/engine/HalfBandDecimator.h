#pragma once

#include <array>
#include <vector>

namespace vorrels
{
/**
    Brings the voice's two oversampled channels back to the device rate: a half-band low-pass
    made of two parallel chains of first-order all-passes in z^-2 (a polyphase IIR design), then
    every second sample.

    The voice writes every oversampled sample itself, so nothing is interpolated on the way up: only
    the way down is filtered. The design and the arithmetic are those of the framework's maximum
    quality 2x polyphase IIR stage, so the output matches it sample for sample. Audio thread after
    construction; nothing here allocates after the constructor.
*/
class HalfBandDecimator
{
public:
    static constexpr int numChannels = 2;

    HalfBandDecimator();

    /** Clears every memory. */
    void reset() noexcept;

    /** The delay of the whole up-and-down oversampling this stands in for, in device samples. */
    float latencyInSamples() const noexcept { return latency; }

    /** Filters 2·n oversampled samples of one channel into n device-rate samples. */
    void process (int channel, const float* oversampled, float* output, int n) noexcept;

    /** process for both channels at once: the same output as one call per channel. */
    void processBoth (const float* left, const float* right, float* leftOutput, float* rightOutput, int n) noexcept;

    /** Gives the right channel the left channel's memories (when both have had the same input). */
    void copyLeftToRight() noexcept;

    /** True when both channels' memories are the same. */
    bool channelsMatch() const noexcept { return memories[0] == memories[1] && delayed[0] == delayed[1]; }

private:
    // One device sample of one channel from its two oversampled samples.
    float step (float* memory, float& delay, float even, float odd) const noexcept;
    void snapMemories (int channel) noexcept;

    std::vector<float> coefficients; // the direct chain's, then the delayed chain's
    int directStages = 0;
    std::array<std::vector<float>, numChannels> memories;
    std::array<float, numChannels> delayed {};
    float latency = 0.0f;
};
} // namespace vorrels
