#include "core/ScopeRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
using vorrels::ScopeRing;

/** Writes a block whose mono mix is the running sample position, so every sample names itself. */
struct CountingWriter
{
    std::uint64_t next = 0;
    juce::AudioBuffer<float> buffer { 2, 1 };

    void write (ScopeRing& ring, int length)
    {
        buffer.setSize (2, length, false, false, true);
        for (int i = 0; i < length; ++i)
        {
            // Left and right differ, their mean is the position; exact below 2^23.
            const auto value = (float) (next + (std::uint64_t) i);
            buffer.setSample (0, i, value - 1.0f);
            buffer.setSample (1, i, value + 1.0f);
        }
        ring.write (buffer);
        next += (std::uint64_t) length;
    }
};

/** Reads until the ring has nothing new, appending to out. */
void drain (ScopeRing& ring, std::vector<float>& out)
{
    std::vector<float> chunk (ScopeRing::maxRead);
    while (const int n = ring.read (chunk.data()))
    {
        ASSERT_LE (n, ScopeRing::maxRead);
        out.insert (out.end(), chunk.begin(), chunk.begin() + n);
    }
}

void expectRun (const std::vector<float>& samples, std::uint64_t first, std::uint64_t count, const char* what)
{
    ASSERT_EQ (samples.size(), count) << what;
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ (samples[i], (float) (first + i)) << what << " at " << i;
}
} // namespace

TEST (ScopeRing, AReaderThatKeepsUpGetsEverySampleOnceInOrder)
{
    // Lengths that end mid-chunk, on a chunk edge, just past one, and around the ring's size; the
    // reader drains after every block, through many wraps of the ring.
    const int lengths[] = { 1, 3, 7, 15, 16, 17, 31, 33, 64, 100, 511, 1023, 1024, 1025, 4095, 4096 };

    for (const int length : lengths)
    {
        auto ring = std::make_unique<ScopeRing>();
        ring->reset();
        CountingWriter writer;
        std::vector<float> all;

        while (writer.next < 3 * ScopeRing::size + 1000)
        {
            writer.write (*ring, length);
            drain (*ring, all);
        }

        expectRun (all, 0, writer.next, ("block " + std::to_string (length)).c_str());
        EXPECT_EQ (ring->writePosition(), writer.next);
    }
}

TEST (ScopeRing, SamplesAddedToAChunkLeaveItsEarlierSamplesReadable)
{
    // The reader takes part of a chunk, the writer adds to that chunk, the reader takes the rest.
    auto ring = std::make_unique<ScopeRing>();
    ring->reset();
    CountingWriter writer;
    std::vector<float> all;
    std::vector<float> out (ScopeRing::maxRead);

    writer.write (*ring, 5);
    ASSERT_EQ (ring->read (out.data()), 5);
    all.insert (all.end(), out.begin(), out.begin() + 5);

    writer.write (*ring, 3);
    writer.write (*ring, 4);
    ASSERT_EQ (ring->read (out.data()), 7);
    all.insert (all.end(), out.begin(), out.begin() + 7);

    writer.write (*ring, 20); // finishes the chunk, starts the next
    drain (*ring, all);
    expectRun (all, 0, 32, "appends");
}

TEST (ScopeRing, SilenceAndSoundFollowEachOtherExactly)
{
    // Silent blocks of every alignment between sounding ones, over several laps of the ring, read
    // by a reader that keeps up and by one that is lapped. A negative zero is a sound, not silence.
    auto ring = std::make_unique<ScopeRing>();
    ring->reset();
    std::mt19937 random (5);
    std::vector<float> expected;
    juce::AudioBuffer<float> block;
    std::uint64_t written = 0;

    for (int b = 0; b < 600; ++b)
    {
        const int length = 1 + (int) (random() % 90);
        const int kind = (int) (random() % 4); // 0, 1: silence, 2: sound, 3: negative zeros
        block.setSize (2, length, false, false, true);
        for (int i = 0; i < length; ++i)
        {
            const float value = kind < 2 ? 0.0f : kind == 2 ? (float) (b * 100 + i + 1) : -0.0f;
            block.setSample (0, i, value);
            block.setSample (1, i, value);
            expected.push_back (value);
        }
        ring->write (block);
        written += (std::uint64_t) length;

        if (b % 50 == 49) // lapped now and then
        {
            for (int k = 0; k < 3; ++k)
            {
                const int n = 1500 + (int) (random() % 100);
                block.setSize (2, n, false, false, true);
                block.clear();
                ring->write (block);
                expected.insert (expected.end(), (size_t) n, 0.0f);
                written += (std::uint64_t) n;
            }
            std::vector<float> lapped;
            drain (*ring, lapped);
            ASSERT_EQ (lapped.size(), (size_t) ScopeRing::size);
            ASSERT_EQ (0, std::memcmp (lapped.data(), expected.data() + expected.size() - ScopeRing::size,
                                       lapped.size() * sizeof (float)))
                << "lapped reader, block " << b;
            continue;
        }

        std::vector<float> got;
        drain (*ring, got);
        ASSERT_EQ (got.size(), (size_t) length);
        ASSERT_EQ (0, std::memcmp (got.data(), expected.data() + expected.size() - (size_t) length,
                                   (size_t) length * sizeof (float)))
            << "block " << b << " kind " << kind;
    }

    EXPECT_EQ (ring->writePosition(), written);
}

TEST (ScopeRing, ASlowReaderResumesAtTheOldestKeptSample)
{
    // However the blocks fall on chunk edges, a lapped reader gets exactly the newest 4096.
    struct Case { int blockLength; int blocks; };
    const Case cases[] = { { 1000, 9 }, { 17, 700 }, { 64, 100 }, { 4095, 3 }, { 4097, 2 }, { 10001, 1 }, { 10000, 2 } };

    for (const auto& c : cases)
    {
        auto ring = std::make_unique<ScopeRing>();
        ring->reset();
        CountingWriter writer;
        writer.write (*ring, 3); // the reader has seen something
        std::vector<float> seen;
        drain (*ring, seen);

        for (int b = 0; b < c.blocks; ++b)
            writer.write (*ring, c.blockLength);

        std::vector<float> all;
        drain (*ring, all);
        const auto label = std::to_string (c.blockLength) + " x " + std::to_string (c.blocks);
        expectRun (all, writer.next - ScopeRing::size, ScopeRing::size, label.c_str());
    }
}

TEST (ScopeRing, ABlockLargerThanTheRingKeepsItsLastSamples)
{
    // Starting off a chunk edge, so the kept part begins mid-chunk.
    for (const int start : { 0, 5, 16, 23 })
    {
        auto ring = std::make_unique<ScopeRing>();
        ring->reset();
        CountingWriter writer;
        writer.write (*ring, start);
        std::vector<float> seen;
        drain (*ring, seen);

        writer.write (*ring, 3 * ScopeRing::size + 7);
        EXPECT_EQ (ring->writePosition(), writer.next);

        std::vector<float> all;
        drain (*ring, all);
        expectRun (all, writer.next - ScopeRing::size, ScopeRing::size, ("start " + std::to_string (start)).c_str());

        // And it goes on from there.
        writer.write (*ring, 9);
        all.clear();
        drain (*ring, all);
        expectRun (all, writer.next - 9, 9, "after");
    }
}

TEST (ScopeRing, AReaderRacingTheWriterNeverSeesATornOrOverwrittenSample)
{
    auto ring = std::make_unique<ScopeRing>();
    ring->reset();

    // Positions stay below 2^23, where the counting values are exact.
    constexpr std::uint64_t total = 6'000'000;
    std::atomic<bool> done { false };
    std::uint64_t written = 0;

    std::thread writerThread ([&] {
        CountingWriter writer;
        std::mt19937 random (11);
        std::uniform_int_distribution<int> length (1, 700);
        while (writer.next < total)
        {
            // Now and then a block larger than the ring, which laps the reader mid-read.
            const int n = random() % 97 == 0 ? 5000 : length (random);
            writer.write (*ring, n);
        }
        written = writer.next;
        done.store (true);
    });

    std::vector<float> out (ScopeRing::maxRead);
    std::uint64_t nextExpected = 0; // nothing before it may be shown again
    std::uint64_t received = 0;
    int reads = 0;
    bool ok = true;

    for (;;)
    {
        const bool finished = done.load();
        const int n = ring->read (out.data());
        ++reads;

        if (n > 0)
        {
            const auto first = (std::uint64_t) out[0];
            ok = ok && (float) first == out[0] && first >= nextExpected;
            for (int i = 1; i < n && ok; ++i)
                ok = out[(size_t) i] == out[0] + (float) i;
            nextExpected = first + (std::uint64_t) n;
            received += (std::uint64_t) n;
        }

        if (! ok || (finished && n == 0))
            break;
    }

    writerThread.join();
    EXPECT_TRUE (ok) << "a read that was not a run of new samples, after " << reads << " reads";
    EXPECT_GT (received, 0u);
    EXPECT_EQ (nextExpected, written) << "drained to the end";
}
