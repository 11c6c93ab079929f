#include "ParameterExport.h"

#include <charconv>

namespace vorrels::presettools
{
namespace
{
    juce::String quoted (const juce::String& text)
    {
        return juce::JSON::toString (juce::var (text));
    }

    // The shortest text that reads back as the same float: the tool compares table values with these.
    juce::String number (float value)
    {
        char text[32] {};
        const auto result = std::to_chars (std::begin (text), std::end (text), value);
        return juce::String (text, (size_t) (result.ptr - text));
    }

    juce::String describe (const juce::AudioProcessorParameter& parameter)
    {
        // JUCE keeps a float's default only normalised, which a skewed range does not give back exactly:
        // the value of a new parameter is its default as the layout writes it.
        const float normalisedDefault = parameter.getDefaultValue();
        const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter);
        const auto id = "\"id\": " + quoted (withId != nullptr ? withId->paramID : juce::String());

        if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        {
            juce::StringArray items;
            for (const auto& item : choice->choices)
                items.add (quoted (item));
            return "{" + id + ", \"kind\": \"choice\", \"items\": [" + items.joinIntoString (", ") + "], \"default\": "
                   + juce::String (juce::roundToInt (choice->convertFrom0to1 (normalisedDefault))) + "}";
        }

        if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
            return "{" + id + ", \"kind\": \"bool\", \"default\": " + (normalisedDefault > 0.5f ? "true" : "false")
                   + "}";

        if (auto* ranged = dynamic_cast<const juce::AudioParameterFloat*> (&parameter))
        {
            const auto& range = ranged->getNormalisableRange();
            return "{" + id + ", \"kind\": \"float\", \"min\": " + number (range.start)
                   + ", \"max\": " + number (range.end) + ", \"default\": " + number (ranged->get()) + "}";
        }

        return "{" + id + ", \"kind\": \"unknown\"}";
    }
} // namespace

juce::String parametersAsJson (const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    juce::StringArray lines;
    for (auto* parameter : parameters)
        lines.add ("  " + describe (*parameter));

    return "{\"parameters\": [\n" + lines.joinIntoString (",\n") + "\n]}\n";
}
} // namespace vorrels::presettools
