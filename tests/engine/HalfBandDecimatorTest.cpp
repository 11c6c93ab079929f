/*
 * Checks that HalfBandDecimator turns 2x-rate stereo samples into device-rate samples bit for bit
 * equal to the down stage of the framework's polyphase IIR oversampler, and that it reports the
 * same latency. The first test feeds both the same random oversampled data in blocks of varied
 * length, and filter state carries from block to block, so the order of the blocks matters. Blocks
 * alternate between the per-channel and the two-channel entry points. The second test checks
 * latency, copying channel state and reset.
 */
#include "engine/HalfBandDecimator.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include <cstring>
#include <random>
#include <vector>

using vorrels::HalfBandDecimator;

namespace
{
// The framework's maximum-quality 2x polyphase IIR oversampler, as the voice once used it: its way
// down is what the decimator must reproduce, its latency what the host is told.
juce::dsp::Oversampling<float> frameworkOversampler()
{
    // Two channels, one 2x stage, the maximum-quality flag set and whole-sample latency not
    // requested.
    return juce::dsp::Oversampling<float> (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
}
} // namespace

TEST (HalfBandDecimator, MatchesTheFrameworkStageBitForBitAcrossBlocksOfEverySize)
{
    auto reference = frameworkOversampler();
    constexpr int maximumBlock = 512;
    // Sized for 512 device samples; every block length in the list stays within it.
    reference.initProcessing (maximumBlock);

    HalfBandDecimator decimator;
    std::mt19937 random (7);
    std::uniform_real_distribution<float> level (-1.0f, 1.0f);

    juce::AudioBuffer<float> device (2, maximumBlock);
    // Holds 2n input samples per channel, the same values written into the framework's upsampled
    // buffer, so both sides decimate identical data.
    std::vector<float> oversampled[2] { std::vector<float> (2 * maximumBlock), std::vector<float> (2 * maximumBlock) };
    std::vector<float> ours[2] { std::vector<float> (maximumBlock), std::vector<float> (maximumBlock) };
    long compared = 0;

    // Loud noise, then a fade to silence (the memories are snapped to zero between blocks).
    for (const int n : { 1, 7, 64, 512, 3, 100, 512, 512, 512, 33 })
    {
        for (int block = 0; block < 20; ++block)
        {
            device.clear();
            juce::dsp::AudioBlock<float> deviceBlock (device);
            auto part = deviceBlock.getSubBlock (0, (size_t) n);
            // Called only to reach the framework's internal 2x buffer, which the loop below
            // overwrites with noise.
            auto up = reference.processSamplesUp (part);
            // The list sums to 34220 samples before the third run of 512, so the twelfth block
            // there brings the count to 40364; the last eight blocks of that run and all blocks of
            // 33 use noise scaled to 1e-9.
            const float scale = compared < 40000 ? 1.0f : 1.0e-9f;

            for (size_t ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 2 * n; ++i)
                    up.getChannelPointer (ch)[i] = oversampled[ch][(size_t) i] = level (random) * scale;

            // Writes the framework's decimated result over the first n device samples, which
            // become the reference.
            reference.processSamplesDown (part);

            // Every other block goes through both channels at once.
            if (block % 2 == 1)
                decimator.processBoth (oversampled[0].data(), oversampled[1].data(), ours[0].data(), ours[1].data(), n);
            else
                for (int ch = 0; ch < 2; ++ch)
                    decimator.process (ch, oversampled[(size_t) ch].data(), ours[(size_t) ch].data(), n);

            // memcmp compares raw bits, so any rounding difference, or even -0 against +0, fails.
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (std::memcmp (ours[(size_t) ch].data(), device.getReadPointer (ch), sizeof (float) * (size_t) n), 0)
                    << "block of " << n << ", channel " << ch << (block % 2 == 1 ? ", both at once" : "");

            compared += n;
        }
    }
}

TEST (HalfBandDecimator, ReportsTheFrameworkLatencyAndCopiesChannels)
{
    HalfBandDecimator decimator;
    EXPECT_EQ (decimator.latencyInSamples(), frameworkOversampler().getLatencyInSamples());

    // 64 samples at 2x give 32 outputs, and only channel 0 runs, so the two channel states then
    // differ.
    std::vector<float> input (64, 0.5f), output (32);
    decimator.process (0, input.data(), output.data(), 32);
    EXPECT_FALSE (decimator.channelsMatch());

    decimator.copyLeftToRight();
    EXPECT_TRUE (decimator.channelsMatch());

    // After reset the two channels match again.
    decimator.reset();
    EXPECT_TRUE (decimator.channelsMatch());
}
