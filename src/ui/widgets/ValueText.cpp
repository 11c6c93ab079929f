#include "ui/widgets/ValueText.h"

#include <cmath>

namespace vorrels::ui::widgets
{
namespace
{
    const juce::String& minus()
    {
        static const auto sign = juce::String::fromUTF8 ("\xe2\x88\x92");
        return sign;
    }

    // Exactly d decimals; JUCE's String (double, 0) would write the shortest form instead of an integer.
    juce::String decimals (double v, int d)
    {
        return d > 0 ? juce::String (v, d) : juce::String ((juce::int64) std::round (v));
    }

    // "−" + |v| for negative values, so the sign is the typographic minus.
    juce::String signedDecimals (double v, int d)
    {
        return v < 0.0 ? minus() + decimals (std::abs (v), d) : decimals (v, d);
    }

    juce::String percent (double v)
    {
        return juce::String (juce::roundToInt (v * 100.0)) + "%";
    }

    juce::String time (double seconds)
    {
        return seconds < 1.0 ? juce::String (juce::roundToInt (seconds * 1000.0)) + " ms" : decimals (seconds, 2) + " s";
    }

    // Levels at or below this read as silence.
    constexpr double silentDecibels = -90.0;
} // namespace

ValueFormat valueFormatOf (const juce::String& id)
{
    const auto isOneOf = [&id] (std::initializer_list<const char*> ids)
    {
        for (auto* candidate : ids)
            if (id == candidate)
                return true;
        return false;
    };

    if (id == "filterCutoff")
        return ValueFormat::cutoff;
    if (id == "lfo1Rate")
        return ValueFormat::rate;
    if (id == "lfoSyncBpm")
        return ValueFormat::bpm;
    if (isOneOf ({ "drive", "driveGain", "outputGain", "osc1Level", "osc2Level", "subLevel", "noiseLevel" }))
        return ValueFormat::level;
    if (id == "filterEnvAmount")
        return ValueFormat::semitones;
    if (id == "osc2Detune")
        return ValueFormat::cents;
    if (id == "osc2DetuneHz")
        return ValueFormat::detuneHz;
    if (isOneOf ({ "osc2PhaseOffset", "lfo1Phase" }))
        return ValueFormat::degrees;
    if (id.endsWith ("Attack") || id.endsWith ("Decay") || id.endsWith ("Release"))
        return ValueFormat::time;
    if (id.endsWith ("Sustain") || isOneOf ({ "lfo1Depth", "osc1DcwDepth", "osc2DcwDepth", "subDcwDepth" }))
        return ValueFormat::percent;
    if (id == "filterReso")
        return ValueFormat::plain;
    if (isOneOf ({ "oscDrift", "osc1PulseWidth", "osc2PulseWidth", "velToDrive", "velToFilterEnv" }))
        return ValueFormat::percent;
    if (id == "glideTime")
        return ValueFormat::time;
    if (id == "noiseRouting")
        return ValueFormat::percent;
    if (id.startsWith ("mod") && id.endsWith ("Amount"))
        return ValueFormat::signedPercent;

    return ValueFormat::none;
}

juce::String formatValue (ValueFormat format, double v)
{
    switch (format)
    {
        case ValueFormat::cutoff:
            return std::abs (v) < 1000.0 ? juce::String (juce::roundToInt (v)) + " Hz" : decimals (v / 1000.0, 2) + " kHz";
        case ValueFormat::rate:
            return decimals (v, 2) + " Hz";
        case ValueFormat::bpm:
            return decimals (v, 0);
        case ValueFormat::level:
            return v <= silentDecibels ? minus() + juce::String::fromUTF8 ("\xe2\x88\x9e dB") : signedDecimals (v, 1) + " dB";
        case ValueFormat::semitones:
            return (v < 0.0 ? signedDecimals (v, 1) : "+" + decimals (v, 1)) + " st";
        case ValueFormat::cents:
            return signedDecimals (v, 1) + juce::String::fromUTF8 (" \xc2\xa2");
        case ValueFormat::detuneHz:
            return signedDecimals (v, 1) + " Hz";
        case ValueFormat::degrees:
            return signedDecimals (v, 0) + juce::String::fromUTF8 ("\xc2\xb0");
        case ValueFormat::time:
            return time (v);
        case ValueFormat::percent:
            return percent (v);
        case ValueFormat::plain:
            return decimals (v, 2);
        case ValueFormat::signedPercent:
        {
            const auto r = juce::roundToInt (v * 100.0);
            return r < 0 ? minus() + juce::String (-r) + "%" : juce::String (r) + "%";
        }
        case ValueFormat::none:
            break;
    }

    return {};
}

juce::String formatParameterValue (const juce::String& parameterId, double value)
{
    return formatValue (valueFormatOf (parameterId), value);
}

ValueUnit valueUnitOf (ValueFormat format)
{
    switch (format)
    {
        case ValueFormat::cutoff:
        case ValueFormat::rate:
        case ValueFormat::detuneHz:
            return ValueUnit::hertz;
        case ValueFormat::level:
            return ValueUnit::decibels;
        case ValueFormat::semitones:
            return ValueUnit::semitones;
        case ValueFormat::cents:
            return ValueUnit::cents;
        case ValueFormat::degrees:
            return ValueUnit::degrees;
        case ValueFormat::time:
            return ValueUnit::seconds;
        case ValueFormat::percent:
        case ValueFormat::signedPercent:
            return ValueUnit::percent;
        case ValueFormat::none:
        case ValueFormat::bpm:
        case ValueFormat::plain:
            break;
    }

    return ValueUnit::plain;
}
} // namespace vorrels::ui::widgets
