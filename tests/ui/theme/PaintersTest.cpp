/*
 * Tests the theme painters by drawing each onto a black backdrop and sampling pixels against
 * colours worked out from the palette. The painters are the chip and card backgrounds, captions,
 * text-editor styling and label setup. For chips, the helpers model the expected layers. The body
 * is raised, or the brightened and accent-tinted colour when on. Then come the hover, pressed and
 * disabled washes, and last an outline chosen by priority. Captions and the editor and label
 * setters are checked against plain framework calls or their stored colours and fonts.
 */
#include "ui/theme/Theme.h"
#include "ui/UiTestBench.h"

#include <gtest/gtest.h>

using namespace vorrels::ui::theme;
using vorrels::test::UiTestBench;

namespace
{
// Black, so that any ink shows up against it and untouched pixels can be checked against a known
// colour.
const auto backdrop = juce::Colours::black;

// The chip sits at (10, 10, 40, 20): its left edge is column 10, its top edge row 10.
const juce::Rectangle<float> chipBounds { 10.0f, 10.0f, 40.0f, 20.0f };
// The centre is (10 + 40 / 2, 10 + 20 / 2). The outside and inside points are one column either
// side of the edge, at mid-height. The strip point is the chip's second row.
const juce::Point<int> centre { 30, 20 }, leftEdge { 10, 20 }, outsideLeft { 9, 20 }, insideLeft { 11, 20 },
    strip { 30, 11 };

// The flags follow paintChipBackground's own argument order: hovered, pressed, on, focused,
// enabled.
struct ChipFlags
{
    const char* name;
    bool hovered, pressed, on, focused, enabled;
};

juce::Image paintChip (const ChipFlags& f)
{
    return UiTestBench::paint (60, 40, [&] (juce::Graphics& g)
    {
        paintChipBackground (g, chipBounds, f.hovered, f.pressed, f.on, f.focused, f.enabled);
    }, backdrop);
}

// What the washes after the body make of a colour underneath them.
juce::Colour washed (juce::Colour c, const ChipFlags& f)
{
    // Washes apply in this order: hover, then pressed, then disabled. Each overlays the result of
    // the one before, so a hovered and pressed chip gets both.
    if (f.hovered) c = c.overlaidWith (hoverOverlay);
    if (f.pressed) c = c.overlaidWith (pressedOverlay);
    if (! f.enabled) c = c.overlaidWith (disabledOverlay);
    return c;
}

juce::Colour expectedBody (const ChipFlags& f)
{
    // The on body literal equals raised.brighter (0.08f), as the first ChipBackground test pins.
    return washed (f.on ? juce::Colour (0xff2a3035).overlaidWith (accentTint) : raised, f);
}

juce::Colour expectedOutline (const ChipFlags& f)
{
    // Priority: focus beats everything, then disabled, then on, then the plain border. The
    // "focused, on and disabled" case therefore expects the focus colour.
    if (f.focused) return focus;
    if (! f.enabled) return border.withAlpha ((juce::uint8) 71);
    if (f.on) return accent.withAlpha ((juce::uint8) 140);
    return border;
}

void expectColour (const juce::Image& image, juce::Point<int> p, juce::Colour expected, const char* where)
{
    const auto actual = image.getPixelAt (p.x, p.y);
    // A distance of 2 allows for rounding when colours are composited.
    EXPECT_LE (UiTestBench::colourDistance (actual, expected), 2)
        << where << ": " << actual.toDisplayString (true) << " wanted " << expected.toDisplayString (true);
}
} // namespace

TEST (ChipBackground, OnBodyIsRaisedBrightenedByTheFramework)
{
    // Ties the literal used for the on body to the framework's brighter(), so a change to raised
    // shows up here first.
    EXPECT_EQ (raised.brighter (0.08f).getARGB(), 0xff2a3035u);
}

TEST (ChipBackground, BodyStripWashesAndOutlineOnPixels)
{
    // The cases cover each flag alone and the combinations where the outline priority and the
    // washes interact.
    const ChipFlags cases[] = {
        { "plain", false, false, false, false, true },
        { "hovered", true, false, false, false, true },
        { "pressed", false, true, false, false, true },
        { "on", false, false, true, false, true },
        { "on and hovered", true, false, true, false, true },
        { "disabled", false, false, false, false, false },
        { "on and disabled", false, false, true, false, false },
        { "focused", false, false, false, true, true },
        { "focused, on and disabled", false, false, true, true, false },
        { "focused, hovered and pressed", true, true, false, true, true },
    };

    for (const auto& f : cases)
    {
        SCOPED_TRACE (f.name);
        const auto image = paintChip (f);

        expectColour (image, centre, expectedBody (f), "body");
        // The edge pixel is the outline drawn over the body, so the expected colour is the body
        // overlaid with the outline colour.
        expectColour (image, leftEdge, expectedBody (f).overlaidWith (expectedOutline (f)), "outline");

        // (A focus outline covers half of the strip's second row.)
        if (f.on && ! f.focused)
            expectColour (image, strip, washed (accentDeep, f), "top strip");

        if (f.focused)
        {
            // Two pixels wide, centred on the half pixel: half over the backdrop, half over the body.
            const auto outside = image.getPixelAt (outsideLeft.x, outsideLeft.y);
            // A focus outline is two pixels wide, so the column outside the edge must be inked,
            // not left at the backdrop.
            EXPECT_GT (UiTestBench::colourDistance (outside, backdrop), 80) << outside.toDisplayString (true);
            EXPECT_GT (UiTestBench::colourDistance (image.getPixelAt (insideLeft.x, insideLeft.y), expectedBody (f)), 60);
        }
        else
        {
            // Without focus the outline is one pixel, so the neighbouring columns stay backdrop
            // and plain body.
            expectColour (image, outsideLeft, backdrop, "outside");
            expectColour (image, insideLeft, expectedBody (f), "inside the outline");
        }
    }
}

TEST (ChipBackground, DisabledOnChipHasNoAccentOutline)
{
    // Checks the disabled on chip's edge against what the accent outline would have produced.
    const auto image = paintChip ({ "on and disabled", false, false, true, false, false });
    const auto edge = image.getPixelAt (leftEdge.x, leftEdge.y);
    const auto accentEdge = expectedBody ({ "", false, false, true, false, false }).overlaidWith (accent.withAlpha ((juce::uint8) 140));
    EXPECT_GT (UiTestBench::colourDistance (edge, accentEdge), 30);
    EXPECT_LT (edge.getGreen(), 100); // the accent outline would be bright lime
}

// A zero-width chip with every flag set, with and without focus: painting must not fail, and any
// ink stays within columns 8 to 11 around x = 10.
TEST (ChipBackground, ZeroWidthStillStrokesWithoutError)
{
    for (bool focused : { false, true })
    {
        const auto image = UiTestBench::paint (60, 40, [&] (juce::Graphics& g)
        {
            paintChipBackground (g, { 10.0f, 10.0f, 0.0f, 20.0f }, true, true, true, focused, false);
        }, backdrop);

        const auto ink = UiTestBench::inkBounds (image, backdrop, {}, 2);
        EXPECT_TRUE (ink.isEmpty() || (ink.getX() >= 8 && ink.getRight() <= 12)) << ink.toString();
    }
}

// The card spans (5, 5, 50, 30), so its right edge is column 5 + 50 - 1 = 54 and its bottom edge
// is row 5 + 30 - 1 = 34.
TEST (CardBackground, SurfaceFillBorderAndRoundedCorners)
{
    const auto image = UiTestBench::paint (60, 40, [] (juce::Graphics& g)
    {
        paintCardBackground (g, { 5, 5, 50, 30 });
    }, backdrop);

    expectColour (image, { 30, 20 }, surface, "fill");
    expectColour (image, { 5, 20 }, border, "left edge");
    expectColour (image, { 54, 20 }, border, "right edge");
    expectColour (image, { 30, 34 }, border, "bottom edge");
    expectColour (image, { 4, 20 }, backdrop, "outside");
    // Radius 4: the very corner pixel lies outside the curve.
    EXPECT_LT (UiTestBench::colourDistance (image.getPixelAt (5, 5), backdrop), 40);
}

// drawCaption must match, pixel for pixel, the upper-cased text drawn in the Caption font, centred
// left, in the given colour. Its ink must start within 1 px of the area's left and be centred
// within 2 px of the area's middle row.
TEST (Caption, UpperCaseInTheCaptionRoleCentredLeft)
{
    const juce::Rectangle<int> area { 4, 0, 120, 20 };
    auto drawn = UiTestBench::paint (140, 20, [&] (juce::Graphics& g) { drawCaption (g, area, "lfo 1 rate", text); });
    auto expected = UiTestBench::paint (140, 20, [&] (juce::Graphics& g)
    {
        g.setColour (text);
        g.setFont (makeRoleFont (Caption));
        g.drawText ("LFO 1 RATE", area.toFloat(), juce::Justification::centredLeft, true);
    });

    EXPECT_EQ (UiTestBench::differingPixels (drawn, expected, 0), 0);

    const auto ink = UiTestBench::inkBounds (drawn, juce::Colours::black);
    EXPECT_LE (ink.getX(), area.getX() + 1);
    EXPECT_NEAR (ink.getCentreY(), area.getCentreY(), 2);
}

// Too long for 60 px: the ink must stay inside the area, give or take 1 px. It must also differ
// from the same text drawn without ellipses, so it is not merely clipped.
TEST (Caption, TooLongEndsInAnEllipsisInsideTheArea)
{
    const juce::Rectangle<int> area { 0, 0, 60, 20 };
    const juce::String caption = "modulation amount of slot four";
    auto drawn = UiTestBench::paint (200, 20, [&] (juce::Graphics& g) { drawCaption (g, area, caption, text); });
    auto cut = UiTestBench::paint (200, 20, [&] (juce::Graphics& g)
    {
        g.setColour (text);
        g.setFont (makeRoleFont (Caption));
        g.drawText (caption.toUpperCase(), area.toFloat(), juce::Justification::centredLeft, false);
    });

    EXPECT_LE (UiTestBench::inkBounds (drawn, juce::Colours::black).getRight(), area.getRight() + 1);
    EXPECT_GT (UiTestBench::differingPixels (drawn, cut), 0);
}

TEST (StyleTextEditor, ColoursAndFont)
{
    juce::TextEditor editor;
    const auto font = makeRoleFont (Value);
    // The arguments map to the background, outline, focused outline, text and highlight colours,
    // as the rows below pin.
    styleTextEditor (editor, font, raised, border, focus, textBright, accent.withAlpha ((juce::uint8) 76));

    const struct
    {
        int id;
        juce::Colour expected;
    } rows[] = {
        { juce::TextEditor::backgroundColourId, raised },
        { juce::TextEditor::textColourId, textBright },
        { juce::TextEditor::outlineColourId, border },
        { juce::TextEditor::focusedOutlineColourId, focus },
        { juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8) 76) },
        { juce::TextEditor::highlightedTextColourId, textBright },
        { juce::CaretComponent::caretColourId, focus },
    };

    // The text colour also serves as the highlighted-text colour, and the focus colour also serves
    // as the caret colour.
    for (const auto& row : rows)
        EXPECT_EQ (editor.findColour (row.id), row.expected) << std::hex << row.id;

    // The font is the one typed text takes.
    editor.setBounds (0, 0, 80, 20);
    // Types through the bench, so the minus sign and the dot must both be accepted as typed.
    UiTestBench::typeText (editor, "-12.5");
    EXPECT_EQ (editor.getText(), "-12.5");
    EXPECT_EQ (editor.getFont(), font);
}

// configureLabel sets the text without calling onTextChange, sets the font, the colour and a
// centred-left justification, and turns off mouse clicks for the label and its children.
TEST (ConfigureLabel, TextFontColourJustificationAndMouse)
{
    juce::Label label;
    bool notified = false;
    label.onTextChange = [&] { notified = true; };
    const auto font = makeRoleFont (Small);

    configureLabel (label, "osc 2", font, textMuted);

    EXPECT_EQ (label.getText(), "osc 2");
    EXPECT_FALSE (notified);
    EXPECT_EQ (label.getFont(), font);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), textMuted);
    EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centredLeft));

    // Starts both flags at true, so the false results show the getter wrote them.
    bool clicks = true, childClicks = true;
    label.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
}
