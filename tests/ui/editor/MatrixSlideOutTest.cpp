/*
 * Tests the modulation matrix slide-out, a panel of four routing rows that show and edit each
 * slot's source, destination, amount and curve parameters on a real processor. The fixture builds
 * the slide-out on a UiTestBench's processor at the editor's size. Tests change parameters through
 * the bench, the host thread or a state load, or act on the rows with clicks, drags, keys and menu
 * actions. They then deliver pending messages so the posted row refreshes run before row texts,
 * visibility and values are checked. GestureCounter checks how many host gestures an edit makes,
 * RepaintProbe checks that idle or unchanged slots repaint nothing, and later tests cover
 * destruction with refreshes still pending, a wired knob sharing the processor, and the cross
 * glyph's proportions at several display scales.
 */
#include "ui/editor/MatrixSlideOut.h"

#include "core/Parameters.h"
#include "ui/RepaintProbe.h"
#include "ui/UiTestBench.h"
#include "ui/widgets/KnobTestSupport.h"
#include "ui/widgets/GestureCounter.h"
#include "ui/widgets/KnobWiring.h"

#include <gtest/gtest.h>

#include <thread>

using vorrels::test::GestureCounter;
using vorrels::test::UiTestBench;
using vorrels::ui::widgets::MatrixSlideOut;
using vorrels::ui::widgets::RoutingRow;

namespace
{
using R = juce::Rectangle<int>;

// Builds a slot parameter id by joining prefix, slot number and suffix, so id ("mod", 2, "Source")
// gives "mod2Source"; slots are numbered from 1 here, as in the ids.
juce::String id (const char* prefix, int slot, const char* suffix)
{
    return prefix + juce::String (slot) + suffix;
}

juce::String sourceId (int slot) { return id ("mod", slot, "Source"); }
juce::String destId (int slot) { return id ("mod", slot, "Dest"); }
juce::String amountId (int slot) { return id ("mod", slot, "Amount"); }
// The curve id alone uses the "matrix" prefix, so curveId (3) is "matrix3Curve" while amountId (3)
// is "mod3Amount".
juce::String curveId (int slot) { return id ("matrix", slot, "Curve"); }

/** A slide-out at the size the editor gives it, on a real processor. */
struct MatrixFixture : public ::testing::Test
{
    // The layout numbers asserted below follow from this size: a 16 pixel margin leaves an inner
    // width of 1068 - 32 = 1036.
    MatrixFixture() { slideOut.setSize (1068, 320); }

    // getRow counts from zero while the tests count slots from one, so row (1) is getRow (0).
    RoutingRow& row (int slot) { return slideOut.getRow (slot - 1); }

    /** Sets a slot parameter from outside the slide-out and lets the posted refreshes run. */
    void set (const juce::String& parameterId, float value)
    {
        bench.setValue (parameterId, value);
        // Rows refresh through posted messages, so without delivering them the checks would still
        // see the old texts.
        UiTestBench::deliverPendingMessages();
    }

    // The centre of a row's bar track in the slide-out: rows at y 52, 120, ..., the bar at (364, 22) in its row.
    juce::Point<float> barCentre (int slot) const
    {
        // x is the 16 margin plus the bar's 364 offset in its row plus 78, half of a 156 pixel
        // track; y is 52 plus 68 per slot plus the bar's 22 plus 7, half its height. For slot 2
        // this gives (458, 149), the point used again in the knob round trip.
        return { 16.0f + 364.0f + 78.0f, 52.0f + 68.0f * (float) (slot - 1) + 22.0f + 7.0f };
    }

    UiTestBench bench;
    // Declared after bench so the processor it is built on exists first and outlives it, since
    // members are built in declaration order and destroyed in reverse.
    MatrixSlideOut slideOut { bench.processor };
};
} // namespace

TEST_F (MatrixFixture, LayoutAtTheEditorsSize)
{
    // The title takes the inner width less the 28 pixel close button, 1036 - 28 = 1008, which puts
    // the button at x = 16 + 1008 = 1024.
    EXPECT_EQ (slideOut.getTitleLabel().getBounds(), R (16, 16, 1008, 28));
    EXPECT_EQ (slideOut.getCloseButton().getBounds(), R (1024, 16, 28, 28));

    // Rows start at 16 + 28 + 8 = 52 and step by 60 plus an 8 pixel gap; the fourth gets only what
    // remains, 320 - 16 - 256 = 48.
    const R expected[] = { { 16, 52, 1036, 60 }, { 16, 120, 1036, 60 }, { 16, 188, 1036, 60 }, { 16, 256, 1036, 48 } };

    for (int slot = 1; slot <= 4; ++slot)
        EXPECT_EQ (row (slot).getBounds(), expected[slot - 1]) << slot;

    // Too small for everything: what runs out gets what is left, never a negative size.
    slideOut.setSize (40, 100);
    // At width 40 the inner width is 40 - 32 = 8, all of it going to the close button; row 1 gets
    // 100 - 16 - 52 = 32 in height and row 2 nothing.
    EXPECT_EQ (slideOut.getCloseButton().getBounds(), R (16, 16, 8, 28));
    EXPECT_EQ (row (1).getBounds(), R (16, 52, 8, 32));
    EXPECT_EQ (row (2).getBounds().getHeight(), 0);
}

TEST_F (MatrixFixture, FixedTextsAndTheCloseButton)
{
    EXPECT_EQ (slideOut.getTitleLabel().getText(), "MODULATION MATRIX");
    auto& close = slideOut.getCloseButton();
    EXPECT_EQ (close.getButtonText(), juce::String::fromUTF8 ("\xe2\x9c\x95"));
    EXPECT_EQ (close.getTitle(), "Close modulation matrix");
    EXPECT_EQ (close.getTooltip(), "Close modulation matrix");
    EXPECT_EQ (close.getHelpText(), "Close the modulation matrix.");

    // The close button's centre, 1024 + 14 and 16 + 14.
    const juce::Point<float> closeCentre (1038, 30);
    // With onClose unset the click must simply do nothing; the counter below is attached only
    // afterwards, so the next click is counted once.
    UiTestBench::click (slideOut, closeCentre); // no onClose: nothing

    int closes = 0;
    slideOut.onClose = [&] { ++closes; };
    UiTestBench::click (slideOut, closeCentre);
    EXPECT_EQ (closes, 1);
}

TEST_F (MatrixFixture, RowsShowTheSlotsFromTheStart)
{
    // Defaults: slot 1 velocity to amp at 0.5, slots 2 to 4 off.
    EXPECT_EQ (row (1).sourceButton.getButtonText(), "VEL");
    EXPECT_TRUE (row (1).isActive());
    EXPECT_FALSE (row (1).isEmpty());
    EXPECT_TRUE (row (1).sourceButton.isVisible());
    EXPECT_TRUE (row (1).amountBar.isVisible());
    EXPECT_EQ (row (1).destinationBox.getText(), "amp");
    EXPECT_FLOAT_EQ (row (1).amountBar.getValue(), 0.5f);
    // A curve value of 0 shows as LIN, the default.
    EXPECT_TRUE (row (1).linCell->getToggleState());

    for (int slot = 2; slot <= 4; ++slot)
    {
        // The row's own slot number is one-based, matching the ids.
        EXPECT_EQ (row (slot).getSlotNumber(), slot);
        EXPECT_TRUE (row (slot).isEmpty()) << slot;
        EXPECT_FALSE (row (slot).isActive()) << slot;
        EXPECT_FALSE (row (slot).sourceButton.isVisible()) << slot;
        EXPECT_FALSE (row (slot).amountBar.isVisible()) << slot;
        // An off slot shows "--" instead of its destination, even though its destination parameter
        // keeps a value, as the later tests rely on.
        EXPECT_EQ (row (slot).destinationBox.getText(), "--") << slot;
        EXPECT_TRUE (row (slot).clearButton.isVisible()) << slot;
        EXPECT_TRUE (row (slot).linCell->isVisible()) << slot;
    }
}

TEST_F (MatrixFixture, DestinationBoxHoldsEveryDestination)
{
    const auto& names = vorrels::modDestChoices();

    for (int slot = 1; slot <= 4; ++slot)
    {
        auto& box = row (slot).destinationBox;
        // The box mirrors the destination choices one to one, with each item ID one above its
        // index because a JUCE ComboBox keeps ID 0 for no selection.
        ASSERT_EQ (box.getNumItems(), names.size());

        for (int c = 0; c < names.size(); ++c)
        {
            EXPECT_EQ (box.getItemId (c), c + 1);
            EXPECT_EQ (box.getItemText (c), names[c]);
        }
    }

    // The first destination is "off", which differs from the "--" an empty slot shows.
    EXPECT_EQ (row (1).destinationBox.getItemText (0), "off");
}

TEST_F (MatrixFixture, TextsForEachSourceDestinationAndCurve)
{
    // Labels are indexed by the source parameter's value; only 0 means off.
    const char* labels[] = { "OFF", "VEL", "KEY", "MWHL", "AT", "LFO1", "DCW1", "DCW2" };

    for (int s = 0; s < 8; ++s)
    {
        set (sourceId (2), (float) s);
        EXPECT_EQ (row (2).sourceButton.getButtonText(), labels[s]) << s;
        // Every source but 0 makes the row active and shows its source button and amount bar.
        EXPECT_EQ (row (2).isEmpty(), s == 0) << s;
        EXPECT_EQ (row (2).isActive(), s > 0) << s;
        EXPECT_EQ (row (2).sourceButton.isVisible(), s > 0) << s;
        EXPECT_EQ (row (2).amountBar.isVisible(), s > 0) << s;
    }

    const auto& names = vorrels::modDestChoices();

    for (int d = 0; d < names.size(); ++d)
    {
        set (destId (2), (float) d);
        EXPECT_EQ (row (2).destinationBox.getText(), names[d]) << d;
    }

    // EXP is set first so the switch back to 0 is a real change away from a non-default curve.
    const struct { int curve; bool lin, exp; } curves[] = { { 1, false, true }, { 0, true, false } };

    for (const auto& c : curves)
    {
        set (curveId (2), (float) c.curve);
        EXPECT_EQ (row (2).linCell->getToggleState(), c.lin) << c.curve;
        EXPECT_EQ (row (2).expCell->getToggleState(), c.exp) << c.curve;
    }
}

TEST_F (MatrixFixture, SourceMenuTicksTheSourceAndEachItemSetsItInOneGesture)
{
    const char* labels[] = { "OFF", "VEL", "KEY", "MWHL", "AT", "LFO1", "DCW1", "DCW2" };
    // Starting slot 3 on source 6 makes the tick begin on an item other than any pass's choice.
    set (sourceId (3), 6.0f);

    for (int chosen = 0; chosen < 8; ++chosen)
    {
        // Read anew each pass, since the previous pass's action changed the source.
        const auto before = (int) bench.value (sourceId (3));
        // The menu takes a zero-based row index, so 2 is slot 3.
        auto menu = slideOut.makeSourceMenu (2);
        juce::PopupMenu::MenuItemIterator items (menu);
        int j = 0;
        std::function<void()> action;

        while (items.next())
        {
            const auto& item = items.getItem();
            EXPECT_EQ (item.text, labels[j]);
            EXPECT_EQ (item.itemID, j + 1);
            EXPECT_TRUE (item.isEnabled);
            EXPECT_EQ (item.isTicked, j == before) << j;

            // The item's action is kept and run after iterating, as choosing it from an open menu
            // would.
            if (j == chosen)
                action = item.action;

            ++j;
        }

        // Exactly eight items, one per source, so no label was skipped or added.
        ASSERT_EQ (j, 8);
        ASSERT_TRUE (action != nullptr);

        GestureCounter gestures (bench.parameter (sourceId (3)));
        // The counter is attached just before, so it sees only this choice's begin, change and
        // end.
        action();
        UiTestBench::deliverPendingMessages();

        EXPECT_TRUE (gestures.oneGesture()) << chosen;
        EXPECT_EQ ((int) bench.value (sourceId (3)), chosen);
        EXPECT_EQ (row (3).isEmpty(), chosen == 0) << chosen;
        EXPECT_EQ (row (3).sourceButton.getButtonText(), labels[chosen]);
    }
}

TEST_F (MatrixFixture, ClearingSlotOneTurnsItOffAndKeepsDestinationAndCurve)
{
    // Curve set to EXP first, so keeping it is visible against the default LIN.
    set (curveId (1), 1.0f);
    GestureCounter sourceGestures (bench.parameter (sourceId (1))), amountGestures (bench.parameter (amountId (1))),
        destGestures (bench.parameter (destId (1))), curveGestures (bench.parameter (curveId (1)));

    // The clear button sits 680 pixels into the row; 16 + 680 + 16 and 52 + 30 hit its middle in
    // row 1.
    UiTestBench::click (slideOut, { 16.0f + 680.0f + 16.0f, 52.0f + 30.0f }); // "✕" of row 1
    UiTestBench::deliverPendingMessages();

    EXPECT_EQ (bench.value (sourceId (1)), 0.0f);
    EXPECT_EQ (bench.value (amountId (1)), 0.0f);
    // Clearing leaves the destination at amp and the curve at EXP; only source and amount are
    // written.
    EXPECT_EQ (bench.value (destId (1)), (float) vorrels::ModDestination::amp);
    EXPECT_EQ (bench.value (curveId (1)), 1.0f);
    EXPECT_TRUE (sourceGestures.oneGesture());
    EXPECT_TRUE (amountGestures.oneGesture());
    // Neither begins nor changes: destination and curve parameters are not touched at all.
    EXPECT_EQ (destGestures.changes + destGestures.begins, 0);
    EXPECT_EQ (curveGestures.changes + curveGestures.begins, 0);

    EXPECT_TRUE (row (1).isEmpty());
    EXPECT_FALSE (row (1).amountBar.isVisible());
    EXPECT_EQ (row (1).destinationBox.getText(), "--");
    EXPECT_EQ (row (1).amountBar.getValue(), 0.0f);
}

TEST_F (MatrixFixture, SelectingTheSelectedCurveChangesNothing)
{
    auto& lin = *row (1).linCell;
    auto& exp = *row (1).expCell;
    // The cells' bounds are relative to their row, so the row's position is added to click them in
    // slide-out coordinates.
    const auto linCentre = lin.getBounds().getCentre().toFloat() + row (1).getPosition().toFloat();
    const auto expCentre = exp.getBounds().getCentre().toFloat() + row (1).getPosition().toFloat();

    // Reset so only the clicks below can mark the preset as changed.
    bench.processor.presetDirty = false;
    GestureCounter gestures (bench.parameter (curveId (1)));

    // LIN is already selected, so this click must begin no gesture and leave the preset clean.
    UiTestBench::click (slideOut, linCentre);
    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (gestures.begins + gestures.changes, 0);
    EXPECT_FALSE (bench.processor.presetDirty.load());
    EXPECT_TRUE (lin.getToggleState());
    EXPECT_FALSE (exp.getToggleState());

    UiTestBench::click (slideOut, expCentre);
    UiTestBench::deliverPendingMessages();
    EXPECT_TRUE (gestures.oneGesture());
    EXPECT_EQ (bench.value (curveId (1)), 1.0f);
    EXPECT_TRUE (bench.processor.presetDirty.load());
    EXPECT_FALSE (lin.getToggleState());
    EXPECT_TRUE (exp.getToggleState());

    // Pressing "EXP" again writes nothing more.
    bench.processor.presetDirty = false;
    UiTestBench::click (slideOut, expCentre);
    UiTestBench::deliverPendingMessages();
    // Still the one begin from the EXP click: the counter spans all three clicks.
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_FALSE (bench.processor.presetDirty.load());
    EXPECT_TRUE (exp.getToggleState());
}

TEST_F (MatrixFixture, ChoosingADestinationInAnEmptySlotSetsItAndShowsDashesAgain)
{
    GestureCounter gestures (bench.parameter (destId (4)));
    // ID 1 + pitch because item IDs are index plus one; the synchronous notification runs the
    // handler before the checks.
    row (4).destinationBox.setSelectedId (1 + (int) vorrels::ModDestination::pitch, juce::sendNotificationSync);
    UiTestBench::deliverPendingMessages();

    EXPECT_EQ (bench.value (destId (4)), (float) vorrels::ModDestination::pitch);
    EXPECT_TRUE (gestures.oneGesture());
    // The value is set, but slot 4's source is still off, so the box goes back to showing "--".
    EXPECT_EQ (row (4).destinationBox.getText(), "--");

    // Picking the destination the slot already holds changes no parameter; the box still shows "--".
    for (auto notification : { juce::sendNotificationSync, juce::sendNotificationAsync })
    {
        // Both notification kinds are tried; the asynchronous one is handled by delivering pending
        // messages.
        row (4).destinationBox.setSelectedId (1 + (int) vorrels::ModDestination::pitch, notification);
        UiTestBench::deliverPendingMessages();
        EXPECT_EQ (bench.value (destId (4)), (float) vorrels::ModDestination::pitch);
        EXPECT_EQ (row (4).destinationBox.getText(), "--");
    }
}

TEST_F (MatrixFixture, ASlotTurnedBackOnShowsItsKeptDestination)
{
    // Slot 2 aims at osc1 dcw while off, so the box shows "--".
    set (destId (2), (float) vorrels::ModDestination::osc1Dcw);
    // Asserted because the rest of the test depends on this starting display.
    ASSERT_EQ (row (2).destinationBox.getText(), "--");

    set (sourceId (2), (float) vorrels::ModSource::lfo1);
    EXPECT_EQ (row (2).destinationBox.getText(), "osc1 dcw");
    // The selected ID follows the kept destination, again index plus one.
    EXPECT_EQ (row (2).destinationBox.getSelectedId(), 1 + (int) vorrels::ModDestination::osc1Dcw);

    // Cleared, then revived by an assignment to the same destination, as a knob would.
    UiTestBench::click (slideOut, { 16.0f + 696.0f, 52.0f + 30.0f });
    // The earlier click at x 696 hit row 1's clear button, so slot 1 is now off while slot 2 stays
    // on with LFO1.
    UiTestBench::deliverPendingMessages();
    ASSERT_EQ (row (1).destinationBox.getText(), "--");

    // The test expects the assignment to take slot 1, the first slot that is off, and to give it
    // an amount of 0.35.
    EXPECT_TRUE (vorrels::ui::matrix::assignModulation (bench.processor.apvts, (int) vorrels::ModSource::modWheel,
                                                        (int) vorrels::ModDestination::amp));
    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (row (1).sourceButton.getButtonText(), "MWHL");
    EXPECT_EQ (row (1).destinationBox.getText(), "amp");
    EXPECT_FLOAT_EQ (row (1).amountBar.getValue(), 0.35f);
}

TEST_F (MatrixFixture, ChangesFromElsewhereShowAfterOneRefresh)
{
    // Captured before any change, so restoring it at the end returns slot 3 to empty.
    const auto saved = [this]
    {
        juce::MemoryBlock block;
        bench.processor.getStateInformation (block);
        return block;
    }();

    // A preset, as the browser loads it.
    auto preset = bench.processor.copyStateAsXml();
    ASSERT_NE (preset, nullptr);
    // Edits every PARAM child whose id matches; an id missing from the preset is left unset
    // without error.
    const auto setInPreset = [&] (const juce::String& parameterId, float value)
    {
        for (auto* param : preset->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == parameterId)
                param->setAttribute ("value", value);
    };
    setInPreset (sourceId (3), (float) vorrels::ModSource::key);
    setInPreset (destId (3), (float) vorrels::ModDestination::cutoff);
    setInPreset (amountId (3), -0.35f);
    setInPreset (curveId (3), 1.0f);

    // The rows are refreshed even while the slide-out is hidden.
    slideOut.setVisible (false); // hidden rows keep up too
    bench.processor.replaceStateFromXml (*preset);
    UiTestBench::deliverPendingMessages();

    EXPECT_EQ (row (3).sourceButton.getButtonText(), "KEY");
    EXPECT_EQ (row (3).destinationBox.getText(), "cutoff");
    EXPECT_FLOAT_EQ (row (3).amountBar.getValue(), -0.35f);
    EXPECT_TRUE (row (3).expCell->getToggleState());

    // The host, from another thread, without a gesture.
    std::thread host ([&] { bench.parameter (amountId (3)).setValueNotifyingHost (bench.parameter (amountId (3)).convertTo0to1 (0.8f)); });
    // Joining makes the host write complete before messages are delivered, so the refresh it
    // posted is among them.
    host.join();
    UiTestBench::deliverPendingMessages();
    EXPECT_FLOAT_EQ (row (3).amountBar.getValue(), 0.8f);

    // A restored state.
    bench.processor.setStateInformation (saved.getData(), (int) saved.getSize());
    UiTestBench::deliverPendingMessages();
    // In the saved state slot 3 was off with the LIN curve.
    EXPECT_TRUE (row (3).isEmpty());
    EXPECT_EQ (row (3).destinationBox.getText(), "--");
    EXPECT_TRUE (row (3).linCell->getToggleState());
}

TEST_F (MatrixFixture, AmountBarEditsTheAmountInOneGestureEach)
{
    // Starting from 0, each case below begins where the previous one left the amount.
    set (amountId (1), 0.0f);
    auto& amount = bench.parameter (amountId (1));
    const auto centre = barCentre (1);

    // Drags move the amount by the distance dragged (half the track is a full unit), from wherever they start.
    const struct { const char* name; std::function<void()> act; float expected; } cases[] = {
        { "drag right", [&] { UiTestBench::drag (slideOut, centre, centre + juce::Point<float> (39, 0)); }, 0.5f },
        { "drag left past the end", [&] { UiTestBench::drag (slideOut, centre, centre - juce::Point<float> (300, 0)); }, -1.0f },
        { "drag right past the end", [&] { UiTestBench::drag (slideOut, centre, centre + juce::Point<float> (400, 0)); }, 1.0f },
        { "drag left from full", [&] { UiTestBench::drag (slideOut, centre, centre - juce::Point<float> (39, 0)); }, 0.5f },
        { "left key", [&] { UiTestBench::pressKey (row (1).amountBar, juce::KeyPress (juce::KeyPress::leftKey)); }, 0.49f },
        { "right key", [&] { UiTestBench::pressKey (row (1).amountBar, juce::KeyPress (juce::KeyPress::rightKey)); }, 0.5f },
        { "end key", [&] { UiTestBench::pressKey (row (1).amountBar, juce::KeyPress (juce::KeyPress::endKey)); }, 1.0f },
        { "double-click", [&] { UiTestBench::doubleClick (slideOut, centre + juce::Point<float> (20, 0)); }, 0.0f },
    };

    // Half the track, 78 pixels, is one unit, so the cases go: 39 right from 0 gives 0.5; 300 left
    // clamps at -1; 400 right from -1 clamps at 1; 39 left from 1 gives 0.5; the left key steps
    // down 0.01 to 0.49 and the right key back to 0.5; End gives 1; a double-click resets to 0.
    for (const auto& c : cases)
    {
        // A fresh counter for each case, so every action must make exactly its own gesture.
        GestureCounter gestures (amount);
        c.act();
        UiTestBench::deliverPendingMessages();

        EXPECT_TRUE (gestures.oneGesture()) << c.name;
        // At least one change is required, so a gesture that wrote no value fails.
        EXPECT_GE (gestures.changes, 1) << c.name;
        EXPECT_NEAR (bench.value (amountId (1)), c.expected, 1.0e-4f) << c.name;
        EXPECT_NEAR (row (1).amountBar.getValue(), c.expected, 1.0e-4f) << c.name;
    }
}

TEST_F (MatrixFixture, AmountIsShownHeldToItsRange)
{
    // Both ends of the range and zero must show exactly as set.
    const float amounts[] = { -0.35f, 0.35f, -1.0f, 1.0f, 0.0f };

    for (auto a : amounts)
    {
        set (amountId (1), a);
        EXPECT_FLOAT_EQ (row (1).amountBar.getValue(), a);
    }
}

TEST (MatrixSlideOut, RefreshesPendingAtDestructionCallNothing)
{
    UiTestBench bench;
    // Held by pointer so it can be destroyed while its refreshes are still queued.
    auto slideOut = std::make_unique<MatrixSlideOut> (bench.processor);

    for (int slot = 1; slot <= 4; ++slot)
    {
        bench.setValue (sourceId (slot), 3.0f);
        // Values set without delivering messages, so refreshes for all four rows are pending at
        // reset.
        bench.setValue (amountId (slot), -0.5f);
    }

    slideOut.reset();
    // Delivering the refreshes queued before destruction must reach nothing; a crash here fails
    // the test.
    UiTestBench::deliverPendingMessages();

    // Once gone it listens no more: later changes post nothing that could reach it.
    bench.setValue (sourceId (2), 0.0f);
    UiTestBench::deliverPendingMessages();
    // The test passes by reaching this line without a crash.
    SUCCEED();
}

TEST (MatrixSlideOut, IdleOrUnchangedSlotsAskForNoRepaint)
{
    UiTestBench bench;
    MatrixSlideOut slideOut (bench.processor);
    slideOut.setSize (1068, 320);
    vorrels::test::RepaintProbe probe (slideOut);

    // With nothing changed, no repaint may be requested.
    EXPECT_EQ (probe.run (150), 0) << "idle";

    // A host writing the values the slots already hold (slot 1 on, slot 2 off) posts refreshes that change nothing.
    const auto rewrite = [&bench] (const juce::String& parameterId, float value)
    {
        auto& p = bench.parameter (parameterId);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    };
    EXPECT_EQ (probe.during ([&]
                             {
                                 // These are the default values: slot 1 on VEL with amount 0.5 and
                                 // the LIN curve, slot 2 off with amount 0.
                                 rewrite (amountId (1), 0.5f);
                                 rewrite (sourceId (1), 1.0f);
                                 rewrite (curveId (1), 0.0f);
                                 rewrite (sourceId (2), 0.0f);
                                 rewrite (amountId (2), 0.0f);
                             }),
               0)
        << "unchanged values";

    // A value that really changes must still repaint.
    EXPECT_GT (probe.during ([&] { rewrite (amountId (1), -0.2f); }), 0) << "a changed amount repaints";
}

TEST (MatrixSlideOut, RoundTripWithAWiredKnob)
{
    using vorrels::ModDestination;
    namespace matrix = vorrels::ui::matrix;

    // A DCW knob of oscillator 1, wired as its card wires it, next to the slide-out on the same processor.
    vorrels::test::BoundKnob k ("osc1DcwDepth");
    // Wired to the osc1 dcw destination, so slots aimed there mark this knob.
    matrix::wireKnob (k.knob, k.bench.processor, "osc1DcwDepth", (int) ModDestination::osc1Dcw);
    MatrixSlideOut slideOut (k.bench.processor);
    slideOut.setSize (1068, 320);
    // Index 1 is slot 2, hence the name.
    auto& row2 = slideOut.getRow (1);
    ASSERT_FALSE (k.knob.isModulated());
    ASSERT_TRUE (row2.isEmpty());

    // Assign from the knob: LFO 1 dropped on it takes slot 2, the first one off.
    k.knob.itemDropped (juce::DragAndDropTarget::SourceDetails (juce::var ("lfo1"), nullptr, {}));
    // The drop posts refreshes; the row shows the new slot only after they run.
    UiTestBench::deliverPendingMessages();
    ASSERT_TRUE (k.knob.isModulated());
    EXPECT_EQ (row2.sourceButton.getButtonText(), "LFO1");
    EXPECT_EQ (row2.destinationBox.getText(), "osc1 dcw");
    // 0.35 is the amount an assignment starts with, as in the slot 1 test above.
    EXPECT_FLOAT_EQ (row2.amountBar.getValue(), 0.35f);

    // The ring's amount arc runs clockwise from the top: at 0.35 it stops short of three o'clock.
    const auto geometry = k.knob.getGeometry();
    // Samples an image on the ring's radius at an angle measured clockwise from the top, so
    // quarter is three o'clock and three quarters nine o'clock.
    const auto ringAt = [&] (const juce::Image& image, float angle)
    {
        return vorrels::test::pixelAt (image, vorrels::test::dialPoint (k.knob, geometry.ringDiameter * 0.5f, angle));
    };
    const auto quarter = juce::MathConstants<float>::halfPi;
    // Painted before the edit, to compare ring pixels afterwards.
    const auto before = vorrels::test::paintKnob (k.knob);

    // Change the amount in the slide-out: drag row 2's bar right by a quarter of its track, +0.5.
    GestureCounter gestures (k.bench.parameter (amountId (2)));
    // The same point barCentre (2) gives, (458, 149).
    const juce::Point<float> centre (16.0f + 364.0f + 78.0f, 120.0f + 22.0f + 7.0f);
    UiTestBench::drag (slideOut, centre, centre + juce::Point<float> (39.0f, 0.0f));
    UiTestBench::deliverPendingMessages();

    EXPECT_TRUE (gestures.oneGesture());
    // A quarter of the track is +0.5, so 0.35 becomes 0.85.
    EXPECT_NEAR (k.bench.value (amountId (2)), 0.85f, 1.0e-4f);
    ASSERT_TRUE (k.knob.getModAmount != nullptr);
    // The callback is checked non-null above before it is called.
    EXPECT_NEAR (k.knob.getModAmount(), 0.85f, 1.0e-4f);

    const auto after = vorrels::test::paintKnob (k.knob);
    EXPECT_GT (UiTestBench::colourDistance (ringAt (before, quarter), ringAt (after, quarter)), 20)
        << "the arc now passes three o'clock";
    EXPECT_LE (UiTestBench::colourDistance (ringAt (before, 3.0f * quarter), ringAt (after, 3.0f * quarter)), 2)
        << "nothing changes at nine o'clock";

    // And back: a ring drag on the knob shows in the row.
    const auto top = vorrels::test::dialPoint (k.knob, geometry.ringDiameter * 0.5f, 0.0f);
    // 0.85 - 0.1 = 0.75, checked with a looser tolerance since the drag goes through the knob's
    // own mapping.
    UiTestBench::drag (k.knob, top, top + juce::Point<float> (0.0f, 10.0f)); // 10 pixels down: -0.1
    UiTestBench::deliverPendingMessages();
    EXPECT_NEAR (row2.amountBar.getValue(), 0.75f, 1.0e-3f);

    // Clearing the slot in the slide-out unmarks the knob; a source chosen in the row's menu marks it again.
    UiTestBench::click (slideOut, { 16.0f + 696.0f, 120.0f + 30.0f });
    // The click at x 696 hits the clear button of row 2, whose row starts at y 120.
    UiTestBench::deliverPendingMessages();
    EXPECT_FALSE (k.knob.isModulated());
    EXPECT_TRUE (row2.isEmpty());

    // Row index 1, slot 2; the KEY item's action is run directly, as choosing it would.
    const auto menu = slideOut.makeSourceMenu (1);

    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        if (items.getItem().text == "KEY")
            items.getItem().action();

    UiTestBench::deliverPendingMessages();
    EXPECT_TRUE (k.knob.isModulated());
    EXPECT_EQ (row2.sourceButton.getButtonText(), "KEY");
    EXPECT_EQ (row2.destinationBox.getText(), "osc1 dcw") << "the kept destination shows again";
}

namespace
{
// Bounds of what the button's text adds to its painting at a display scale.
juce::Rectangle<int> textInk (juce::TextButton& button, float scale)
{
    // Paints the button scaled into an image rounded to the scaled size, so a 28 by 28 button at
    // 1.25 gives 35 by 35.
    const auto paintAt = [&button, scale]
    {
        return UiTestBench::paint (juce::roundToInt ((float) button.getWidth() * scale),
                                   juce::roundToInt ((float) button.getHeight() * scale),
                                   [&] (juce::Graphics& g)
                                   {
                                       g.addTransform (juce::AffineTransform::scale (scale));
                                       button.paintEntireComponent (g, true);
                                   });
    };

    const auto text = button.getButtonText();
    // Painting once with the text and once without leaves only the text's pixels differing; the
    // text is restored afterwards so the button is unchanged.
    const auto with = paintAt();
    button.setButtonText ({});
    const auto without = paintAt();
    button.setButtonText (text);

    juce::Rectangle<int> ink;
    // The ink grows to cover every pixel whose colour differs by more than 24, and stays empty if
    // none does.
    for (int y = 0; y < with.getHeight(); ++y)
        for (int x = 0; x < with.getWidth(); ++x)
            if (UiTestBench::colourDistance (with.getPixelAt (x, y), without.getPixelAt (x, y)) > 24)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
    return ink;
}
} // namespace

// The "✕" of the close and clear buttons keeps its own proportions at every display scale: about as
// wide as it is high, not squeezed by the shared button margins.
TEST_F (MatrixFixture, CrossButtonsShowAWholeCrossAtEveryDisplayScale)
{
    slideOut.resized();
    for (auto* button : { &slideOut.getCloseButton(), &row (1).clearButton })
    {
        SCOPED_TRACE (button->getTitle());
        ASSERT_GT (button->getWidth(), 0);
        for (float scale : { 0.75f, 1.0f, 1.25f, 1.5f })
        {
            SCOPED_TRACE (scale);
            const auto ink = textInk (*button, scale);
            ASSERT_FALSE (ink.isEmpty());
            // Width must be at least 0.8 of height, so a cross narrowed by the margins fails.
            EXPECT_GE ((float) ink.getWidth(), 0.8f * (float) ink.getHeight()) << ink.toString();
            // Width must also be at least 4 pixels per unit of scale, for example 6 at 1.5.
            EXPECT_GE ((float) ink.getWidth(), 4.0f * scale) << ink.toString();
        }
    }
}
