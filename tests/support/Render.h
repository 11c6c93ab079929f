#pragma once

#include "core/PluginProcessor.h"

#include <vector>

namespace testsupport
{
/** A prepared processor that renders notes through processBlock, block by block. */
struct Synth
{
    explicit Synth (double sampleRate = 44100.0, int blockSize = 512);

    void set (const char* id, float realValue);
    float get (const char* id) const;

    /** Renders numSamples with the given events (at sample offsets from the start); returns both channels. */
    struct Output
    {
        std::vector<float> left, right;
    };
    struct Event
    {
        int offset;
        juce::MidiMessage message;
    };
    Output render (int numSamples, const std::vector<Event>& events = {});

    VorrelsAudioProcessor processor;
    double sampleRate;
    int blockSize;
};

/** Frequency from rising zero crossings of a steady section. */
double zeroCrossingFrequency (const std::vector<float>& signal, double sampleRate, size_t from, size_t to);

float peak (const std::vector<float>& signal, size_t from, size_t to);
float rms (const std::vector<float>& signal, size_t from, size_t to);
} // namespace testsupport
