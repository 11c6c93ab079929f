/*
 * Renders every factory preset at notes 36, 60 and 84 through a freshly prepared processor and
 * checks that the output stays finite and peaks between -30 dBFS and full scale. renderNote drives
 * processBlock block by block, with a note-on in the first block and a note-off at heldBlocks, and
 * folds every sample into a Render. The test gathers all outcomes first and checks the peaks
 * afterwards.
 */
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using vorrels::test::FactoryPreset;
using vorrels::test::factoryPresets;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct Render
{
    float peak = 0.0f;
    bool finite = true;
};

/** Plays one note at full velocity for 1.5 s, releases it and renders 0.5 s more. */
Render renderNote (const FactoryPreset& preset, int note)
{
    // A new processor per note keeps voices, envelopes and parameter state from one render out of
    // the next.
    VorrelsAudioProcessor processor;
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    vorrels::test::loadFactoryPreset (processor, preset);

    Render result;
    juce::AudioBuffer<float> buffer (2, blockSize);
    // Integer division drops partial blocks: 72000 / 512 gives 140 held blocks and 96000 / 512
    // gives 187 in total, so the note-off lands at sample 71680 and rendering stops slightly short
    // of 2 s.
    const int heldBlocks = (int) (1.5 * sampleRate) / blockSize;
    const int totalBlocks = (int) (2.0 * sampleRate) / blockSize;

    for (int block = 0; block < totalBlocks; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
        if (block == heldBlocks)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);

        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const float sample = buffer.getSample (channel, i);
                // Once any sample on either channel is NaN or infinite, finite stays false for the
                // rest of the render.
                result.finite = result.finite && std::isfinite (sample);
                result.peak = std::max (result.peak, std::abs (sample));
            }
        }
    }
    return result;
}

TEST (FactoryPresetRender, EveryPresetPlaysNotes36To84BetweenMinus30And0Dbfs)
{
    struct Outcome
    {
        juce::String name;
        int note;
        Render render;
    };
    std::vector<Outcome> outcomes;

    for (const auto& preset : factoryPresets())
    {
        for (const int note : { 36, 60, 84 })
        {
            outcomes.push_back ({ preset.entry->displayName, note, renderNote (preset, note) });
            EXPECT_TRUE (outcomes.back().render.finite) << preset.entry->displayName << ", note " << note;
        }
    }

    // -30 dBFS as linear gain, about 0.0316; the dB figure in each message is only for reading,
    // with -999 marking a silent render.
    const float quietest = std::pow (10.0f, -30.0f / 20.0f);
    for (const auto& outcome : outcomes)
    {
        const float peakDb = outcome.render.peak > 0.0f ? 20.0f * std::log10 (outcome.render.peak) : -999.0f;
        EXPECT_GE (outcome.render.peak, quietest) << outcome.name << ", note " << outcome.note << ": " << peakDb << " dBFS";
        EXPECT_LE (outcome.render.peak, 1.0f) << outcome.name << ", note " << outcome.note << ": " << peakDb << " dBFS";
    }
}
} // namespace
