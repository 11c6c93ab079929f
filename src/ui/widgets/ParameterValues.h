#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorrels::ui::widgets
{
/** A parameter's value in its own units: normalised value clamped to 0..1, converted and snapped. */
inline double realValueOf (const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    return (double) range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getValue())));
}

/** Writes a normalised value, clamped to 0..1, inside one change gesture. */
inline void writeNormalisedInGesture (juce::RangedAudioParameter& parameter, double normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, normalised));
    parameter.endChangeGesture();
}
} // namespace vorrels::ui::widgets
