/*
 * Builds oscillator cards at 280 by 200 on a UiTestBench and checks where their children sit, how
 * the wave cells follow and set the wave parameter, and how the shared drift parameter and dropped
 * modulation sources are handled. It also checks that an idle card repaints nothing. litCell reads
 * the lit cell back from the cells' toggles, and dragOf wraps a SourceChip's drag description as
 * drop details for the knobs and chips. Parameter changes reach a card as posted messages, so the
 * tests deliver pending messages before reading the cells.
 */
#include "ui/RepaintProbe.h"
#include "ui/UiTestBench.h"
#include "ui/widgets/GestureCounter.h"
#include "ui/widgets/KnobTestSupport.h"
#include "ui/widgets/OscCard.h"
#include "ui/widgets/SourceChip.h"

#include <gtest/gtest.h>

#include <thread>

using vorrels::test::UiTestBench;
using namespace vorrels::ui;

namespace
{
std::unique_ptr<widgets::OscCard> makeCard (UiTestBench& bench, int number)
{
    auto card = std::make_unique<widgets::OscCard> (bench.processor, number);
    card->setBounds (0, 0, 280, 200);
    return card;
}

// Scans the eight wave cells and returns the index of the one toggled on, or -1 when none is. A
// second lit cell is reported as a test failure rather than returned.
int litCell (widgets::OscCard& card)
{
    int lit = -1;
    for (int i = 0; i < 8; ++i)
        if (card.getWaveCell (i).getToggleState())
        {
            EXPECT_EQ (lit, -1) << "only one cell lit";
            lit = i;
        }
    return lit;
}

// The details carry the chip's own description with the chip as the source component and an empty
// position.
juce::DragAndDropTarget::SourceDetails dragOf (widgets::SourceChip& chip)
{
    return { chip.dragDescription(), &chip, {} };
}
} // namespace

TEST (OscCard, ChildrenAtTheSynthPageSize)
{
    UiTestBench bench;
    auto card = makeCard (bench, 1);

    // Cells step 33 px from x 8. The first seven are 29 wide with 4 px gaps, and the last is 33
    // wide so that it ends at 239 + 33 = 272, leaving an 8 px right margin.
    const int cellX[] = { 8, 41, 74, 107, 140, 173, 206, 239 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (card->getWaveCell (i).getBounds(), juce::Rectangle<int> (cellX[i], 28, i < 7 ? 29 : 33, 28)) << i;

    struct Case
    {
        juce::Component* child;
        juce::Rectangle<int> bounds;
    };

    // Every row also ends at 272. The four envelope chips are 63 wide with 4 px gaps (8 + 63 + 4 =
    // 75), and the bottom chips are 82, 82 and 84 wide with 8 px gaps, ending at 188 + 84 = 272.
    const Case cases[] = {
        { &card->getEnvelope(), { 8, 60, 264, 28 } },
        { &card->getAttackChip(), { 8, 92, 63, 20 } },
        { &card->getDecayChip(), { 75, 92, 63, 20 } },
        { &card->getSustainChip(), { 142, 92, 63, 20 } },
        { &card->getReleaseChip(), { 209, 92, 63, 20 } },
        { &card->getDcwKnob(), { 23, 116, 52, 52 } },
        { &card->getLevelKnob(), { 113, 116, 52, 52 } },
        { &card->getDriftKnob(), { 204, 116, 52, 52 } },
        { &card->getDcwChip(), { 8, 172, 82, 20 } },
        { &card->getLevelChip(), { 98, 172, 82, 20 } },
        { &card->getDriftChip(), { 188, 172, 84, 20 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.child->getBounds(), c.bounds) << c.child->getTitle();

    EXPECT_EQ (card->getDcwKnob().getCaption(), "DCW");
    EXPECT_EQ (card->getLevelKnob().getCaption(), "LEVEL");
    EXPECT_EQ (card->getDriftKnob().getCaption(), "DRIFT");
    EXPECT_FALSE (card->getDcwKnob().showsValue());
    EXPECT_FALSE (card->getDriftKnob().isBipolar()); // drift runs 0..1
    EXPECT_EQ (card->getLevelKnob().getSizeType(), 2);
    EXPECT_EQ (card->getDcwKnob().formatValue (0.5), "0.50");
}

TEST (OscCard, LitCellFollowsTheWaveParameter)
{
    UiTestBench bench;
    auto card = makeCard (bench, 2);

    // Index 8 ("pwm") has no cell: none is lit.
    for (const int index : { 3, 0, 7, 8, 5 })
    {
        // Each index is set, and its posted change delivered, before the toggles are read.
        bench.setValue ("osc2Wave", (float) index);
        UiTestBench::deliverPendingMessages();
        EXPECT_EQ (litCell (*card), index == 8 ? -1 : index) << index;
    }

    // A change from another thread (a learned controller) is posted, then shown.
    std::thread ([&bench] { bench.parameter ("osc2Wave").setValueNotifyingHost (2.0f / 8.0f); }).join();
    // The join means the change has already been posted when the messages are delivered. The
    // normalised value 2/8 is expected to light cell 2.
    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (litCell (*card), 2);
}

TEST (OscCard, ClickingCellsSelectsTheWave)
{
    UiTestBench bench;
    auto card = makeCard (bench, 1);
    // Index 8 has no cell, so the card starts with nothing lit and the first click is a real
    // change.
    bench.setValue ("osc1Wave", 8.0f);
    UiTestBench::deliverPendingMessages();
    ASSERT_EQ (litCell (*card), -1);

    {
        vorrels::test::GestureCounter gestures (bench.parameter ("osc1Wave"));
        // (20, 40) lies in cell 0, which spans x 8 to 37 and y 28 to 56.
        UiTestBench::click (*card, { 20, 40 });
        UiTestBench::deliverPendingMessages();
        EXPECT_EQ (juce::roundToInt (bench.value ("osc1Wave")), 0);
        EXPECT_TRUE (gestures.oneGesture());
        EXPECT_EQ (litCell (*card), 0);
    }

    {
        vorrels::test::GestureCounter gestures (bench.parameter ("osc1Wave"));
        UiTestBench::click (*card, { 20, 40 }); // the lit cell
        UiTestBench::deliverPendingMessages();
        // Clicking the cell that is already lit begins no gesture and sends no change.
        EXPECT_EQ (gestures.begins, 0);
        EXPECT_EQ (gestures.changes, 0);
        EXPECT_EQ (litCell (*card), 0);
    }

    // (250, 40) falls in the wider last cell, x 239 to 272, which is index 7.
    UiTestBench::click (*card, { 250, 40 });
    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (juce::roundToInt (bench.value ("osc1Wave")), 7);
    EXPECT_EQ (litCell (*card), 7);
}

TEST (OscCard, BothDriftKnobsEditTheOneParameter)
{
    UiTestBench bench;
    auto first = makeCard (bench, 1);
    auto second = makeCard (bench, 2);
    EXPECT_NE (first->getRadioGroupId(), second->getRadioGroupId());

    // The synchronous notification writes oscDrift at once. The second card's knob edits the same
    // parameter and reads 0.6 back.
    first->getDriftKnob().setValue (0.6, juce::sendNotificationSync);
    EXPECT_NEAR (bench.value ("oscDrift"), 0.6f, 1.0e-4f);
    EXPECT_NEAR (second->getDriftKnob().getValue(), 0.6, 1.0e-4);
}

// Drift runs from 0 to 1: at 0 its knob shows no lit arc, half way an arc from the minimum.
TEST (OscCard, DriftArcStartsAtItsMinimum)
{
    UiTestBench bench;
    auto card = makeCard (bench, 1);
    auto& knob = card->getDriftKnob();

    // Accent pixels: strongly green with little blue (the track, pointer and text all carry blue).
    const auto litPixels = [&knob]
    {
        const auto image = vorrels::test::paintKnob (knob);
        int lit = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getGreen() > 120 && c.getBlue() < 60)
                    ++lit;
        return lit;
    };

    // With drift at its minimum, no pixel should pass the accent test.
    bench.setValue ("oscDrift", 0.0f);
    EXPECT_EQ (litPixels(), 0);

    bench.setValue ("oscDrift", 0.5f);
    // This image, painted at 0.5, is the one the angle checks sample; litPixels paints its own
    // image.
    const auto image = vorrels::test::paintKnob (knob);
    EXPECT_GT (litPixels(), 100);
    // Half way the arc runs from the minimum (lower left) to the top, none of it on the right.
    const auto geometry = knob.getGeometry();
    // Points are sampled at half the arc diameter, which lands them on the arc itself.
    const float radius = geometry.arcDiameter * 0.5f;
    const auto isLit = [&] (float angle)
    {
        const auto c = vorrels::test::pixelAt (image, vorrels::test::dialPoint (knob, radius, angle));
        return c.getGreen() > 120 && c.getBlue() < 60;
    };
    EXPECT_TRUE (isLit (-2.0f));
    EXPECT_FALSE (isLit (2.0f));
}

TEST (OscCard, DroppedSourcesRouteToTheCardsDestinations)
{
    struct Case
    {
        int card;
        const char* source;
        int expectedSource, expectedDestination;
    };

    const Case cases[] = {
        { 1, "lfo1", 5, 4 },     // DCW knob of oscillator 1
        { 2, "lfo1", 5, 5 },     // DCW knob of oscillator 2
        { 2, "modwheel", 3, 5 },
    };

    for (const auto& c : cases)
    {
        // A fresh bench for each case keeps one case's routing out of the next. Each drop is read
        // back from the mod2 source and destination parameters.
        UiTestBench bench;
        auto card = makeCard (bench, c.card);
        widgets::SourceChip chip (c.source, "SOURCE");

        auto& knob = card->getDcwKnob();
        // The knob must accept the chip's drag before itemDropped is called, as a real drag would
        // require.
        ASSERT_TRUE (knob.isInterestedInDragSource (dragOf (chip)));
        knob.itemDropped (dragOf (chip));
        EXPECT_EQ (juce::roundToInt (bench.value ("mod2Source")), c.expectedSource);
        EXPECT_EQ (juce::roundToInt (bench.value ("mod2Dest")), c.expectedDestination);
        EXPECT_TRUE (knob.isModulated());
    }

    // A source dropped on a chip routes it to the chip's parameter: the level of oscillator 2.
    UiTestBench bench;
    auto card = makeCard (bench, 2);
    widgets::SourceChip chip ("dcw2Env", "DCW 2 ENV");
    ASSERT_TRUE (card->getLevelChip().isInterestedInDragSource (dragOf (chip)));
    card->getLevelChip().itemDropped (dragOf (chip));
    EXPECT_EQ (juce::roundToInt (bench.value ("mod2Source")), 7);
    EXPECT_EQ (juce::roundToInt (bench.value ("mod2Dest")), 9);
}

TEST (OscCard, IdleCardRepaintsNothing)
{
    UiTestBench bench;
    auto card = makeCard (bench, 1);
    // Refreshing the envelope and delivering messages first lets any set-up repaints happen before
    // the probe starts counting.
    card->getEnvelope().refresh();
    UiTestBench::deliverPendingMessages();
    vorrels::test::RepaintProbe probe (*card);
    EXPECT_EQ (probe.run (300), 0);
}
