// What the render benchmark and the render check play: the phrase, the held note, the costly
// patch and the mode switching, and the factory presets.
#pragma once

#include "BinaryData.h"
#include "core/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace benchcases
{
constexpr double sampleRate = 48000.0;
constexpr int phraseSeconds = 8;

using Events = std::vector<std::pair<int, juce::MidiMessage>>;

/** Legato runs, glides, repeated notes, pitch bend and mod wheel, as (sample, message). */
inline Events makePhrase()
{
    Events events;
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

/** Note 36 at velocity 100, held from the first sample to the end: the voice's steady cost. */
inline Events makeHeldNote()
{
    return { { 0, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) } };
}

/** Sets a parameter in its own units, as a host would. */
inline void setParameter (VorrelsAudioProcessor& p, const char* id, float real)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (real));
}

/** Every costly feature on: drift, diode drive, noise on both sides, PD sub, resonance, LFO to cutoff. */
inline void setUpEverythingOn (VorrelsAudioProcessor& p)
{
    setParameter (p, "oscDrift", 1.0f);
    setParameter (p, "driveMode", 1.0f);
    setParameter (p, "drive", 18.0f);
    setParameter (p, "osc2Level", -6.0f);
    setParameter (p, "osc1DcwDepth", 0.8f);
    setParameter (p, "noiseLevel", -20.0f);
    setParameter (p, "noiseRouting", 0.5f);
    setParameter (p, "subLevel", -6.0f);
    setParameter (p, "subMode", 1.0f);
    setParameter (p, "filterReso", 0.7f);
    setParameter (p, "filterCutoff", 800.0f);
    setParameter (p, "filterEnvAmount", 24.0f);
    setParameter (p, "lfo1Depth", 0.5f);
    setParameter (p, "mod2Source", 5.0f);
    setParameter (p, "mod2Dest", 1.0f);
    setParameter (p, "mod2Amount", 0.3f);
}

/** Forces the drive-mode, filter-model, drive-position and sub-routing fades on every block. */
inline void switchModes (VorrelsAudioProcessor& p, int block)
{
    p.apvts.getRawParameterValue ("driveMode")->store ((float) (1 + block % 2));
    p.apvts.getRawParameterValue ("filterModel")->store ((float) (block % 4));
    p.apvts.getRawParameterValue ("drivePosition")->store ((float) (block % 2));
    p.apvts.getRawParameterValue ("subRouting")->store ((float) (block % 2));
}

/** Calls visit (name, preset) for every embedded factory preset, in resource order. */
inline void forEachFactoryPreset (const std::function<void (const juce::String&, const juce::XmlElement&)>& visit)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String name (BinaryData::namedResourceList[i]);
        if (! name.endsWith ("_xml") || name == "manifest_xml")
            continue;

        int size = 0;
        const auto* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
        if (auto xml = juce::parseXML (juce::String::fromUTF8 (data, size)))
            visit (name.dropLastCharacters (4), *xml);
    }
}
} // namespace benchcases
