/*
 * Tests the segment cell that makeSegCell builds: how its size follows its text, how it toggles
 * and behaves in a radio group under clicks, and how its on and off states paint. The size is
 * checked against theme::textWidth in the Heading role plus 24 px, with a 43 px floor and a fixed
 * 32 px height. Painting is checked by sampling pixels against theme colours and by locating the
 * text's ink.
 */
#include "ui/widgets/SegCell.h"

#include "ui/theme/Theme.h"
#include "ui/UiTestBench.h"

#include <gtest/gtest.h>

using vorrels::test::UiTestBench;
using vorrels::ui::widgets::makeSegCell;
using vorrels::ui::widgets::SegCell;
namespace theme = vorrels::ui::theme;

TEST (SegCell, SizeFollowsItsTextInTheHeadingRole)
{
    for (const auto* text : { "LIN", "EXP", "x", "A much longer segment" })
    {
        auto cell = makeSegCell (text);
        // A text 10 px wide gives max(43, 34) = 43, so short texts all share the 43 px floor and
        // only longer ones widen the cell.
        const auto expected = juce::jmax (43, theme::textWidth (theme::Heading, text) + 24);
        EXPECT_EQ (cell->preferredWidth(), expected) << text;
        EXPECT_EQ (cell->getWidth(), expected) << text;
        EXPECT_EQ (cell->getHeight(), 32) << text;
        EXPECT_EQ (cell->getButtonText(), text);
    }

    auto cell = makeSegCell ("LIN");
    EXPECT_EQ (cell->getWidth(), juce::jmax (43, theme::textWidth (theme::Heading, "LIN") + 24));
    // setText resizes the cell itself, not just its preferred width, so the longer text widens it
    // past 43.
    cell->setText ("A much longer segment");
    EXPECT_GT (cell->getWidth(), 43);
    EXPECT_TRUE (cell->getClickingTogglesState());
    EXPECT_TRUE (cell->getWantsKeyboardFocus());
}

TEST (SegCell, RadioCellsSwitchOnlyTheOneThatWasOffAndReportEveryClick)
{
    juce::Component parent;
    parent.setSize (100, 32);
    auto lin = makeSegCell ("LIN"), exp = makeSegCell ("EXP");
    lin->setRadioGroupId (1);
    exp->setRadioGroupId (1);
    // dontSendNotification keeps this setup from firing anything.
    lin->setToggleState (true, juce::dontSendNotification);
    parent.addAndMakeVisible (*lin);
    parent.addAndMakeVisible (*exp);
    lin->setTopLeftPosition (0, 0);
    exp->setTopLeftPosition (50, 0);

    int linClicks = 0, expClicks = 0;
    lin->onClick = [&] { ++linClicks; };
    exp->onClick = [&] { ++expClicks; };

    UiTestBench::click (parent, { 10, 10 }); // the cell that is on: both stay
    EXPECT_TRUE (lin->getToggleState());
    EXPECT_FALSE (exp->getToggleState());
    // onClick still fires when the click leaves an on radio cell unchanged.
    EXPECT_EQ (linClicks, 1);

    // Clicking the off cell turns it on, and the shared radio group id turns the other cell off.
    UiTestBench::click (parent, { 60, 10 });
    EXPECT_FALSE (lin->getToggleState());
    EXPECT_TRUE (exp->getToggleState());
    EXPECT_EQ (expClicks, 1);
}

TEST (SegCell, PaintsTheChipWithItsStateAndTheUpperCasedText)
{
    auto cell = makeSegCell ("lin");
    const auto backdrop = juce::Colours::black;

    const auto off = UiTestBench::paint (*cell, backdrop);
    cell->setToggleState (true, juce::dontSendNotification);
    const auto on = UiTestBench::paint (*cell, backdrop);

    // The switched-on chip carries its dark top strip; the body differs too.
    EXPECT_LE (UiTestBench::colourDistance (on.getPixelAt (20, 1), theme::accentDeep), 2);
    EXPECT_LE (UiTestBench::colourDistance (off.getPixelAt (4, 16), theme::raised), 2);
    EXPECT_GT (UiTestBench::differingPixels (on, off), 100);

    // Text ink sits in the middle and is brighter when on.
    const auto textArea = juce::Rectangle<int> (8, 8, cell->getWidth() - 16, 16);
    // Ink is searched against the on body colour, raised brightened and overlaid with accentTint,
    // with a threshold of 30 inside the middle text area.
    const auto ink = UiTestBench::inkBounds (on, theme::raised.brighter (0.08f).overlaidWith (theme::accentTint), textArea, 30);
    EXPECT_FALSE (ink.isEmpty());
    // The ink's centre must lie within 3 px of the cell's middle.
    EXPECT_NEAR (ink.getCentreX(), cell->getWidth() / 2, 3);
}
