/*
 * Checks the layout and mouse behaviour of the filter panel, drive card, LFO card, sub strip and
 * noise strip against a UiTestBench processor. The layout tests give a widget a size and compare
 * each child's bounds with rectangles built from margins, gaps and each control's preferredWidth.
 * atLeast widens that width to the minimum the card keeps. The noise strip is also painted at
 * several display scales to show that each control stays inside its bounds and draws its own ink.
 * Its routing bar is checked for label contrast over the fill, and its clicks and drags are
 * counted as parameter gestures through a GestureCount listener.
 */
#include "ui/widgets/DriveCard.h"
#include "ui/widgets/LfoCard.h"
#include "ui/widgets/NoiseStrip.h"
#include "ui/widgets/SubStrip.h"
#include "ui/widgets/VoiceFilterPanel.h"
#include "ui/UiTestBench.h"
#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

#include <map>

using vorrels::test::UiTestBench;
using namespace vorrels::ui::widgets;
using Rect = juce::Rectangle<int>;

namespace
{
// The cards' minimum widths hold for chips whose text is short; a wider chip takes its own width and
// the controls beside it move over by the difference.
int atLeast (int preferred, int minimum) { return std::max (preferred, minimum); }

// Counts the begin and end notifications a parameter sends for change gestures and ignores value
// changes. Attach it with addListener and remove it before it goes out of scope, as the
// routing-bar test does.
struct GestureCount : juce::AudioProcessorParameter::Listener
{
    int begun = 0, ended = 0;
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begun : ended); }
};

// Compares bounds in parent coordinates, so both components must share one parent. Edges that only
// touch do not count, because intersects needs a shared area.
bool overlaps (juce::Component& a, juce::Component& b) { return a.getBounds().intersects (b.getBounds()); }
} // namespace

TEST (SectionCards, FilterPanelAtItsPlaceOnThePage)
{
    UiTestBench bench;
    bench.setValue ("filterCutoff", 500.0f); // "500 Hz": a short text
    VoiceFilterPanel panel (bench.processor.apvts, bench.processor);
    panel.setSize (568, 492);

    const auto chips = panel.getChips();
    // Each top-row chip gets its preferred width or the panel's minimum, whichever is larger: 52
    // for on, 136 for cutoff, 84 for resonance and 96 for envelope.
    const int on = atLeast (chips[0]->preferredWidth(), 52), cutoff = atLeast (chips[1]->preferredWidth(), 136);
    const int reso = atLeast (chips[2]->preferredWidth(), 84), env = atLeast (chips[3]->preferredWidth(), 96);

    // The scope takes the full width and the top 256 px. Below it the model dropdown sits at x 68,
    // and the response strip is inset 8 px on each side: 568 − 16 = 552.
    EXPECT_EQ (panel.getScope().getBounds(), Rect (0, 0, 568, 256));
    EXPECT_EQ (panel.getModelDropdown().getBounds(), Rect (68, 272, atLeast (panel.getModelDropdown().preferredWidth(), 128), 20));
    EXPECT_EQ (panel.getResponseStrip().getBounds(), Rect (8, 296, 552, 136));
    // The first chip row starts at the 8 px margin, and each chip starts 4 px after the previous
    // one ends. Chip 1 therefore starts at 8 + on + 4 = 12 + on, and each later chip adds its
    // predecessor's width and another 4.
    EXPECT_EQ (chips[0]->getBounds(), Rect (8, 440, on, 20));
    EXPECT_EQ (chips[1]->getBounds(), Rect (12 + on, 440, cutoff, 20));
    EXPECT_EQ (chips[2]->getBounds(), Rect (16 + on + cutoff, 440, reso, 20));
    EXPECT_EQ (chips[3]->getBounds(), Rect (20 + on + cutoff + reso, 440, env, 20));
    // The second row splits the 552 px inner width into four chips with three 4 px gaps: (552 −
    // 12) / 4 = 135. That puts them at x 8, 147, 286 and 425, and the last one ends at 560.
    EXPECT_EQ (chips[4]->getBounds(), Rect (8, 464, 135, 20));
    EXPECT_EQ (chips[5]->getBounds(), Rect (147, 464, 135, 20));
    EXPECT_EQ (chips[6]->getBounds(), Rect (286, 464, 135, 20));
    EXPECT_EQ (chips[7]->getBounds(), Rect (425, 464, 135, 20));

}

TEST (SectionCards, FilterPanelCutoffChipGivesWayInANarrowPanel)
{
    UiTestBench bench;
    VoiceFilterPanel panel (bench.processor.apvts, bench.processor);
    panel.setSize (360, 492); // W = 344: too narrow for the four chips at their widths
    const auto chips = panel.getChips();
    const int others = atLeast (chips[0]->preferredWidth(), 52) + atLeast (chips[2]->preferredWidth(), 84)
                       + atLeast (chips[3]->preferredWidth(), 96);
    // The cutoff chip takes what the other three chips and three 4 px gaps leave of the 344 px
    // row, but never less than 104 px.
    EXPECT_EQ (chips[1]->getWidth(), std::max (344 - others - 12, 104));
    // 352 is the panel's 360 px width less its 8 px right margin.
    EXPECT_LE (chips[3]->getRight(), 352) << "limited to what is left of the row";
}

TEST (SectionCards, DriveCardRow)
{
    UiTestBench bench;
    DriveCard card (bench.processor.apvts);
    card.setSize (568, 68);

    const int amount = atLeast (card.getAmountChip().preferredWidth(), 104);
    const int on = atLeast (card.getOnChip().preferredWidth(), 52);
    EXPECT_EQ (card.getModeDropdown().getBounds(), Rect (72, 24, atLeast (card.getModeDropdown().preferredWidth(), 112), 20));
    // The amount chip is pinned to the right margin (568 − 8 = 560), and the on chip ends 8 px to
    // its left. The thumbnail runs from x 200 to 8 px before the on chip, so it shrinks as either
    // chip widens.
    EXPECT_EQ (card.getAmountChip().getBounds(), Rect (560 - amount, 24, amount, 20));
    EXPECT_EQ (card.getOnChip().getBounds(), Rect (552 - amount - on, 24, on, 20));
    EXPECT_EQ (card.getThumbnail().getBounds(), Rect (200, 16, 544 - amount - on - 200, 36));
}

TEST (SectionCards, LfoCardRows)
{
    UiTestBench bench;
    LfoCard card (bench.processor.apvts);
    card.setSize (220, 204);

    // The inner width is 220 − 16 = 204. The source chip and preview span it, and rate and depth
    // halve it around a 4 px gap: (204 − 4) / 2 = 100. The third row divides 196 in three, giving
    // 65, 65 and the remaining 66 px to the last control.
    EXPECT_EQ (card.getSourceChip().getBounds(), Rect (8, 28, 204, 44));
    EXPECT_EQ (card.getPreview().getBounds(), Rect (8, 76, 204, 72));
    EXPECT_EQ (card.getRateChip().getBounds(), Rect (8, 152, 100, 20));
    EXPECT_EQ (card.getDepthChip().getBounds(), Rect (112, 152, 100, 20));
    EXPECT_EQ (card.getShapeDropdown().getBounds(), Rect (8, 176, 65, 20));
    EXPECT_EQ (card.getSyncChip().getBounds(), Rect (77, 176, 65, 20));
    EXPECT_EQ (card.getBpmChip().getBounds(), Rect (146, 176, 66, 20));
}

TEST (SectionCards, SubStripRow)
{
    UiTestBench bench;
    SubStrip strip (bench.processor.apvts);
    strip.setSize (280, 52);
    const int chip = atLeast (strip.getLevelChip().preferredWidth(), 76);
    // The level chip is right-aligned at 272 (280 − 8), and the 40 px knob ends 8 px before it,
    // with 6 px above and below in the 52 px strip.
    EXPECT_EQ (strip.getLevelChip().getBounds(), Rect (272 - chip, 16, chip, 20));
    EXPECT_EQ (strip.getLevelKnob().getBounds(), Rect (264 - chip - 40, 6, 40, 40));
}

TEST (SectionCards, NoiseStripInOneRowWhenWide)
{
    UiTestBench bench;
    NoiseStrip strip (bench.processor.apvts);
    strip.setSize (440, 52);
    const int chip = atLeast (strip.getLevelChip().preferredWidth(), 76);
    // The knob's left edge is the right margin at 432, less the chip, an 8 px gap and the knob's
    // own 40 px.
    const int knobX = 432 - chip - 8 - 40;

    EXPECT_EQ (strip.getColourDropdown().getBounds(), Rect (72, 16, atLeast (strip.getColourDropdown().preferredWidth(), 96), 20));
    EXPECT_EQ (strip.getLevelChip().getBounds(), Rect (432 - chip, 16, chip, 20));
    EXPECT_EQ (strip.getLevelKnob().getBounds(), Rect (knobX, 6, 40, 40));
    // The routing bar runs from x 176 to 8 px before the knob, so any widening of the level chip
    // comes out of the bar.
    EXPECT_EQ (strip.getRoutingBar().getBounds(), Rect (176, 18, knobX - 8 - 176, 16));
}

TEST (SectionCards, NoiseStripFitsThePagesWidthAtEveryDisplayScale)
{
    UiTestBench bench;
    NoiseStrip strip (bench.processor.apvts);
    // At 280 px, narrower than the 440 px one-row case, every control must still be visible, whole
    // and clear of the others.
    strip.setSize (280, 52);

    juce::Component* controls[] = { &strip.getColourDropdown(), &strip.getRoutingBar(), &strip.getLevelKnob(),
                                    &strip.getLevelChip() };
    for (auto* c : controls)
    {
        EXPECT_TRUE (c->isVisible());
        EXPECT_TRUE (strip.getLocalBounds().contains (c->getBounds())) << c->getBounds().toString();
        for (auto* other : controls)
        {
            if (other != c)
            {
                EXPECT_FALSE (overlaps (*c, *other)) << c->getBounds().toString() << " / " << other->getBounds().toString();
            }
        }
    }

    // Each keeps the width its content needs.
    EXPECT_GE (strip.getColourDropdown().getWidth(), strip.getColourDropdown().preferredWidth());
    EXPECT_GE (strip.getLevelChip().getWidth(), strip.getLevelChip().preferredWidth());
    EXPECT_GE (strip.getRoutingBar().getWidth(), NoiseStrip::RoutingBar::minimumWidth());
    // At this width the knob sits at a fixed x of 112.
    EXPECT_EQ (strip.getLevelKnob().getBounds(), Rect (112, 6, 40, 40));

    // Drawn at each display scale, every control leaves its own ink inside its own scaled bounds.
    for (float scale : { 0.75f, 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (scale);
        const auto backdrop = juce::Colours::black;
        // image holds the strip with its children, while card holds only the strip's own paint.
        // Pixels that differ between the two are ink drawn by the controls.
        const auto image = UiTestBench::paint (juce::roundToInt (280 * scale), juce::roundToInt (52 * scale),
                                               [&] (juce::Graphics& g)
                                               {
                                                   g.addTransform (juce::AffineTransform::scale (scale));
                                                   strip.paintEntireComponent (g, true);
                                               }, backdrop);
        const auto card = UiTestBench::paint (juce::roundToInt (280 * scale), juce::roundToInt (52 * scale),
                                              [&] (juce::Graphics& g)
                                              {
                                                  g.addTransform (juce::AffineTransform::scale (scale));
                                                  strip.paint (g);
                                              }, backdrop);
        for (auto* c : controls)
        {
            // Scales the control's bounds into the scaled image and rounds outward, so pixels the
            // control covers only in part are still examined.
            const auto area = (c->getBounds().toFloat() * scale).getSmallestIntegerContainer();
            int differing = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    differing += UiTestBench::colourDistance (image.getPixelAt (x, y), card.getPixelAt (x, y)) > 8;
            // A control must change more pixels than its area is wide, each by a colour distance
            // over 8. A single row of changed pixels therefore does not pass as drawn content.
            EXPECT_GT (differing, area.getWidth()) << c->getBounds().toString();
        }
    }
}

// PRE and POST stay readable wherever the fill runs under them: their strokes differ clearly in
// brightness from whatever lies beneath (the well beside the fill, the accent over it).
TEST (SectionCards, RoutingBarLabelsReadOverTheFill)
{
    UiTestBench bench;
    NoiseStrip strip (bench.processor.apvts);
    strip.setSize (440, 52);
    auto& bar = strip.getRoutingBar();
    using namespace vorrels::ui::theme;

    const int preWidth = textWidth (Caption, "PRE"), postWidth = textWidth (Caption, "POST");
    // PRE is placed 4 px from the bar's left edge and POST ends 4 px from its right. Each spans
    // the bar's height and its text's Caption width.
    const Rect pre (4, 0, preWidth, bar.getHeight()), post (bar.getWidth() - 4 - postWidth, 0, postWidth, bar.getHeight());

    for (float routing : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (routing);
        bench.setValue ("noiseRouting", routing);
        const auto image = UiTestBench::paint (bar);
        // The fill's right edge is a 2 px inset plus the inner width scaled by the routing value.
        // On a bar 100 px wide at 0.5, that is 2 + 96 × 0.5 = 50.
        const float fillRight = 2.0f + (float) (bar.getWidth() - 4) * routing;

        for (auto label : { pre, post })
        {
            int legible = 0;
            // Skips 3 px at the top and bottom of the bar.
            for (int y = 3; y < bar.getHeight() - 3; ++y)
                for (int x = label.getX(); x < label.getRight(); ++x)
                {
                    // A pixel counts as lying over the fill only when all of it, from x to x + 1,
                    // lies left of the fill edge.
                    const auto under = (float) x + 1.0f < fillRight ? accent : well;
                    // Pixels within 1.5 px of the fill edge are left out, because the edge's
                    // anti-aliasing matches neither background.
                    const bool clearOfEdge = std::abs ((float) x - fillRight) > 1.5f;
                    legible += clearOfEdge
                               && std::abs (image.getPixelAt (x, y).getPerceivedBrightness() - under.getPerceivedBrightness()) > 0.4f;
                }
            // Each label needs more than 12 pixels that differ from the colour beneath by over 0.4
            // in perceived brightness.
            EXPECT_GT (legible, 12) << label.toString();
        }
    }
}

TEST (SectionCards, RoutingBarClicksAndDragsAreOneGestureEach)
{
    UiTestBench bench;
    NoiseStrip strip (bench.processor.apvts);
    strip.setSize (280, 52);
    auto& bar = strip.getRoutingBar();
    auto& routing = bench.parameter ("noiseRouting");
    GestureCount gestures;
    routing.addListener (&gestures);

    // Turns an x inside the bar into a point in strip coordinates, 5 px below the bar's top, for
    // the click and drag helpers that work on the strip.
    const auto at = [&bar] (float x) { return bar.getPosition().toFloat() + juce::Point<float> (x, 5.0f); };

    // A click maps x to x / width of the bar. The last pixel column, x = width − 1, gives (width −
    // 1) / width.
    const float nearEnd = (float) (bar.getWidth() - 1) / (float) bar.getWidth();
    UiTestBench::click (strip, at ((float) bar.getWidth() - 1.0f));
    EXPECT_NEAR (bench.value ("noiseRouting"), nearEnd, 0.001f);
    EXPECT_NEAR (bar.getValue(), nearEnd, 0.001f) << "the bar follows the parameter at once";
    UiTestBench::click (strip, at (0.0f));
    EXPECT_EQ (bench.value ("noiseRouting"), 0.0f);

    // Drags that end far outside the bar clamp the value at 0 and at 1.
    UiTestBench::drag (strip, at (10.0f), at (-100.0f), 4);
    EXPECT_EQ (bench.value ("noiseRouting"), 0.0f);
    UiTestBench::drag (strip, at (10.0f), at ((float) bar.getWidth() + 100.0f), 4);
    EXPECT_EQ (bench.value ("noiseRouting"), 1.0f);
    // Each click makes one gesture and each four-step drag makes five, so the total is 2 + 2 × 5 =
    // 12 begins, each matched by an end.
    EXPECT_EQ (gestures.begun, 2 + 2 * 5) << "two clicks, two drags of a press and four moves";
    EXPECT_EQ (gestures.ended, gestures.begun);

    // Any other writer moves the fill at once.
    bench.setValue ("noiseRouting", 0.25f);
    EXPECT_FLOAT_EQ (bar.getValue(), 0.25f);
    // Removed while gestures is still alive, so the parameter keeps no listener that outlives the
    // test.
    routing.removeListener (&gestures);
}
