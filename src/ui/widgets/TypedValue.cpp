/*
 * Parses what a user types into a value chip: an optional sign, decimal digits with at most one
 * point, then a unit suffix that scales the number by the control's unit.
 */
#include "ui/widgets/TypedValue.h"

#include <limits>

namespace vorrels::ui::widgets
{
namespace
{
    constexpr juce::juce_wchar minusSign = 0x2212;
    constexpr juce::juce_wchar infinitySign = 0x221e;
} // namespace

std::optional<double> parseTypedValue (const juce::String& text, ValueUnit unit)
{
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();
    bool negative = false;

    // The sign is applied only at the end, so the suffix scaling always works on a positive
    // number.
    if (*p == '-' || *p == minusSign)
    {
        negative = true;
        ++p;
    }
    else if (*p == '+')
    {
        ++p;
    }

    // Checked before any digits, so "-inf" and "infinity" both read as infinities, but only for
    // decibels.
    if (unit == ValueUnit::decibels
        && (*p == infinitySign || juce::String (p).startsWithIgnoreCase ("inf")))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    juce::String digits;
    bool anyDigit = false, seenPoint = false;

    // Stops at the first character that is neither a digit nor the first point. Example: "1.2.3k"
    // keeps "1.2" and leaves ".3k" as the suffix, which hertz ignores because it does not start
    // with k.
    for (;; ++p)
    {
        const auto c = *p;

        if (c >= '0' && c <= '9')
            anyDigit = true;
        else if (c == '.' && ! seenPoint)
            seenPoint = true;
        else
            break;

        digits += c;
    }

    // A lone point or sign has no digit and gives nothing.
    if (! anyDigit)
        return std::nullopt;

    auto value = digits.getDoubleValue();
    const auto suffix = juce::String (p).trimStart().toLowerCase();

    switch (unit)
    {
        case ValueUnit::hertz:
            if (suffix.startsWith ("k"))
                value *= 1000.0;
            break;

        case ValueUnit::seconds:
            if (suffix.startsWith ("ms"))
                value *= 0.001;
            break;

        case ValueUnit::percent:
            if (suffix.startsWith ("%"))
                value *= 0.01;
            break;

        case ValueUnit::plain:
        case ValueUnit::decibels:
        case ValueUnit::semitones:
        case ValueUnit::cents:
        case ValueUnit::degrees:
            break;
    }

    return negative ? -value : value;
}
} // namespace vorrels::ui::widgets
