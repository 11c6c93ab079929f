/*
 * Turns a parameter's value into display text. A table maps each parameter id to a ValueFormat,
 * and valueFormatOf finds an id by a linear scan. formatValue switches on the format and uses
 * small helpers for fixed decimals, signed numbers, percent and time, all sharing one minus sign.
 * valueUnitOf maps each format to the unit a typed value is read in, which keeps display and entry
 * paired. An id missing from the table gets ValueFormat::none, which formats to empty text and is
 * read as plain.
 */
#include "ui/widgets/ValueText.h"

#include <cmath>

namespace vorrels::ui::widgets
{
namespace
{
    const juce::String& minus()
    {
        // A function-local static, so the string is built once on first use and every caller
        // shares it by reference.
        static const auto sign = juce::String::fromUTF8 ("\xe2\x88\x92");
        return sign;
    }

    // Exactly d decimals; JUCE's String (double, 0) would write the shortest form instead of an integer.
    juce::String decimals (double v, int d)
    {
        // With zero decimals the value is rounded to an integer, so 119.6 gives 120 and 2.5 gives
        // 3. A negative d also takes this branch.
        return d > 0 ? juce::String (v, d) : juce::String ((juce::int64) std::round (v));
    }

    // "−" + |v| for negative values, so the sign is the typographic minus.
    juce::String signedDecimals (double v, int d)
    {
        // The test is on v before rounding, so -0.01 with one decimal shows the minus sign
        // followed by 0.0.
        return v < 0.0 ? minus() + decimals (std::abs (v), d) : decimals (v, d);
    }

    juce::String percent (double v)
    {
        // Takes a 0..1 value to whole percent with no clamping: 0.354 gives 35% and 1.2 gives
        // 120%.
        return juce::String (juce::roundToInt (v * 100.0)) + "%";
    }

    juce::String time (double seconds)
    {
        // The branch is chosen before rounding. 0.0054 gives 5 ms and 1.234 gives 1.23 s, while
        // 0.9996 gives 1000 ms.
        return seconds < 1.0 ? juce::String (juce::roundToInt (seconds * 1000.0)) + " ms" : decimals (seconds, 2) + " s";
    }

    // Levels at or below this read as silence.
    constexpr double silentDecibels = -90.0;
} // namespace

namespace
{
    // The format of every parameter shown as a number; the rest (choices, switches) have none.
    const std::pair<const char*, ValueFormat> formats[] = {
        { "filterCutoff", ValueFormat::cutoff },
        { "lfo1Rate", ValueFormat::rate },
        { "lfoSyncBpm", ValueFormat::bpm },
        { "drive", ValueFormat::level },
        { "driveGain", ValueFormat::level },
        { "outputGain", ValueFormat::level },
        { "osc1Level", ValueFormat::level },
        { "osc2Level", ValueFormat::level },
        { "subLevel", ValueFormat::level },
        { "noiseLevel", ValueFormat::level },
        { "filterEnvAmount", ValueFormat::semitones },
        { "osc2Detune", ValueFormat::cents },
        { "osc2DetuneHz", ValueFormat::detuneHz },
        { "osc2PhaseOffset", ValueFormat::degrees },
        { "lfo1Phase", ValueFormat::degrees },
        { "osc1DcwAttack", ValueFormat::time },
        { "osc1DcwDecay", ValueFormat::time },
        { "osc1DcwSustain", ValueFormat::percent },
        { "osc1DcwRelease", ValueFormat::time },
        { "osc2DcwAttack", ValueFormat::time },
        { "osc2DcwDecay", ValueFormat::time },
        { "osc2DcwSustain", ValueFormat::percent },
        { "osc2DcwRelease", ValueFormat::time },
        { "filterAttack", ValueFormat::time },
        { "filterDecay", ValueFormat::time },
        { "filterSustain", ValueFormat::percent },
        { "filterRelease", ValueFormat::time },
        { "ampAttack", ValueFormat::time },
        { "ampDecay", ValueFormat::time },
        { "ampSustain", ValueFormat::percent },
        { "ampRelease", ValueFormat::time },
        { "glideTime", ValueFormat::time },
        { "lfo1Depth", ValueFormat::percent },
        { "osc1DcwDepth", ValueFormat::percent },
        { "osc2DcwDepth", ValueFormat::percent },
        { "subDcwDepth", ValueFormat::percent },
        { "oscDrift", ValueFormat::percent },
        { "osc1PulseWidth", ValueFormat::percent },
        { "osc2PulseWidth", ValueFormat::percent },
        { "velToDrive", ValueFormat::percent },
        { "velToFilterEnv", ValueFormat::percent },
        { "noiseRouting", ValueFormat::percent },
        { "filterReso", ValueFormat::plain },
        { "mod1Amount", ValueFormat::signedPercent },
        { "mod2Amount", ValueFormat::signedPercent },
        { "mod3Amount", ValueFormat::signedPercent },
        { "mod4Amount", ValueFormat::signedPercent },
    };
} // namespace

// The match is exact and case-sensitive, and the first entry wins. An unknown or empty id gives
// none.
ValueFormat valueFormatOf (const juce::String& id)
{
    for (const auto& [candidate, format] : formats)
        if (id == candidate)
            return format;

    return ValueFormat::none;
}

juce::StringArray formattedParameterIds()
{
    // Ids come out in table order.
    juce::StringArray ids;
    for (const auto& entry : formats)
        ids.add (entry.first);
    return ids;
}

juce::String formatValue (ValueFormat format, double v)
{
    switch (format)
    {
        case ValueFormat::cutoff:
            // Switches to kHz at an absolute 1000. 632.4 gives 632 Hz and 1000 gives 1.00 kHz, but
            // 999.6 stays in the Hz branch and shows 1000 Hz.
            return std::abs (v) < 1000.0 ? juce::String (juce::roundToInt (v)) + " Hz" : decimals (v / 1000.0, 2) + " kHz";
        case ValueFormat::rate:
            return decimals (v, 2) + " Hz";
        case ValueFormat::bpm:
            return decimals (v, 0);
        case ValueFormat::level:
            // At or below silentDecibels the text is the fixed silence label. Above it the value
            // has one decimal and the shared minus, so -6.04 gives the minus then 6.0 dB.
            return v <= silentDecibels ? minus() + juce::String::fromUTF8 ("\xe2\x88\x9e dB") : signedDecimals (v, 1) + " dB";
        case ValueFormat::semitones:
            // Zero and positive values get an explicit plus, so 12 gives +12.0 st and 0 gives +0.0
            // st.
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
            // Rounding happens before the sign test, so -0.004 gives 0% with no minus, unlike
            // signedDecimals.
            const auto r = juce::roundToInt (v * 100.0);
            return r < 0 ? minus() + juce::String (-r) + "%" : juce::String (r) + "%";
        }
        case ValueFormat::none:
            break;
    }

    // Reached for none. The empty text tells the caller to fall back to the parameter's own text.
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
        // These formats have no unit of their own, so typed values for them are read as plain
        // numbers.
        case ValueFormat::none:
        case ValueFormat::bpm:
        case ValueFormat::plain:
            break;
    }

    return ValueUnit::plain;
}
} // namespace vorrels::ui::widgets
