#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace vorrels
{
/**
    Lock-free ring of the mono output for the scope: one writer (audio thread), one reader (message
    thread). Every slot carries a sequence word; the reader accepts a sample only when the word equals
    the expected position both before and after reading it, so a torn or overwritten slot is never shown.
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
    std::array<std::atomic<float>, size> scopeSamples {};
    std::array<std::atomic<std::uint64_t>, size> scopeSequence {};
    std::atomic<std::uint64_t> scopeWritePos { 0 };
    std::uint64_t scopeReadPos = 0;
};
} // namespace vorrels
