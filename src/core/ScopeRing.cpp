#include "core/ScopeRing.h"

#include <cstring>

namespace vorrels
{
void ScopeRing::reset() noexcept
{
    scopeWritePos.store (0);
    scopeReadPos = 0;
    for (auto& s : scopeSamples)
        s.store (0.0f);
    for (auto& s : chunkSequence)
        s.store (0);
    leadingZeroSlots.fill ((std::uint8_t) chunkSize);
}

void ScopeRing::write (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    if (numSamples <= 0 || buffer.getNumChannels() <= 0)
        return;

    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : left;
    // Nothing written since the buffer was cleared: every sample is +0, no need to look.
    const bool cleared = buffer.hasBeenCleared();

    const int count = juce::jmin (numSamples, size);
    int i = numSamples - count;
    auto pos = scopeWritePos.load (std::memory_order_relaxed) + (std::uint64_t) i;

    while (i < numSamples)
    {
        const int inChunk = (int) (pos % chunkSize);
        const int n = juce::jmin (chunkSize - inChunk, numSamples - i);
        const auto chunk = chunkIndex (pos);
        auto& sequence = chunkSequence[chunk];

        std::array<float, chunkSize> mixed {};
        std::uint32_t anyBits = 0;
        if (! cleared)
        {
            for (int k = 0; k < n; ++k)
            {
                mixed[(size_t) k] = (left[i + k] + right[i + k]) * 0.5f;
                std::uint32_t bits;
                std::memcpy (&bits, &mixed[(size_t) k], sizeof (bits));
                anyBits |= bits;
            }
        }

        // Samples that only follow the ones already in this chunk disturb nobody. Anything else
        // replaces older samples: the word goes to 0 first, so a reader racing the stores drops them.
        if (inChunk == 0 || sequence.load (std::memory_order_relaxed) != pos)
        {
            sequence.store (0, std::memory_order_relaxed);
            std::atomic_thread_fence (std::memory_order_release);
        }

        // Silence over slots that already hold +0 would store the same bits again: skipped, so an
        // idle instance only moves the sequence words.
        auto& zeros = leadingZeroSlots[chunk];
        if (anyBits != 0 || inChunk + n > zeros)
        {
            auto* slot = scopeSamples.data() + chunk * chunkSize + (size_t) inChunk;
            for (int k = 0; k < n; ++k)
                slot[k].store (mixed[(size_t) k], std::memory_order_relaxed);

            if (anyBits != 0)
                zeros = (std::uint8_t) juce::jmin ((int) zeros, inChunk);
            else if (inChunk <= zeros)
                zeros = (std::uint8_t) (inChunk + n);
        }

        i += n;
        pos += (std::uint64_t) n;
        sequence.store (pos, std::memory_order_release);
    }

    scopeWritePos.store (pos, std::memory_order_release);
}

int ScopeRing::read (float* destination) noexcept
{
    if (destination == nullptr)
        return 0;

    const auto w = scopeWritePos.load (std::memory_order_acquire);
    const auto oldest = w > (std::uint64_t) size ? w - (std::uint64_t) size : 0;
    const auto r = juce::jmax (scopeReadPos, oldest);

    if (r >= w)
    {
        scopeReadPos = w;
        return 0;
    }

    const int n = (int) juce::jmin (w - r, (std::uint64_t) maxRead);
    int taken = 0;

    while (taken < n)
    {
        const auto pos = r + (std::uint64_t) taken;
        const auto& sequence = chunkSequence[chunkIndex (pos)];
        const auto before = sequence.load (std::memory_order_acquire);
        if (! covers (before, pos))
            break;

        const int inChunk = (int) (pos % chunkSize);
        const int m = (int) juce::jmin ((std::uint64_t) (n - taken), before - pos);
        const auto* slot = scopeSamples.data() + chunkIndex (pos) * chunkSize + inChunk;
        for (int k = 0; k < m; ++k)
            destination[taken + k] = slot[k].load (std::memory_order_relaxed);

        // Any sample loaded from a newer write makes the word read below 0 or a later chunk's.
        std::atomic_thread_fence (std::memory_order_acquire);
        if (! covers (sequence.load (std::memory_order_relaxed), pos))
            break;

        taken += m;
    }

    if (taken > 0)
    {
        scopeReadPos = r + (std::uint64_t) taken;
        return taken;
    }

    // The writer has taken the chunk at r for newer samples: resume past it, never before the
    // oldest sample still kept.
    const auto now = scopeWritePos.load (std::memory_order_acquire);
    const auto chunkEnd = (r / chunkSize + 1) * chunkSize;
    scopeReadPos = juce::jmax (chunkEnd, now > (std::uint64_t) size ? now - (std::uint64_t) size : 0);
    return 0;
}
} // namespace vorrels
