#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace vorrels
{
/**
    The single monophonic voice, driven by the processor on the audio thread.

    Not yet voiced: it follows notes and controls but renders silence.
*/
class SynthVoice
{
public:
    explicit SynthVoice (juce::AudioProcessorValueTreeState& state);

    void prepare (double newSampleRate, int maximumBlockSize);
    int latencySamples() const noexcept { return 0; }

    void noteOn (int note, float noteVelocity, bool legato) noexcept;
    void releaseAll() noexcept;

    /** Adds the voice's output to buffer from startSample for numSamples. */
    void render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    // Inputs written by the processor on the audio thread.
    std::atomic<float> modWheel { 0.0f };
    std::atomic<float> aftertouch { 0.0f };
    float pitchBendSemitones = 0.0f;
    float tempoBpm = 0.0f;

    /** Note of the last noteOn, -1 after releaseAll. */
    int soundingNote = -1;

private:
    juce::AudioProcessorValueTreeState& parameters;
    double sampleRate = 44100.0;
    float velocity = 1.0f;
};
} // namespace vorrels
