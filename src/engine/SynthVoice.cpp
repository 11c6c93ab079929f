#include "engine/SynthVoice.h"

namespace vorrels
{
SynthVoice::SynthVoice (juce::AudioProcessorValueTreeState& state) : parameters (state) {}

void SynthVoice::prepare (double newSampleRate, int maximumBlockSize)
{
    juce::ignoreUnused (maximumBlockSize);
    sampleRate = newSampleRate;
}

void SynthVoice::noteOn (int note, float noteVelocity, bool legato) noexcept
{
    juce::ignoreUnused (legato);
    soundingNote = note;
    velocity = noteVelocity;
}

void SynthVoice::releaseAll() noexcept
{
    soundingNote = -1;
}

void SynthVoice::render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    juce::ignoreUnused (buffer, startSample, numSamples, parameters);
}
} // namespace vorrels
