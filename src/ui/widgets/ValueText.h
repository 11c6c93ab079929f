#pragma once

#include "ui/widgets/TypedValue.h"

#include <juce_core/juce_core.h>

namespace vorrels::ui::widgets
{
/** How a parameter's value is written as text, decided once by its id. */
enum class ValueFormat
{
    none,          // no text of its own: the caller falls back to the parameter's
    cutoff,        // "632 Hz", "1.00 kHz"
    rate,          // "1.00 Hz"
    bpm,           // "120"
    level,         // "−6.0 dB", "−∞ dB" at or below -90
    semitones,     // "+12.0 st", "−12.0 st"
    cents,         // "7.0 ¢", "−7.0 ¢"
    detuneHz,      // "1.5 Hz", "−1.5 Hz"
    degrees,       // "90°", "−90°"
    time,          // "5 ms", "1.00 s"
    percent,       // "35%"
    plain,         // "0.50"
    signedPercent  // "−35%", "35%"
};

/** The format of a parameter id ("filterCutoff", "ampAttack", "mod2Amount", ...). */
ValueFormat valueFormatOf (const juce::String& parameterId);

/** Every parameter id that valueFormatOf gives a format. */
juce::StringArray formattedParameterIds();

/** The value in the parameter's own units (Hz, s, dB, st, ¢, °, 0..1) as the format writes it;
    empty for ValueFormat::none. Minus signs are U+2212. */
juce::String formatValue (ValueFormat format, double value);

/** formatValue of the id's format. */
juce::String formatParameterValue (const juce::String& parameterId, double value);

/** The unit a typed value is read in for a format (see parseTypedValue). */
ValueUnit valueUnitOf (ValueFormat format);
} // namespace vorrels::ui::widgets
