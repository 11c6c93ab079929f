/*
 * Tests parseTypedValue, which reads the leading number of typed text and scales it by a suffix
 * only when that suffix belongs to the given ValueUnit. The cases cover suffixes with and without
 * a space, upper and lower case, UTF-8 signs and unit symbols, bare numbers in the parameter's own
 * units, partial decimals, a second decimal point that ends the number, and minus infinity, which
 * only decibels accept.
 */
#include "ui/widgets/TypedValue.h"

#include <gtest/gtest.h>

#include <cmath>

using vorrels::ui::widgets::parseTypedValue;
using vorrels::ui::widgets::ValueUnit;

TEST (TypedValue, ReadsNumbersInTheUnitsShown)
{
    struct Case
    {
        const char* text; // UTF-8
        ValueUnit unit;
        double expected;
    };

    const Case cases[] = {
        { "1.5 kHz", ValueUnit::hertz, 1500.0 },
        { "1.5k", ValueUnit::hertz, 1500.0 },
        { "1.5 KHZ", ValueUnit::hertz, 1500.0 },
        { "440 Hz", ValueUnit::hertz, 440.0 },
        { "440", ValueUnit::hertz, 440.0 },
        { "250 ms", ValueUnit::seconds, 0.25 },
        { "250ms", ValueUnit::seconds, 0.25 },
        { "1.25 s", ValueUnit::seconds, 1.25 },
        { "2", ValueUnit::seconds, 2.0 },
        { "35%", ValueUnit::percent, 0.35 },
        { "35 %", ValueUnit::percent, 0.35 },
        { "\xe2\x88\x92" "35%", ValueUnit::percent, -0.35 },
        { "0.35", ValueUnit::percent, 0.35 },
        { "50", ValueUnit::percent, 50.0 }, // a bare number is in the parameter's own units
        { "-6 dB", ValueUnit::decibels, -6.0 },
        { "\xe2\x88\x92" "6 dB", ValueUnit::decibels, -6.0 },
        { "  -6.0dB  ", ValueUnit::decibels, -6.0 },
        { "+12.0 st", ValueUnit::semitones, 12.0 },
        { "7.0 \xc2\xa2", ValueUnit::cents, 7.0 },
        { "\xe2\x88\x92" "90\xc2\xb0", ValueUnit::degrees, -90.0 },
        { ".5", ValueUnit::plain, 0.5 },
        { "3.", ValueUnit::plain, 3.0 },
        { "632.4555", ValueUnit::plain, 632.4555 },
        { "1.2.3", ValueUnit::plain, 1.2 },
        { "5k", ValueUnit::seconds, 5.0 },   // a suffix of another unit is ignored
        { "5 ms", ValueUnit::hertz, 5.0 },
    };

    for (const auto& c : cases)
    {
        // Decodes the case from UTF-8, because several cases hold escaped multibyte characters.
        const auto parsed = parseTypedValue (juce::String::fromUTF8 (c.text), c.unit);
        ASSERT_TRUE (parsed.has_value()) << c.text;
        EXPECT_NEAR (*parsed, c.expected, 1.0e-9) << c.text;
    }
}

TEST (TypedValue, TextWithoutALeadingNumberReadsAsNothing)
{
    // Empty or blank text, text that starts with letters, a lone sign or point, and a sign
    // separated from its digits by a space all yield no value.
    for (const auto* text : { "", "   ", "abc", "kHz 5", "-", "\xe2\x88\x92", ".", "+", "- 6", "dB" })
        EXPECT_FALSE (parseTypedValue (juce::String::fromUTF8 (text), ValueUnit::plain).has_value()) << text;
}

TEST (TypedValue, MinusInfinityOnlyForDecibels)
{
    for (const auto* text : { "\xe2\x88\x92\xe2\x88\x9e dB", "-inf", "-INF dB" })
    {
        const auto parsed = parseTypedValue (juce::String::fromUTF8 (text), ValueUnit::decibels);
        ASSERT_TRUE (parsed.has_value()) << text;
        EXPECT_TRUE (std::isinf (*parsed) && *parsed < 0.0) << text;
    }

    // The same text under the plain unit has no number to read.
    EXPECT_FALSE (parseTypedValue ("-inf", ValueUnit::plain).has_value());
}
