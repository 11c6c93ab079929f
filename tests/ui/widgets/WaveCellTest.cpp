#include "ui/UiTestBench.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/WaveCell.h"

#include <gtest/gtest.h>

using vorrels::test::UiTestBench;
using namespace vorrels::ui;

TEST (WaveCell, DescriptionsAndIconsByIndex)
{
    EXPECT_EQ (widgets::waveDescription (0), juce::String::fromUTF8 ("Sawtooth \xe2\x80\x94 bright, classic"));
    EXPECT_TRUE (widgets::waveDescription (8).startsWith ("Pulse-width modulation"));
    EXPECT_TRUE (widgets::waveDescription (9).isEmpty());
    EXPECT_TRUE (widgets::waveDescription (-1).isEmpty());

    // Every icon fills the 28 x 9 box from its left to its right edge; unknown indices draw the saw.
    for (int i = 0; i <= 8; ++i)
    {
        const auto box = widgets::waveIconPath (i).getBounds();
        EXPECT_FLOAT_EQ (box.getX(), 0.0f) << i;
        EXPECT_FLOAT_EQ (box.getRight(), 28.0f) << i;
        EXPECT_GE (box.getY(), 0.5f - 1.0e-4f) << i;
        EXPECT_LE (box.getBottom(), 8.5f + 1.0e-4f) << i;
    }

    EXPECT_EQ (&widgets::waveIconPath (9), &widgets::waveIconPath (0));
    EXPECT_EQ (&widgets::waveIconPath (-3), &widgets::waveIconPath (0));
    EXPECT_NE (&widgets::waveIconPath (8), &widgets::waveIconPath (0));

    widgets::WaveCell unknown (9);
    EXPECT_TRUE (unknown.getTooltip().isEmpty());
    EXPECT_EQ (unknown.getWidth(), 36);
    EXPECT_EQ (unknown.getHeight(), 28);
    EXPECT_TRUE (unknown.getClickingTogglesState());
}

TEST (WaveCell, IconColourFollowsStateAndEnablement)
{
    // The saw's closing vertical stroke sits at x = 2 + 28k (k = 32 / 28) from y 9.4 to 18.6. Painted four
    // times larger, the 1-pixel stroke has solid pixels in the icon's own colour.
    const auto iconColourOf = [] (widgets::WaveCell& cell)
    {
        juce::Image image (juce::Image::ARGB, 36 * 4, 28 * 4, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (4.0f));
        cell.paintEntireComponent (g, false);
        return image.getPixelAt (juce::roundToInt ((2.0f + 32.0f) * 4.0f), 14 * 4);
    };

    juce::Component parent;
    widgets::WaveCell cell (0);
    parent.addAndMakeVisible (cell);

    EXPECT_LE (UiTestBench::colourDistance (iconColourOf (cell), theme::text), 40);

    cell.setToggleState (true, juce::dontSendNotification);
    EXPECT_LE (UiTestBench::colourDistance (iconColourOf (cell), theme::textBright), 40);

    parent.setEnabled (false); // disabled through its parent, and still toggled on
    EXPECT_LE (UiTestBench::colourDistance (iconColourOf (cell), theme::textDisabled), 40);
}
