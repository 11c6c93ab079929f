#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace vorrels
{
/**
    Lock-free ring of the mono output for the scope: one writer (audio thread), one reader (message
    thread). The slots are grouped in chunks of 16, and each chunk carries a sequence word: the
    position just past the last sample written into it, or 0 while the writer refills it with newer
    samples. The reader accepts samples only when the word names their chunk and covers them both
    before and after reading them, so a torn or overwritten sample is never shown. One chunk more
    than the 4096 kept samples is stored, so the newest 4096 are always intact; a block that only
    adds to its chunk leaves the samples already there readable.
*/
class ScopeRing
{
public:
    static constexpr int size = 4096;
    static constexpr int maxRead = 1024;

    /** Message or device thread, while audio is stopped. */
    void reset() noexcept;

    /** Audio thread: offers the block's samples; only the last 4096 are kept. */
    void write (const juce::AudioBuffer<float>& buffer) noexcept;

    /** Message thread: copies at most 1024 new samples into destination and returns how many. */
    int read (float* destination) noexcept;

    std::uint64_t writePosition() const noexcept { return scopeWritePos.load (std::memory_order_acquire); }

private:
    // A sequence word per chunk instead of per slot: the writer pays two word stores per 16 samples.
    static constexpr int chunkSize = 16;
    static constexpr int numChunks = size / chunkSize + 1;

    /** True while the word says the chunk holds the samples of position's chunk up to past position. */
    static bool covers (std::uint64_t sequence, std::uint64_t position) noexcept
    {
        return sequence > position && (sequence - 1) / chunkSize == position / chunkSize;
    }

    static size_t chunkIndex (std::uint64_t position) noexcept { return (size_t) ((position / chunkSize) % numChunks); }

    std::array<std::atomic<float>, (size_t) (numChunks * chunkSize)> scopeSamples {};
    std::array<std::atomic<std::uint64_t>, (size_t) numChunks> chunkSequence {};
    std::atomic<std::uint64_t> scopeWritePos { 0 };

    /** Writer only: how many slots from the start of each chunk are known to hold +0. */
    std::array<std::uint8_t, (size_t) numChunks> leadingZeroSlots {};
    std::uint64_t scopeReadPos = 0;
};
} // namespace vorrels
