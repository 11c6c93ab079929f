/*
 * Pins every palette colour and the modulation-source colours to exact ARGB values, so a change to
 * any of them fails here. sourceColour matches the source id exactly and case-sensitively, and any
 * other string, including the empty one, gets the accent colour.
 */
#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

using namespace vorrels::ui::theme;

// The second group holds near-misses of real ids (other case, another number, a trailing space)
// plus the empty string, and each must fall back to the accent.
TEST (SourceColour, EachSourceIdAndTheRest)
{
    const struct
    {
        const char* id;
        juce::uint32 argb;
    } cases[] = {
        { "lfo1", 0xffc8f500 },      { "dcw1Env", 0xff7ab8ff },   { "dcw2Env", 0xffb98cff },
        { "velocity", 0xfff2f4e8 },  { "key", 0xffa8b2be },       { "modwheel", 0xff39d4ff },
        { "aftertouch", 0xffff6ac1 },
        // Exact, case-sensitive match; anything else is the accent.
        { "LFO1", 0xffc8f500 },      { "Velocity", 0xffc8f500 },  { "", 0xffc8f500 },
        { "lfo2", 0xffc8f500 },      { "key ", 0xffc8f500 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (sourceColour (c.id).getARGB(), c.argb) << c.id;

    EXPECT_EQ (sourceColour ("LFO1"), accent);
    // lfo1's own colour and the fallback are the same value, so the two cannot be told apart by
    // colour.
    EXPECT_EQ (sourceColour ("lfo1"), accent); // the same colour by value
    // "Key" falls back to the accent, which differs from the colour "key" has of its own.
    EXPECT_NE (sourceColour ("Key"), sourceColour ("key"));
}

// The name column only labels a failing row.
TEST (Palette, Values)
{
    const struct
    {
        const char* name;
        juce::Colour colour;
        juce::uint32 argb;
    } rows[] = {
        { "background", background, 0xff090a0b },   { "well", well, 0xff070809 },
        { "surface", surface, 0xff111519 },         { "raised", raised, 0xff1a2025 },
        { "border", border, 0xff4d5a63 },           { "textDisabled", textDisabled, 0xff5e6870 },
        { "textMuted", textMuted, 0xff97a4ad },     { "text", text, 0xffc5cdd3 },
        { "textBright", textBright, 0xfff2f4e8 },   { "accent", accent, 0xffc8f500 },
        { "accentSoft", accentSoft, 0xffedff77 },   { "accentDeep", accentDeep, 0xff203000 },
        { "accentTint", accentTint, 0x1fc7f500 },   { "focus", focus, 0xffd7ff37 },
        { "modulation", modulation, 0xff55b9ff },   { "hot", hot, 0xffff3c77 },
        { "driveAccent", driveAccent, 0xffff7a1a }, { "hoverOverlay", hoverOverlay, 0x12ffffff },
        { "pressedOverlay", pressedOverlay, 0x3d000000 }, { "disabledOverlay", disabledOverlay, 0x66000000 },
    };

    for (const auto& row : rows)
        EXPECT_EQ (row.colour.getARGB(), row.argb) << row.name;
}
