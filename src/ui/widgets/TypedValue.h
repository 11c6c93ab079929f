#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vorrels::ui::widgets
{
/** The unit a control shows its value in, which decides how a typed suffix scales the number. */
enum class ValueUnit
{
    plain,     // suffix ignored
    hertz,     // "k" / "kHz" multiply by 1000
    seconds,   // "ms" divides by 1000
    percent,   // "%" divides by 100 (the value is 0..1 shown as percent)
    decibels,  // suffix ignored; "−∞" or "-inf" reads as minus infinity
    semitones, // suffix ignored
    cents,     // suffix ignored
    degrees    // suffix ignored
};

/**
    Reads a typed value in the units a control shows: a leading decimal number (sign '+', ASCII '-' or
    U+2212), then an optional unit. "1.5 kHz" and "1.5k" give 1500 for hertz, "250 ms" 0.25 for seconds,
    "35%" 0.35 for percent, "-6 dB" and "−6 dB" -6. A bare number is taken in the control's own units.
    Nothing when the text does not begin with a number. The caller holds the result to its range
    (for decibels it may be minus infinity).
*/
std::optional<double> parseTypedValue (const juce::String& text, ValueUnit unit);
} // namespace vorrels::ui::widgets
