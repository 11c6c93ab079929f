#include "core/ScopeRing.h"

namespace vorrels
{
void ScopeRing::reset() noexcept
{
    scopeWritePos.store (0);
    scopeReadPos = 0;
    for (auto& s : scopeSamples)
        s.store (0.0f);
    for (auto& s : scopeSequence)
        s.store (0);
}

void ScopeRing::write (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    if (numSamples <= 0 || buffer.getNumChannels() <= 0)
        return;

    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : left;

    const int count = juce::jmin (numSamples, size);
    const int skipped = numSamples - count;
    auto pos = scopeWritePos.load (std::memory_order_relaxed) + (std::uint64_t) skipped;

    for (int i = skipped; i < numSamples; ++i)
    {
        const auto slot = (size_t) (pos % size);
        scopeSequence[slot].store (0, std::memory_order_release);
        scopeSamples[slot].store ((left[i] + right[i]) * 0.5f, std::memory_order_release);
        scopeSequence[slot].store (pos + 1, std::memory_order_release);
        ++pos;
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

    for (; taken < n; ++taken)
    {
        const auto expected = r + (std::uint64_t) taken + 1;
        const auto slot = (size_t) ((r + (std::uint64_t) taken) % size);
        if (scopeSequence[slot].load (std::memory_order_acquire) != expected)
            break;
        const float value = scopeSamples[slot].load (std::memory_order_acquire);
        if (scopeSequence[slot].load (std::memory_order_acquire) != expected)
            break;
        destination[taken] = value;
    }

    if (taken > 0)
    {
        scopeReadPos = r + (std::uint64_t) taken;
        return taken;
    }

    const auto now = scopeWritePos.load (std::memory_order_acquire);
    scopeReadPos = now > (std::uint64_t) size ? now - (std::uint64_t) size : 0;
    return 0;
}
} // namespace vorrels
