#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorrels::presettools
{
/**
    The parameters of a new processor (its values still the defaults) as the preset tool reads them
    (tools/presets/parameters.json): one line per parameter in the order of creation with its id and kind
    ("float", "choice", "bool"); for a float its range and default in its own units, for a choice its
    items and default index, for a switch its default. Numbers are written in the shortest form that
    reads back as the same float.
*/
juce::String parametersAsJson (const juce::Array<juce::AudioProcessorParameter*>& parameters);
} // namespace vorrels::presettools
