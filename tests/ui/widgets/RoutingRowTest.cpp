/*
 * Checks RoutingRow's layout at several widths, its starting state, fixed texts and keyboard
 * focus, the setters that show a slot, its painted slot number and activity dot, and its clear
 * callback. Bounds are compared through toString so that a failure prints both rectangles. The row
 * is used without parameters: state goes in through setEmpty, setActive, setSlotNumber,
 * setSourceText and setAmount, and comes out through the row's public child components, which the
 * tests read directly.
 */
#include "ui/widgets/RoutingRow.h"

#include "ui/theme/Theme.h"
#include "ui/UiTestBench.h"

#include <gtest/gtest.h>

using vorrels::test::UiTestBench;
using vorrels::ui::widgets::RoutingRow;
namespace theme = vorrels::ui::theme;

namespace
{
using R = juce::Rectangle<int>;

// Expected bounds of each child for a row set to this width and 60 px high.
struct RowLayout
{
    int width;
    R source, destination, amount, lin, exp, clear;
};
} // namespace

TEST (RoutingRow, ChildrenAtTheRowsWidths)
{
    // Children are 36 high from y 12 and run left to right from x 48 with 8 px gaps: source 48 to
    // 188, destination 196 to 356, amount 364 to 584, LIN to 632, EXP to 672 and clear to 712. The
    // right edge is the width less 12. At 680 that edge, 668, cuts EXP to 36 px and leaves clear
    // no width. At 500 the edge is 488, leaving a 124 px amount slot, so the 220 px bar centres at
    // 364 - 48 = 316.
    const RowLayout cases[] = {
        // The slide-out's row.
        { 1036, { 48, 12, 140, 36 }, { 196, 12, 160, 36 }, { 364, 22, 220, 15 }, { 592, 12, 40, 36 },
          { 632, 12, 40, 36 }, { 680, 12, 32, 36 } },
        // The row's own size: the items run out of width.
        { 680, { 48, 12, 140, 36 }, { 196, 12, 160, 36 }, { 364, 22, 220, 15 }, { 592, 12, 40, 36 },
          { 632, 12, 36, 36 }, { 668, 12, 0, 36 } },
        // Narrower still: the amount slot is cut and the bar keeps its size centred on what is left.
        { 500, { 48, 12, 140, 36 }, { 196, 12, 160, 36 }, { 364 + (124 - 220) / 2, 22, 220, 15 },
          { 488, 12, 0, 36 }, { 488, 12, 0, 36 }, { 488, 12, 0, 36 } },
        // Wider: the rest stays empty on the right.
        { 1400, { 48, 12, 140, 36 }, { 196, 12, 160, 36 }, { 364, 22, 220, 15 }, { 592, 12, 40, 36 },
          { 632, 12, 40, 36 }, { 680, 12, 32, 36 } },
    };

    for (const auto& c : cases)
    {
        RoutingRow row;
        row.setSize (c.width, 60);
        EXPECT_EQ (row.sourceButton.getBounds().toString(), c.source.toString()) << c.width;
        EXPECT_EQ (row.destinationBox.getBounds().toString(), c.destination.toString()) << c.width;
        EXPECT_EQ (row.amountBar.getBounds().toString(), c.amount.toString()) << c.width;
        EXPECT_EQ (row.linCell->getBounds().toString(), c.lin.toString()) << c.width;
        EXPECT_EQ (row.expCell->getBounds().toString(), c.exp.toString()) << c.width;
        EXPECT_EQ (row.clearButton.getBounds().toString(), c.clear.toString()) << c.width;
    }
}

TEST (RoutingRow, StartsAsTheSlideOutFindsIt)
{
    RoutingRow row;
    EXPECT_EQ (row.getBounds(), R (0, 0, 680, 60));
    EXPECT_EQ (row.getSlotNumber(), 1);
    // The row reports itself empty, yet its source button and amount bar are visible. Only
    // setEmpty (true) hides them.
    EXPECT_TRUE (row.isEmpty());
    EXPECT_FALSE (row.isActive());
    EXPECT_TRUE (row.sourceButton.isVisible());
    EXPECT_TRUE (row.amountBar.isVisible());
    EXPECT_EQ (row.amountBar.trackWidth, 156);
    EXPECT_EQ (row.amountBar.getValue(), 0.0f);
    EXPECT_TRUE (row.destinationBox.getText().isEmpty());
    EXPECT_EQ (row.destinationBox.getNumItems(), 0);
    // LIN starts selected and shares radio group 1 with EXP, so selecting one turns the other off.
    EXPECT_TRUE (row.linCell->getToggleState());
    EXPECT_FALSE (row.expCell->getToggleState());
    EXPECT_EQ (row.linCell->getRadioGroupId(), 1);
    EXPECT_EQ (row.expCell->getRadioGroupId(), 1);
}

TEST (RoutingRow, FixedTexts)
{
    RoutingRow row;
    const auto clear = juce::String ("Clear modulation slot");

    EXPECT_EQ (row.linCell->getButtonText(), "LIN");
    EXPECT_EQ (row.expCell->getButtonText(), "EXP");
    // The clear button's glyph is compared as UTF-8 bytes.
    EXPECT_EQ (row.clearButton.getButtonText(), juce::String::fromUTF8 ("\xe2\x9c\x95"));
    EXPECT_EQ (row.clearButton.getTitle(), clear);
    EXPECT_EQ (row.clearButton.getTooltip(), clear);
    EXPECT_EQ (row.clearButton.getHelpText(), "Remove the source, destination, and amount from this modulation slot.");
    EXPECT_EQ (row.sourceButton.getTitle(), "Modulation source");
    EXPECT_EQ (row.sourceButton.getHelpText(), "Choose the source for this modulation slot.");
    EXPECT_EQ (row.destinationBox.getTooltip(), "Choose modulation destination");

    for (auto* focusable : std::initializer_list<juce::Component*> { &row.sourceButton, &row.destinationBox,
                                                                      &row.clearButton, row.linCell.get() })
        EXPECT_TRUE (focusable->getWantsKeyboardFocus());
}

TEST (RoutingRow, SettersShowTheSlot)
{
    RoutingRow row;
    row.setSize (1036, 60);
    row.destinationBox.addItem ("cutoff", 2);
    row.destinationBox.setSelectedId (2, juce::dontSendNotification);

    // Emptying the row hides the source button and amount bar and shows "--" in the destination
    // box, even though "cutoff" was selected.
    row.setEmpty (true);
    EXPECT_FALSE (row.sourceButton.isVisible());
    EXPECT_FALSE (row.amountBar.isVisible());
    EXPECT_EQ (row.destinationBox.getText(), "--");

    row.setEmpty (false);
    EXPECT_TRUE (row.sourceButton.isVisible());
    EXPECT_TRUE (row.amountBar.isVisible());
    EXPECT_EQ (row.destinationBox.getText(), "--") << "showing the row again leaves the box's text";

    for (const auto* label : { "OFF", "VEL", "KEY", "MWHL", "AT", "LFO1", "DCW1", "DCW2" })
    {
        row.setSourceText (label);
        EXPECT_EQ (row.sourceButton.getButtonText(), label);
    }

    // Amounts are held to the range -1 to 1: 1.7 shows as 1, -2 shows as -1, and values inside the
    // range pass unchanged.
    const struct { float given, shown; } amounts[] = { { 0.35f, 0.35f }, { -0.35f, -0.35f }, { 1.7f, 1.0f }, { -2.0f, -1.0f } };

    for (const auto& a : amounts)
    {
        row.setAmount (a.given);
        // The comparison is exact, so a clamped value must land on exactly 1 or -1.
        EXPECT_EQ (row.amountBar.getValue(), a.shown) << a.given;
    }
}

TEST (RoutingRow, PaintsNumberAndDotByState)
{
    const auto backdrop = juce::Colours::black;
    // The slot number sits left of the source button, at x 12 to 36. The 6 px dot spans x 39 to 45
    // and is centred at (42, 30).
    const R numberArea (12, 12, 24, 36), dotArea (39, 27, 6, 6);
    const auto dotCentre = juce::Point<int> (42, 30);

    RoutingRow row;
    row.setSize (1036, 60);

    for (int n = 1; n <= 4; ++n)
    {
        row.setSlotNumber (n);
        const auto image = UiTestBench::paint (row, backdrop);
        // Ink here means pixels at least 30 away from the row's surface colour within the number
        // area.
        const auto ink = UiTestBench::inkBounds (image, theme::surface, numberArea, 30);
        EXPECT_FALSE (ink.isEmpty()) << n;
        EXPECT_GE (ink.getX(), 12) << n;
    }

    const auto numberInk = [&] (int n)
    {
        row.setSlotNumber (n);
        return UiTestBench::paint (row, backdrop);
    };
    EXPECT_GT (UiTestBench::differingPixels (numberInk (1), numberInk (2)), 0) << "\"01\" and \"02\" differ";

    row.setEmpty (true);
    // An empty row draws no dot: nothing in the dot area differs from the surface by more than 4.
    EXPECT_TRUE (UiTestBench::inkBounds (UiTestBench::paint (row, backdrop), theme::surface, dotArea, 4).isEmpty());

    row.setEmpty (false);
    row.setActive (true);
    auto image = UiTestBench::paint (row, backdrop);
    EXPECT_LE (UiTestBench::colourDistance (image.getPixelAt (dotCentre.x, dotCentre.y), theme::modulation), 2);
    // The ink found in the dot area, grown by 3 px on each side, must be exactly the dot area, so
    // the dot stays within its 6 by 6 box.
    EXPECT_EQ (UiTestBench::inkBounds (image, theme::surface, dotArea.expanded (3), 4), dotArea);

    row.setActive (false);
    image = UiTestBench::paint (row, backdrop);
    // When inactive, the dot is the modulation colour at alpha 64 laid over the surface.
    const auto dim = theme::surface.overlaidWith (theme::modulation.withAlpha ((juce::uint8) 64));
    EXPECT_LE (UiTestBench::colourDistance (image.getPixelAt (dotCentre.x, dotCentre.y), dim), 2);

    // Fill and outline.
    EXPECT_LE (UiTestBench::colourDistance (image.getPixelAt (500, 5), theme::surface), 2);
    // (500, 5) lies inside the fill, while (500, 0) lies on the top edge, which carries the border
    // colour.
    EXPECT_LE (UiTestBench::colourDistance (image.getPixelAt (500, 0), theme::border), 2);
}

TEST (RoutingRow, ClearButtonCallsOnClearWhenSet)
{
    RoutingRow row;
    row.setSize (1036, 60);
    // At 1036 wide the clear button spans x 680 to 712 and y 12 to 48, so (696, 30) is its centre.
    const juce::Point<float> clearCentre (696, 30);

    UiTestBench::click (row, clearCentre); // nothing set: nothing happens

    int clears = 0;
    row.onClear = [&] { ++clears; };
    UiTestBench::click (row, clearCentre);
    // Once onClear is set, each click on the clear button calls it exactly once.
    EXPECT_EQ (clears, 1);
}
