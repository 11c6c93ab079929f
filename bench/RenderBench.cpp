// Renders a fixed phrase through the real processor and reports what it costs.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORRELS_BUILD_BENCH=ON
//   cmake --build build-bench --target VorrelsRenderBench && ./build-bench/bench/VorrelsRenderBench

#include "BenchCases.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
using namespace benchcases;

constexpr int runs = 5;

struct Result
{
    double nsPerSample = 0.0;
    // How many times faster than real time. At 48 kHz one sample lasts about 20833 ns, so 100 ns
    // per sample gives a factor of about 208.
    double realTimeFactor = 0.0;
    // The 99.9th percentile of each span's render time over the audio time it covers. A value of
    // 1.0 means a span took as long as it plays.
    double p999Share = 0.0;
};

// setUp runs before prepareToPlay, so the patch is in place when the processor prepares. The
// phrase must be sorted by sample, because its events are only walked forward.
Result measure (const std::function<void (VorrelsAudioProcessor&)>& setUp, int blockSize,
                const std::function<void (VorrelsAudioProcessor&, int)>& perBlock,
                const Events& phrase = makePhrase(), int seconds = phraseSeconds)
{
    // For example, 8 seconds at 48 kHz is 384000 samples.
    const int total = (int) sampleRate * seconds;
    std::vector<double> perSample, blockTimes;

    for (int run = 0; run < runs; ++run)
    {
        VorrelsAudioProcessor processor;
        setUp (processor);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        size_t nextEvent = 0;
        double elapsed = 0.0;

        // Small blocks are timed in spans of about 64 samples, so the clock's own cost (tens of
        // nanoseconds) does not swamp what it measures.
        const int blocksPerSpan = std::max (1, 64 / blockSize);
        auto spanStart = std::chrono::steady_clock::now();
        int blocksInSpan = 0;

        for (int start = 0, block = 0; start < total; start += blockSize, ++block)
        {
            midi.clear();
            // Each event before the block's end is placed at its offset within this block.
            while (nextEvent < phrase.size() && phrase[nextEvent].first < start + blockSize)
            {
                midi.addEvent (phrase[nextEvent].second, phrase[nextEvent].first - start);
                ++nextEvent;
            }
            // When a span begins, perBlock runs before the span clock starts. From block size 64
            // up, each span is one block, so perBlock's stores are never timed.
            if (perBlock)
                perBlock (processor, block);

            if (blocksInSpan == 0)
                spanStart = std::chrono::steady_clock::now();

            processor.processBlock (buffer, midi);

            // A span closes after blocksPerSpan blocks or on the last block. Block size 16 gives 4
            // blocks per span, and block size 1 gives 64.
            if (++blocksInSpan == blocksPerSpan || start + blockSize >= total)
            {
                const auto spanEnd = std::chrono::steady_clock::now();
                const double spanSeconds = std::chrono::duration<double> (spanEnd - spanStart).count();
                elapsed += spanSeconds;
                // For example, 4 blocks of 16 samples cover 64 / 48000 s, about 1.33 ms.
                blockTimes.push_back (spanSeconds / (blocksInSpan * blockSize / sampleRate));
                blocksInSpan = 0;
            }
        }

        // Only timed spans add to elapsed, so filling the MIDI buffer is left out.
        perSample.push_back (elapsed * 1e9 / total);
    }

    std::sort (perSample.begin(), perSample.end());
    std::sort (blockTimes.begin(), blockTimes.end());

    Result r;
    r.nsPerSample = perSample[perSample.size() / 2];
    r.realTimeFactor = 1e9 / sampleRate / r.nsPerSample;
    // Span shares from all runs are pooled. The index is clamped to the last element: 3750 spans
    // at block size 512 give index 3746.
    r.p999Share = blockTimes[std::min (blockTimes.size() - 1, (size_t) (0.999 * (double) blockTimes.size()))];
    return r;
}

void print (const juce::String& name, int blockSize, const Result& r)
{
    std::printf ("%-40s %5d %12.1f %10.0fx %13.1f%%\n", name.toRawUTF8(), blockSize, r.nsPerSample, r.realTimeFactor,
                 r.p999Share * 100.0);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    // An optional argument runs only the cases whose name contains it.
    const juce::String only = argc > 1 ? juce::String (argv[1]) : juce::String();
    const auto wanted = [&only] (const juce::String& name) { return only.isEmpty() || name.contains (only); };
    const auto report = [&wanted] (const juce::String& name, int blockSize, const std::function<Result()>& run) {
        if (wanted (name))
            print (name, blockSize, run());
    };

    std::printf ("%-40s %5s %12s %11s %14s\n", "case", "block", "ns/sample", "realtime", "p99.9 block");

    // Leaves every parameter at the processor's default.
    const auto defaultPatch = [] (VorrelsAudioProcessor&) {};
    const auto costly = setUpEverythingOn;
    const auto switching = switchModes;

    const auto held = makeHeldNote();
    constexpr int heldSeconds = 20;

    // No note at all: what an idle instance costs the host.
    for (int blockSize : { 64, 512 })
        report ("idle", blockSize, [&] { return measure (defaultPatch, blockSize, {}, {}, heldSeconds); });

    // Block size 1 measures the cost of each call as well as the sound; at 1, each span holds 64
    // blocks.
    for (int blockSize : { 1, 16, 64, 512 })
        report ("held note, default patch", blockSize,
                [&] { return measure (defaultPatch, blockSize, {}, held, heldSeconds); });

    report ("held note, everything on", 64, [&] { return measure (costly, 64, {}, held, heldSeconds); });

    for (int blockSize : { 64, 512 })
    {
        report ("default patch", blockSize, [&] { return measure (defaultPatch, blockSize, {}); });
        report ("everything on, fades", blockSize, [&] { return measure (costly, blockSize, switching); });
    }

    // Each factory preset is loaded through replaceStateFromXml before prepareToPlay. It is then
    // measured twice: as the phrase at block size 512, and as the held note at block size 64.
    forEachFactoryPreset ([&] (const juce::String& preset, const juce::XmlElement& xml) {
        const auto load = [&xml] (VorrelsAudioProcessor& p) { p.replaceStateFromXml (xml); };
        report (preset, 512, [&] { return measure (load, 512, {}); });
        report ("held note, " + preset, 64, [&] { return measure (load, 64, {}, held, heldSeconds); });
    });
    return 0;
}
