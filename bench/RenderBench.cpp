// Renders a fixed phrase through the real processor and reports what it costs.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORRELS_BUILD_BENCH=ON
//   cmake --build build-bench --target VorrelsRenderBench && ./build-bench/bench/VorrelsRenderBench

#include "BinaryData.h"
#include "core/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int phraseSeconds = 8;
constexpr int runs = 5;

/** Legato runs, glides, repeated notes, pitch bend and mod wheel, as (sample, message). */
std::vector<std::pair<int, juce::MidiMessage>> makePhrase()
{
    std::vector<std::pair<int, juce::MidiMessage>> events;
    const int beat = (int) (sampleRate * 0.25);
    int t = 0;

    // Legato run up and down, overlapping notes.
    const int run[] = { 48, 51, 55, 58, 60, 63, 67, 70, 72, 70, 67, 63, 60 };
    for (size_t i = 0; i < std::size (run); ++i)
    {
        events.push_back ({ t, juce::MidiMessage::noteOn (1, run[i], (juce::uint8) 100) });
        if (i > 0)
            events.push_back ({ t + beat / 8, juce::MidiMessage::noteOff (1, run[i - 1]) });
        t += beat / 2;
    }
    events.push_back ({ t, juce::MidiMessage::noteOff (1, run[std::size (run) - 1]) });
    t += beat;

    // Repeated staccato notes with the wheel moving.
    for (int i = 0; i < 16; ++i)
    {
        events.push_back ({ t, juce::MidiMessage::noteOn (1, 36 + (i % 4) * 12, (juce::uint8) (40 + i * 5)) });
        events.push_back ({ t + beat / 4, juce::MidiMessage::controllerEvent (1, 1, i * 8) });
        events.push_back ({ t + beat / 2, juce::MidiMessage::noteOff (1, 36 + (i % 4) * 12) });
        t += beat / 2;
    }

    // A long note with pitch bend sweeps.
    events.push_back ({ t, juce::MidiMessage::noteOn (1, 57, (juce::uint8) 127) });
    for (int i = 0; i < 64; ++i)
        events.push_back ({ t + i * beat / 16, juce::MidiMessage::pitchWheel (1, (i * 1024) % 16384) });
    events.push_back ({ t + 4 * beat, juce::MidiMessage::noteOff (1, 57) });

    std::sort (events.begin(), events.end(), [] (auto& a, auto& b) { return a.first < b.first; });
    return events;
}

struct Result
{
    double nsPerSample = 0.0;
    double realTimeFactor = 0.0;
    double p999Share = 0.0;
};

Result measure (const std::function<void (VorrelsAudioProcessor&)>& setUp, int blockSize,
                const std::function<void (VorrelsAudioProcessor&, int)>& perBlock)
{
    const auto phrase = makePhrase();
    const int total = (int) sampleRate * phraseSeconds;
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

        for (int start = 0, block = 0; start < total; start += blockSize, ++block)
        {
            midi.clear();
            while (nextEvent < phrase.size() && phrase[nextEvent].first < start + blockSize)
            {
                midi.addEvent (phrase[nextEvent].second, phrase[nextEvent].first - start);
                ++nextEvent;
            }
            if (perBlock)
                perBlock (processor, block);

            const auto t0 = std::chrono::steady_clock::now();
            processor.processBlock (buffer, midi);
            const auto t1 = std::chrono::steady_clock::now();
            const double seconds = std::chrono::duration<double> (t1 - t0).count();
            elapsed += seconds;
            blockTimes.push_back (seconds / (blockSize / sampleRate));
        }

        perSample.push_back (elapsed * 1e9 / total);
    }

    std::sort (perSample.begin(), perSample.end());
    std::sort (blockTimes.begin(), blockTimes.end());

    Result r;
    r.nsPerSample = perSample[perSample.size() / 2];
    r.realTimeFactor = 1e9 / sampleRate / r.nsPerSample;
    r.p999Share = blockTimes[std::min (blockTimes.size() - 1, (size_t) (0.999 * (double) blockTimes.size()))];
    return r;
}

void set (VorrelsAudioProcessor& p, const char* id, float real)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (real));
}

void print (const juce::String& name, int blockSize, const Result& r)
{
    std::printf ("%-28s %5d %12.1f %10.0fx %13.1f%%\n", name.toRawUTF8(), blockSize, r.nsPerSample, r.realTimeFactor,
                 r.p999Share * 100.0);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    std::printf ("%-28s %5s %12s %11s %14s\n", "case", "block", "ns/sample", "realtime", "p99.9 block");

    const auto defaultPatch = [] (VorrelsAudioProcessor&) {};
    const auto costly = [] (VorrelsAudioProcessor& p) {
        set (p, "oscDrift", 1.0f);
        set (p, "driveMode", 1.0f);
        set (p, "drive", 18.0f);
        set (p, "osc2Level", -6.0f);
        set (p, "osc1DcwDepth", 0.8f);
        set (p, "noiseLevel", -20.0f);
        set (p, "noiseRouting", 0.5f);
        set (p, "subLevel", -6.0f);
        set (p, "subMode", 1.0f);
        set (p, "filterReso", 0.7f);
        set (p, "filterCutoff", 800.0f);
        set (p, "filterEnvAmount", 24.0f);
        set (p, "lfo1Depth", 0.5f);
        set (p, "mod2Source", 5.0f);
        set (p, "mod2Dest", 1.0f);
        set (p, "mod2Amount", 0.3f);
    };
    // Forces the drive-mode, filter-model, drive-position and sub-routing fades on every block.
    const auto switching = [] (VorrelsAudioProcessor& p, int block) {
        p.apvts.getRawParameterValue ("driveMode")->store ((float) (1 + block % 2));
        p.apvts.getRawParameterValue ("filterModel")->store ((float) (block % 4));
        p.apvts.getRawParameterValue ("drivePosition")->store ((float) (block % 2));
        p.apvts.getRawParameterValue ("subRouting")->store ((float) (block % 2));
    };

    for (int blockSize : { 64, 512 })
    {
        print ("default patch", blockSize, measure (defaultPatch, blockSize, {}));
        print ("everything on, fades", blockSize, measure (costly, blockSize, switching));
    }

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String name (BinaryData::namedResourceList[i]);
        if (! name.endsWith ("_xml") || name == "manifest_xml")
            continue;

        int size = 0;
        const auto* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
        auto xml = juce::parseXML (juce::String::fromUTF8 (data, size));
        if (xml == nullptr)
            continue;

        const auto load = [&xml] (VorrelsAudioProcessor& p) { p.replaceStateFromXml (*xml); };
        print (name.dropLastCharacters (4), 512, measure (load, 512, {}));
    }
    return 0;
}
