/*
 * Tests the theme's font layer: the role table that gives each role an embedded face, height,
 * tracking and case; the embedded typefaces built from binary data; the helpers that turn a role's
 * text into capitals and measure it; and the symbol-fallback wrapper, which draws some symbols
 * itself and borrows system faces for characters the embedded faces lack. Most checks paint text
 * into small images through UiTestBench. They then compare the ink's bounds with the font's
 * metrics, or compare the image with one of a code point no font maps, which draws as the
 * missing-glyph box.
 */
#include "ui/theme/Fonts.h"
#include "ui/theme/SymbolFallbackTypeface.h"
#include "ui/UiTestBench.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace vorrels::ui::theme;
using vorrels::test::UiTestBench;

namespace
{
// The tests below cover only the roles listed here, in enum order.
const FontRole allRoles[] = { Wordmark, Title, Heading, Body, Small, Value, Caption, Micro, SourceLabel, Display };

// The literals in this file are UTF-8 bytes, and JUCE's plain const char* constructor expects
// ASCII, so every non-ASCII text goes through fromUTF8.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// Every character beyond ASCII that the interface's texts use.
const struct
{
    const char* name;
    const char* text;
} specialCharacters[] = {
    { "minus sign", "\xe2\x88\x92" },
    { "middle dot", "\xc2\xb7" },
    { "ellipsis", "\xe2\x80\xa6" },
    { "multiplication x", "\xe2\x9c\x95" },
    { "north east arrow", "\xe2\x86\x97" },
    { "small right triangle", "\xe2\x96\xb8" },
    { "cent", "\xc2\xa2" },
    { "degree", "\xc2\xb0" },
    { "infinity", "\xe2\x88\x9e" },
    { "right arrow", "\xe2\x86\x92" },
    { "em dash", "\xe2\x80\x94" },
};

// A code point no font maps: it draws as the face's missing-glyph box.
const juce::String unmapped = juce::String::charToString (0x10ffff);

// The shared baseline: ink limits are checked against it, minus the ascent above and plus the
// descent below.
constexpr int baselineY = 40;

// Draws the text in white from x = 10 on a 120 by 60 image; ink is then found against black. A
// single glyph fits well inside, so nothing is cut at the image edges.
juce::Image drawAlone (const juce::Font& font, const juce::String& text)
{
    return UiTestBench::paint (120, 60, [&] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawSingleLineText (text, 10, baselineY);
    });
}
} // namespace

// Pins each role's entry: the typeface index, the fallback family and style names, the height and
// tracking in pixels, and whether the role shows capitals. A change to the theme's table must be
// matched row by row here.
TEST (FontRoles, TableRows)
{
    const struct
    {
        FontRole role;
        int typeface;
        const char* family;
        const char* style;
        float height, tracking;
        bool upperCase;
    } rows[] = {
        { Wordmark, Semibold, "Inter", "Semi Bold", 12, 0.96f, false },
        { Title, WideBold, "Inter", "Bold", 20, 0, false },
        { Heading, Semibold, "Inter", "Medium", 13, 0.5f, true },
        { Body, Book, "Inter", "Regular", 14, 0, false },
        { Small, Book, "Inter", "Regular", 11, 0, false },
        { Value, WideBook, "JetBrains Mono", "Regular", 11, 0, false },
        { Caption, WideBold, "JetBrains Mono", "Medium", 10, 1.2f, true },
        { Micro, WideBold, "JetBrains Mono", "Medium", 9, 1.08f, true },
        { SourceLabel, WideBold, "JetBrains Mono", "Medium", 10, 1.2f, true },
        { Display, WideBold, "Inter", "Bold", 28, 0, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.role);
        const auto typesetting = getFontRole (row.role);
        EXPECT_EQ (typesetting.typeface, row.typeface);
        EXPECT_STREQ (typesetting.fallbackFamily, row.family);
        EXPECT_STREQ (typesetting.fallbackStyle, row.style);
        EXPECT_FLOAT_EQ (typesetting.height, row.height);
        EXPECT_FLOAT_EQ (typesetting.tracking, row.tracking);
        EXPECT_EQ (typesetting.upperCase, row.upperCase);
    }
}

TEST (FontRoles, IndexOutsideTheTableReadsAsBody)
{
    // Index 10 is one past Display, the last role; -1 and 1000 probe both sides of the table.
    for (int index : { 10, -1, 1000 })
    {
        SCOPED_TRACE (index);
        const auto typesetting = getFontRole (static_cast<FontRole> (index));
        EXPECT_EQ (typesetting.typeface, Book);
        EXPECT_FLOAT_EQ (typesetting.height, 14.0f);
        EXPECT_FLOAT_EQ (typesetting.tracking, 0.0f);
        EXPECT_FALSE (typesetting.upperCase);
        // Font equality demands that an out-of-range index builds exactly the Body font, not only
        // the same numbers.
        EXPECT_EQ (makeRoleFont (static_cast<FontRole> (index)), makeRoleFont (Body));
    }
}

TEST (EmbeddedTypefaces, EachFaceIsMadeOnceAndNamedApart)
{
    std::set<juce::String> namesAndStyles;

    // Indices 0 to 5 are the six faces; the enum is walked as plain integers.
    for (int index = 0; index < 6; ++index)
    {
        SCOPED_TRACE (index);
        const auto face = getEmbeddedTypeface (static_cast<EmbeddedTypeface> (index));
        ASSERT_NE (face, nullptr);
        // A second call returns the same pointer, so the face is built once and cached rather than
        // parsed again.
        EXPECT_EQ (face.get(), getEmbeddedTypeface (static_cast<EmbeddedTypeface> (index)).get());
        EXPECT_GT (face->getAscent(), 0.5f);

        // JUCE's glyph caches tell fonts apart by name and style, so no two faces may share both.
        EXPECT_TRUE (namesAndStyles.insert (face->getName() + "/" + face->getStyle()).second);
    }

    // One past the last face and one before the first both give nullptr.
    EXPECT_EQ (getEmbeddedTypeface (static_cast<EmbeddedTypeface> (6)), nullptr);
    EXPECT_EQ (getEmbeddedTypeface (static_cast<EmbeddedTypeface> (-1)), nullptr);
}

TEST (EmbeddedTypefaces, BytesThatAreNoFontGiveNoFace)
{
    // sizeof counts the terminating null as well; any length works, since the bytes are no font.
    const char garbage[] = "definitely not an OpenType font, just some bytes";
    EXPECT_EQ (makeTypefaceFromMemory (garbage, sizeof (garbage)), nullptr);
    EXPECT_EQ (makeTypefaceFromMemory (nullptr, 0), nullptr);
    // Real embedded bytes do parse, so the null results above come from the input, not from a
    // loader that always fails.
    EXPECT_NE (makeTypefaceFromMemory (BinaryData::UiBook_otf, (size_t) BinaryData::UiBook_otfSize), nullptr);
}

TEST (RoleFonts, FaceHeightAndTrackingOfEachRole)
{
    for (auto role : allRoles)
    {
        SCOPED_TRACE (role);
        const auto typesetting = getFontRole (role);
        const auto font = makeRoleFont (role);
        // The role's font holds the very face object that getEmbeddedTypeface caches, compared by
        // pointer.
        EXPECT_EQ (font.getTypefacePtr().get(), getEmbeddedTypeface (static_cast<EmbeddedTypeface> (typesetting.typeface)).get());
        EXPECT_FLOAT_EQ (font.getHeight(), typesetting.height);
        // JUCE's kerning factor is relative to height, so tracking in pixels is divided by it:
        // Caption 1.2 / 10 = 0.12 and Wordmark 0.96 / 12 = 0.08, the two spot checks below.
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), typesetting.tracking / typesetting.height);
    }

    EXPECT_NEAR (makeRoleFont (Caption).getExtraKerningFactor(), 0.12f, 1.0e-6f);
    EXPECT_NEAR (makeRoleFont (Wordmark).getExtraKerningFactor(), 0.08f, 1.0e-6f);
}

TEST (RoleText, UpperCaseRolesShowCapitals)
{
    // Only roles with upperCase set change the text; digits, spaces and caseless symbols pass
    // through unchanged, as the Heading case shows.
    EXPECT_EQ (roleText (Caption, "lfo 1"), "LFO 1");
    EXPECT_EQ (roleText (Body, "lfo 1"), "lfo 1");
    EXPECT_EQ (roleText (Heading, utf8 ("osc 2 \xc2\xb7 \xe2\x88\x92" "3 st")), utf8 ("OSC 2 \xc2\xb7 \xe2\x88\x92" "3 ST"));
}

TEST (TextWidth, EmptyTextIsZeroWide)
{
    // Exactly zero, not a small width rounded up to one.
    for (auto role : allRoles)
        EXPECT_EQ (textWidth (role, {}), 0) << role;
}

TEST (TextWidth, RoundsTheMeasuredWidthUpAndHoldsTheInk)
{
    // Lowercase words that the upper-case roles change, digits, a slash, a sign and, in the last
    // text, symbols the fallback wrapper draws.
    const char* texts[] = { "lfo 1", "Cutoff", "1/16", "-12.5 dB", "\xe2\x88\x92" "3 st \xc2\xb7 \xe2\x9c\x95 \xe2\x86\x97 \xe2\x96\xb8" };
    bool sawFraction = false;

    for (auto role : allRoles)
    {
        for (auto* raw : texts)
        {
            const auto text = utf8 (raw);
            SCOPED_TRACE (juce::String (role) + " " + text);
            const auto font = makeRoleFont (role);
            const auto shown = roleText (role, text);
            const auto measured = font.getStringWidthFloat (shown);
            const auto width = textWidth (role, text);

            // The width is the measured width rounded up: measured 37.3 gives 38, which lies in
            // [37.3, 38.3). The 1e-3 allows for float error when the measured width is already
            // whole.
            EXPECT_GE ((float) width, measured - 1.0e-3f);
            EXPECT_LT ((float) width, measured + 1.0f);
            // Records whether any case had a clearly fractional width, so that the rounding step
            // was exercised and not just whole numbers passed through.
            sawFraction = sawFraction || (std::abs (measured - std::round (measured)) > 0.05f);

            // Drawn from x = 0, the text's ink ends inside the measured width.
            const auto image = UiTestBench::paint (width + 20, 60, [&] (juce::Graphics& g)
            {
                g.setColour (juce::Colours::white);
                g.setFont (font);
                g.drawSingleLineText (shown, 0, baselineY);
            });
            const auto ink = UiTestBench::inkBounds (image, juce::Colours::black);
            EXPECT_FALSE (ink.isEmpty());
            // One pixel past the width is allowed for antialiased edges.
            EXPECT_LE (ink.getRight(), width + 1);
        }
    }

    EXPECT_TRUE (sawFraction) << "no text with a fractional width: rounding up went untested";
}

TEST (TextWidth, MeasuresTheRoleTextWithItsTracking)
{
    // Caption upper-cases before measuring, so both spellings give the same width.
    EXPECT_EQ (textWidth (Caption, "lfo 1"), textWidth (Caption, "LFO 1"));

    const auto untracked = makeRoleFont (Caption).withExtraKerningFactor (0.0f).getStringWidthFloat ("LFO 1");
    EXPECT_GE ((float) textWidth (Caption, "LFO 1"), untracked + 4.0f * 1.2f); // five letters, five gaps of 1.2 px
}

//==============================================================================
TEST (SpecialCharacters, EachLeavesInkInEachRoleAndIsNotTheMissingGlyphBox)
{
    for (auto role : allRoles)
    {
        const auto font = makeRoleFont (role);
        // The reference for this role: the missing-glyph box. A symbol image differing from it in
        // more than 3 pixels is taken to be a real glyph.
        const auto missingBox = drawAlone (font, unmapped);

        for (const auto& character : specialCharacters)
        {
            SCOPED_TRACE (juce::String (role) + " " + character.name);
            const auto image = drawAlone (font, utf8 (character.text));
            const auto ink = UiTestBench::inkBounds (image, juce::Colours::black);
            EXPECT_FALSE (ink.isEmpty());
            EXPECT_GT (UiTestBench::differingPixels (image, missingBox), 3);

            // The ink stays within the character's own advance and the font's line.
            const auto advance = font.getStringWidthFloat (utf8 (character.text));
            // Drawing starts at x = 10; 1 px of slack on the left and 1.5 px on the right allow
            // for antialiasing and slight overhang.
            EXPECT_GE (ink.getX(), 10 - 1);
            EXPECT_LE ((float) ink.getRight(), 10.0f + advance + 1.5f);
            EXPECT_GE ((float) ink.getY(), (float) baselineY - font.getAscent() - 1.0f);
            EXPECT_LE ((float) ink.getBottom(), (float) baselineY + font.getDescent() + 1.0f);
        }
    }
}

TEST (SpecialCharacters, StockComponentsDrawThemWithoutHelp)
{
    // Any component given a role font gets the drawn symbols: here a label and a text editor.
    const auto font = makeRoleFont (Caption);
    // The label and the editor are white on dark. The editor's outline is made transparent so its
    // border is not counted as ink.
    juce::Label label;
    label.setBounds (0, 0, 80, 24);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setFont (font);

    juce::TextEditor editor;
    editor.setBounds (0, 0, 80, 24);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    editor.setFont (font);

    // Puts the same text into both components and returns their images as a pair: the label first,
    // the editor second.
    auto paintWith = [&] (const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        editor.setText (text, false);
        return std::make_pair (UiTestBench::paint (label), UiTestBench::paint (editor));
    };

    // A missing-glyph reference for each component, since each pads and places its text
    // differently.
    const auto missingBox = paintWith (unmapped);

    // The same byte strings as three entries of specialCharacters, the ones the fallback wrapper
    // draws.
    for (const auto* symbol : { "\xe2\x9c\x95", "\xe2\x86\x97", "\xe2\x96\xb8" })
    {
        const auto [labelImage, editorImage] = paintWith (utf8 (symbol));
        EXPECT_FALSE (UiTestBench::inkBounds (labelImage, juce::Colours::black).isEmpty()) << symbol;
        EXPECT_GT (UiTestBench::differingPixels (labelImage, missingBox.first), 3) << symbol;
        EXPECT_FALSE (UiTestBench::inkBounds (editorImage, juce::Colours::black).isEmpty()) << symbol;
        EXPECT_GT (UiTestBench::differingPixels (editorImage, missingBox.second), 3) << symbol;
    }
}

//==============================================================================
TEST (SymbolFallbackTypeface, TheEmbeddedFacesLackTheDrawnSymbols)
{
    // The raw face without the wrapper, to show that the symbols the wrapper draws are really
    // absent from it.
    auto bare = makeTypefaceFromMemory (BinaryData::UiWideBold_otf, (size_t) BinaryData::UiWideBold_otfSize);
    ASSERT_NE (bare, nullptr);

    for (auto symbol : SymbolFallbackTypeface::drawnCharacters)
        EXPECT_TRUE (SymbolFallbackTypeface::faceLacksGlyph (*bare, symbol)) << (int) symbol;

    // Characters the face does have must report false, so faceLacksGlyph cannot pass by always
    // answering true.
    for (auto present : { (juce::juce_wchar) 'A', (juce::juce_wchar) 0x2212, (juce::juce_wchar) 0x2192 })
        EXPECT_FALSE (SymbolFallbackTypeface::faceLacksGlyph (*bare, present)) << (int) present;
}

TEST (SymbolFallbackTypeface, KeepsTheFaceAdvancesAndKerningAroundDrawnSymbols)
{
    auto bare = makeTypefaceFromMemory (BinaryData::UiBook_otf, (size_t) BinaryData::UiBook_otfSize);
    auto wrapped = SymbolFallbackTypeface::wrap (bare);
    ASSERT_NE (wrapped, nullptr);
    // Wrapping no face gives no face.
    EXPECT_EQ (SymbolFallbackTypeface::wrap (nullptr), nullptr);

    // Plain text measures exactly as in the face.
    EXPECT_FLOAT_EQ (wrapped->getStringWidth ("AVAVTo 1/16"), bare->getStringWidth ("AVAVTo 1/16"));

    // A drawn symbol splits the text into runs of the face's own glyphs, one glyph per character.
    const auto cross = juce::String::charToString (0x2715);
    const auto mixed = "AV" + cross + "AV";
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    // Five characters give five glyphs and six offsets, the last offset being the end of the text.
    // Offset 2, where the cross starts, equals the width of "AV" with its kerning, and offset 3
    // lies one cross width further on.
    wrapped->getGlyphPositions (mixed, glyphs, offsets);
    ASSERT_EQ (glyphs.size(), 5);
    ASSERT_EQ (offsets.size(), 6);

    const auto crossWidth = wrapped->getStringWidth (cross);
    EXPECT_GT (crossWidth, 0.2f);
    EXPECT_NEAR (offsets[2], bare->getStringWidth ("AV"), 1.0e-6f);
    EXPECT_NEAR (offsets[3], offsets[2] + crossWidth, 1.0e-6f);
    EXPECT_NEAR (offsets[5], 2.0f * bare->getStringWidth ("AV") + crossWidth, 1.0e-5f);
    EXPECT_NEAR (wrapped->getStringWidth (mixed), offsets[5], 1.0e-6f);

    juce::Path outline;
    // glyphs[2] is the cross, whose outline the wrapper supplies itself.
    EXPECT_TRUE (wrapped->getOutlineForGlyph (glyphs[2], outline));
    EXPECT_FALSE (outline.isEmpty());
}

//==============================================================================
namespace
{
// Names in several scripts, as a user may give a preset.
const struct
{
    const char* script;
    const char* text;
} namesInAnyScript[] = {
    { "Latin with accents", "Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e \xc3\x85\xc3\xb1\xc5\x93" },
    { "Cyrillic", "\xd0\x91\xd0\xb0\xd1\x81 1" },
    { "Greek", "\xce\x92\xce\xac\xcf\x83\xce\xb7" },
    { "Japanese kana", "\xe3\x83\x99\xe3\x83\xbc\xe3\x82\xb9" },
    { "Chinese", "\xe4\xbd\x8e\xe9\x9f\xb3 2" },
};

} // namespace

TEST (NamesInAnyScript, EveryRoleDrawsEveryCharacterWithSomeFace)
{
    for (auto role : allRoles)
    {
        const auto font = makeRoleFont (role);
        // The missing-glyph reference for this role.
        const auto missingBox = drawAlone (font, unmapped);

        for (const auto& name : namesInAnyScript)
        {
            SCOPED_TRACE (juce::String (role) + " " + name.script);
            const auto text = roleText (role, utf8 (name.text));
            // UiTestBench counts characters that no face can draw; none may be left.
            EXPECT_EQ (UiTestBench::missingGlyphs (font, text), 0);

            // Each character leaves ink of its own, not the box, inside the font's line.
            for (auto t = text.getCharPointer(); ! t.isEmpty();)
            {
                const auto c = juce::String::charToString (t.getAndAdvance());
                if (c == " ")
                    continue;
                const auto image = drawAlone (font, c);
                const auto ink = UiTestBench::inkBounds (image, juce::Colours::black);
                EXPECT_FALSE (ink.isEmpty()) << c;
                EXPECT_GT (UiTestBench::differingPixels (image, missingBox), 3) << c;
                // Within the line, give or take an accent over a capital.
                const float slack = 0.3f * font.getHeight() + 1.0f;
                EXPECT_GE ((float) ink.getY(), (float) baselineY - font.getAscent() - slack) << c;
                EXPECT_LE ((float) ink.getBottom(), (float) baselineY + font.getDescent() + slack) << c;
            }
        }
    }
}

TEST (NamesInAnyScript, TheEmbeddedFacesKeepWhatTheyHave)
{
    auto bare = makeTypefaceFromMemory (BinaryData::UiBook_otf, (size_t) BinaryData::UiBook_otfSize);
    auto wrapped = SymbolFallbackTypeface::wrap (bare);
    ASSERT_NE (wrapped, nullptr);
    // The cast to a reference throws std::bad_cast, failing the test, if wrap returned some other
    // kind of typeface.
    auto& fallback = dynamic_cast<SymbolFallbackTypeface&> (*wrapped);

    // Accented Latin is the face's own; Cyrillic and CJK come from the system's faces.
    for (auto own : { (juce::juce_wchar) 'A', (juce::juce_wchar) 0xe8, (juce::juce_wchar) 0xfb })
        EXPECT_FALSE (fallback.drawsWithSystemFace (own)) << (int) own;
    for (auto borrowed : { (juce::juce_wchar) 0x0411, (juce::juce_wchar) 0x30d9, (juce::juce_wchar) 0x4f4e })
        EXPECT_TRUE (fallback.drawsWithSystemFace (borrowed)) << (int) borrowed;

    // Text the face covers measures exactly as before; a borrowed character adds its own advance.
    EXPECT_FLOAT_EQ (wrapped->getStringWidth (utf8 ("Cr\xc3\xa8me AV")), bare->getStringWidth (utf8 ("Cr\xc3\xa8me AV")));
    const auto cyrillic = juce::String::charToString (0x0411);
    // A borrowed character splits the text into runs: the face's own runs keep their widths, and
    // the borrowed character adds only its own advance.
    EXPECT_NEAR (wrapped->getStringWidth ("AV" + cyrillic + "AV"),
                 bare->getStringWidth ("AV") + wrapped->getStringWidth (cyrillic) + bare->getStringWidth ("AV"), 0.001f);
    EXPECT_GT (wrapped->getStringWidth (cyrillic), 0.2f);

    // A character no face has still shows the face's own box.
    EXPECT_FALSE (fallback.drawsWithSystemFace (0x10ffff));
}
