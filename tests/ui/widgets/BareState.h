/*
 * Gives widget tests a parameter state whose only parameter is "unrelated", so controls bound to
 * parameter IDs it lacks can still be built. The struct derives privately from
 * juce::AudioProcessor because AudioProcessorValueTreeState needs a processor to hold its
 * parameters. Its processor overrides do nothing or return fixed values.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorrels::test
{
/** A parameter state holding one unrelated parameter: for controls whose parameters are missing. */
struct BareState : private juce::AudioProcessor
{
    // The state is built from *this with no undo manager.
    BareState() : state (*this, nullptr, "PARAMS", makeLayout()) {}

    juce::AudioProcessorValueTreeState state;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        // A 0..1 float with default 0.5 and version hint 1.
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "unrelated", 1 }, "unrelated",
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
        return layout;
    }

    const juce::String getName() const override { return "bare"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace vorrels::test
