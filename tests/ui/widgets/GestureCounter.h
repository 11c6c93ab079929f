#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorrels::test
{
/** Counts the change gestures and value changes of one parameter, as a host would see them. */
struct GestureCounter : public juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override
    {
        ++changes;
        if (open == 0)
            ++changesOutsideGesture;
    }

    void parameterGestureChanged (int, bool starting) override
    {
        if (starting)
        {
            ++begins;
            ++open;
        }
        else
        {
            ++ends;
            --open;
        }
    }

    /** Exactly one begin and one end, and every change between them. */
    bool oneGesture() const { return begins == 1 && ends == 1 && changesOutsideGesture == 0; }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, open = 0, changes = 0, changesOutsideGesture = 0;

    JUCE_DECLARE_NON_COPYABLE (GestureCounter)
};
} // namespace vorrels::test
