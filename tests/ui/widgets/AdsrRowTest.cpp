/*
 * Tests the ADSR row against the osc1 DCW envelope parameters of a bench processor, in the three
 * forms its height selects. At its default 280 x 141 it shows a shape above four captioned knobs,
 * at 100 px tall only the knobs, and at 28 px tall only the shape. Parameters are set with
 * setEnvelope and taken up by calling refresh(). The painted image is then scanned for ink bounds
 * or for the accent curve in a given column. The last test uses a repaint probe to check that an
 * idle row paints nothing and that one change paints once.
 */
#include "ui/RepaintProbe.h"
#include "ui/UiTestBench.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/AdsrRow.h"
#include "ui/widgets/CurveProbe.h"

#include <gtest/gtest.h>

using vorrels::test::UiTestBench;
using namespace vorrels::ui;

namespace
{
struct Envelope
{
    // Values are in 0..1 parameter units and are passed unchanged to setValueNotifyingHost.
    float a, d, s, r; // normalised
};

void setEnvelope (UiTestBench& bench, Envelope e)
{
    bench.parameter ("osc1DcwAttack").setValueNotifyingHost (e.a);
    bench.parameter ("osc1DcwDecay").setValueNotifyingHost (e.d);
    bench.parameter ("osc1DcwSustain").setValueNotifyingHost (e.s);
    bench.parameter ("osc1DcwRelease").setValueNotifyingHost (e.r);
}

std::unique_ptr<widgets::AdsrRow> makeRow (UiTestBench& bench)
{
    // Parameter IDs are given in attack, decay, sustain, release order; the caption check below
    // confirms getKnob follows the same order.
    return std::make_unique<widgets::AdsrRow> (bench.processor.apvts, "osc1DcwAttack", "osc1DcwDecay",
                                               "osc1DcwSustain", "osc1DcwRelease");
}
} // namespace

TEST (AdsrRow, FullFormLaysOutFourKnobsUnderTheShape)
{
    UiTestBench bench;
    auto row = makeRow (bench);
    ASSERT_EQ (row->getBounds(), juce::Rectangle<int> (0, 0, 280, 141));

    const char* const captions[] = { "ATTACK", "DECAY", "SUSTAIN", "RELEASE" };
    for (int i = 0; i < 4; ++i)
    {
        // Knob i starts at x = 8 + 66 i, so knob 3 runs from 206 to 272, and all four sit from y
        // 48 downward, under the shape.
        EXPECT_EQ (row->getKnob (i).getBounds(), juce::Rectangle<int> (8 + 66 * i, 48, 66, 85)) << i;
        EXPECT_TRUE (row->getKnob (i).isVisible());
        EXPECT_EQ (row->getKnob (i).getCaption(), captions[i]);
    }

    // The knobs edit their parameters.
    row->getKnob (2).setValue (0.25, juce::sendNotificationSync);
    // Knob 2 is the sustain knob, so its value lands in osc1DcwSustain.
    EXPECT_NEAR (bench.value ("osc1DcwSustain"), 0.25f, 1.0e-4f);

    // The shape runs from (8, 40) up to the top line at y = 8.
    setEnvelope (bench, { 0.2f, 0.2f, 0.5f, 0.2f });
    row->refresh();
    const auto image = UiTestBench::paint (*row);
    // Only the top 44 rows are scanned, so the knobs below the shape do not count as ink.
    const auto ink = UiTestBench::inkBounds (image, juce::Colours::black, { 0, 0, 280, 44 }, 40);
    // The expected ink spans 7..41, one pixel beyond the 8..40 range of the shape on each side.
    EXPECT_NEAR (ink.getY(), 7, 1);
    EXPECT_NEAR (ink.getBottom(), 41, 1);
    EXPECT_NEAR (ink.getX(), 7, 1);
    EXPECT_NEAR (ink.getRight(), 273, 1);

    row->setSize (280, 100); // the middle form: knobs only, no shape
    // In this form knob 0 fills the whole 100 px height from x 8.
    EXPECT_EQ (row->getKnob (0).getBounds(), juce::Rectangle<int> (8, 0, 66, 100));
}

TEST (AdsrRow, StripShowsTheShapeFromTheParameters)
{
    UiTestBench bench;
    auto row = makeRow (bench);
    row->setSize (200, 28);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE (row->getKnob (i).isVisible());
        EXPECT_TRUE (row->getKnob (i).getBounds().isEmpty());
    }

    // Strip: B = 20, U = 188; (6, 24) -> (x1, 4) -> (x2, 4 + 20 (1 - s)) -> (x3, same) -> (x3 + U r / T, 24).
    struct Case
    {
        Envelope e;
        int column;      // a column inside the sustain plateau
        float plateauY;
    };

    // Plateau y = 4 + 20 (1 - s): s = 0.5 gives 14, s = 0.75 gives 9, s = 1 gives 4 and s = 0
    // gives 24.
    const Case cases[] = {
        { { 0.2f, 0.2f, 0.5f, 0.2f }, 100, 14.0f },
        { { 0.0f, 0.0f, 1.0f, 0.0f }, 100, 4.0f }, // no times: the plateau spans the whole width
        { { 0.0f, 0.0f, 0.0f, 0.0f }, 100, 24.0f },
        { { 0.5f, 0.1f, 0.75f, 0.4f }, 110, 9.0f },
    };

    for (const auto& c : cases)
    {
        setEnvelope (bench, c.e);
        row->refresh();
        const auto image = UiTestBench::paint (*row);
        // Finds the accent-coloured row in the given column; the plateau column must contain the
        // curve at all.
        const auto y = vorrels::test::curveYAt (image, c.column, theme::accent, 80);
        ASSERT_TRUE (y.has_value());
        EXPECT_NEAR (*y, c.plateauY, 1.0f) << c.e.s;

        // The curve starts at x 6 and spans U = 188 px, so its ink should run from about 5 to 195
        // whatever the envelope.
        const auto ink = UiTestBench::inkBounds (image, theme::surface, { 1, 1, 198, 26 }, 40);
        EXPECT_NEAR (ink.getX(), 5, 1);
        EXPECT_NEAR (ink.getRight(), 195, 1);
    }

    // With no times the rise and the fall are vertical at the two ends.
    setEnvelope (bench, { 0.0f, 0.0f, 1.0f, 0.0f });
    row->refresh();
    const auto image = UiTestBench::paint (*row);
    // y 14 is halfway between 4 and 24, so accent at x 6 and x 193 there means the rise and fall
    // are vertical edges.
    EXPECT_LE (UiTestBench::colourDistance (image.getPixelAt (6, 14), theme::accent), 80);
    EXPECT_LE (UiTestBench::colourDistance (image.getPixelAt (193, 14), theme::accent), 80);
}

TEST (AdsrRow, AtRestNothingPaintsAndAChangeIsDrawnOnce)
{
    UiTestBench bench;
    auto row = makeRow (bench);
    row->setSize (240, 28);
    vorrels::test::RepaintProbe probe (*row);
    EXPECT_EQ (probe.runTicks (20, 50), 0) << "no change, nothing painted (and no timer polls)";

    // A value change posts one refresh, which repaints the shape once.
    EXPECT_EQ (probe.during ([&] { setEnvelope (bench, { 0.3f, 0.3f, 0.3f, 0.3f }); }), 1);
    // refresh() returns false when the parameters already match what is shown.
    EXPECT_FALSE (row->refresh()) << "already shown";
    EXPECT_EQ (probe.runTicks (10, 50), 0);
}
