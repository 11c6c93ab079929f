// Writes the processor's parameters for the preset tool: ExportParameters tools/presets/parameters.json
#include "ParameterExport.h"

#include "core/PluginProcessor.h"

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce; // the processor is a timer
    VorrelsAudioProcessor processor;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto text = vorrels::presettools::parametersAsJson (processor.getParameters());
    return file.replaceWithText (text, false, false, "\n") ? 0 : 1;
}
