/*
 * Tests the knob-to-modulation-matrix wiring: the source id, label and menu tables, how
 * assignModulation picks one of the four mod slots, the per-knob queries (active slot, amount
 * parameter, summary text) and clearing. A second half wires a real KnobWidget to the processor
 * and drives it through drops, context-menu results, ring drags, preset loads, cross-thread writes
 * and MIDI learn. Each case builds its own UiTestBench and seeds the four slots with setSlots.
 * Where the knob reads the slots through a posted refresh, deliverPendingMessages must run before
 * its marking is checked.
 */
#include "ui/widgets/KnobWiring.h"
#include "support/MessageLoop.h"

#include "ui/UiTestBench.h"
#include "ui/widgets/GestureCounter.h"
#include "ui/widgets/KnobTestSupport.h"
#include "ui/widgets/KnobWidget.h"

#include <gtest/gtest.h>

#include <thread>

using vorrels::test::GestureCounter;
using vorrels::test::UiTestBench;
namespace matrix = vorrels::ui::matrix;

namespace
{
// One mod-matrix row as the tests see it: source and destination are integer indices (0 means off
// or none) and amount is the signed depth.
struct Slot
{
    int source, destination;
    float amount;
};

// Builds a parameter id from a 1-based slot number, e.g. slotId (2, "Amount") gives "mod2Amount".
juce::String slotId (int slot, const char* suffix) { return "mod" + juce::String (slot) + suffix; }

// Writes all four slots in order, array element i going to slot i + 1; the integer indices are
// stored as floats because bench.setValue takes the plain value.
void setSlots (UiTestBench& bench, std::array<Slot, 4> slots)
{
    for (int i = 0; i < 4; ++i)
    {
        bench.setValue (slotId (i + 1, "Source"), (float) slots[(size_t) i].source);
        bench.setValue (slotId (i + 1, "Dest"), (float) slots[(size_t) i].destination);
        bench.setValue (slotId (i + 1, "Amount"), slots[(size_t) i].amount);
    }
}

// Reads a slot back, rounding the stored source and destination so that float storage still
// compares exactly against the expected integers.
Slot slotOf (UiTestBench& bench, int slot)
{
    return { juce::roundToInt (bench.value (slotId (slot, "Source"))), juce::roundToInt (bench.value (slotId (slot, "Dest"))),
             bench.value (slotId (slot, "Amount")) };
}

// Source and destination must match exactly, while the amount gets a 1e-4 tolerance for parameter
// quantisation; every failure names the slot.
void expectSlot (UiTestBench& bench, int slot, Slot expected)
{
    const auto actual = slotOf (bench, slot);
    EXPECT_EQ (actual.source, expected.source) << "slot " << slot;
    EXPECT_EQ (actual.destination, expected.destination) << "slot " << slot;
    EXPECT_NEAR (actual.amount, expected.amount, 1.0e-4f) << "slot " << slot;
}
} // namespace

// Source index 0 is reserved for off, so every lookup miss returns 0.
TEST (KnobWiring, SourceIdsLabelsAndMenuNames)
{
    // Lookup is case-sensitive and exact: "LFO1", "Velocity", the empty string and the unknown
    // "dcw3Env" all map to 0.
    const std::pair<const char*, int> ids[] = { { "velocity", 1 }, { "key", 2 }, { "modwheel", 3 }, { "aftertouch", 4 },
                                                { "lfo1", 5 },     { "dcw1Env", 6 }, { "dcw2Env", 7 },
                                                { "LFO1", 0 },     { "", 0 },       { "Velocity", 0 }, { "dcw3Env", 0 } };
    for (const auto& [id, index] : ids)
        EXPECT_EQ (matrix::modSourceIndexOf (id), index) << id;

    // The short labels have eight entries, led by OFF at index 0, whereas the menu items leave OFF
    // out, so a menu position plus one gives the source index.
    EXPECT_EQ (matrix::modSourceShortLabels, juce::StringArray ({ "OFF", "VEL", "KEY", "MWHL", "AT", "LFO1", "DCW1", "DCW2" }));
    EXPECT_EQ (matrix::modSourceMenuItems(), juce::StringArray ({ "Velocity", "Key", "Mod wheel", "Aftertouch", "LFO 1",
                                                                  "DCW env osc 1", "DCW env osc 2" }));
}

// Together the cases set the slot-selection order: first a slot already aimed at the destination
// (the first such slot if there are several), otherwise the first slot whose source is off;
// invalid input or a full matrix leaves everything unchanged.
TEST (KnobWiring, AssignModulationPicksTheSlot)
{
    // One table row: the starting slots, the requested route, the expected return value and the
    // expected state of all four slots afterwards.
    struct Case
    {
        const char* what;
        std::array<Slot, 4> before;
        int source, destination;
        bool assigned;
        std::array<Slot, 4> after;
    };

    // A newly filled or revived slot gets amount 0.35, while an active slot that is re-aimed keeps
    // its old amount (-0.6 in the fourth case).
    const Case cases[] = {
        { "reuses the off slot aimed at the destination and revives its amount",
          { { { 1, 1, 0.5f }, { 0, 4, 0.0f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } }, 5, 4, true,
          { { { 1, 1, 0.5f }, { 5, 4, 0.35f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } } },
        { "takes the first slot whose source is off",
          { { { 1, 1, 0.5f }, { 5, 4, 0.35f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } }, 5, 8, true,
          { { { 1, 1, 0.5f }, { 5, 4, 0.35f }, { 5, 8, 0.35f }, { 0, 0, 0.0f } } } },
        { "an off slot aimed elsewhere is free for a new destination",
          { { { 1, 1, 0.5f }, { 0, 4, 0.0f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } }, 2, 8, true,
          { { { 1, 1, 0.5f }, { 2, 8, 0.35f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } } },
        { "an active slot aimed at the destination takes the new source and keeps its amount",
          { { { 2, 3, 0.2f }, { 1, 1, -0.6f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } }, 7, 1, true,
          { { { 2, 3, 0.2f }, { 7, 1, -0.6f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } } },
        { "the first of two slots aimed at the destination wins",
          { { { 3, 9, 0.1f }, { 4, 9, 0.7f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } }, 6, 9, true,
          { { { 6, 9, 0.1f }, { 4, 9, 0.7f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } } },
        { "all four slots busy elsewhere: nothing changes",
          { { { 1, 1, 0.5f }, { 2, 2, 0.4f }, { 3, 3, 0.3f }, { 4, 5, 0.2f } } }, 6, 8, false,
          { { { 1, 1, 0.5f }, { 2, 2, 0.4f }, { 3, 3, 0.3f }, { 4, 5, 0.2f } } } },
        { "source off is refused",
          { { { 1, 1, 0.5f }, { 0, 0, 0.0f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } }, 0, 4, false,
          { { { 1, 1, 0.5f }, { 0, 0, 0.0f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } } },
        { "destination none is refused",
          { { { 1, 1, 0.5f }, { 0, 0, 0.0f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } }, 3, 0, false,
          { { { 1, 1, 0.5f }, { 0, 0, 0.0f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } } },
    };

    // SCOPED_TRACE attaches the case text to each expectSlot failure inside the loop.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh bench per case, so no slot state leaks from one row into the next.
        UiTestBench bench;
        setSlots (bench, c.before);

        // The call takes the APVTS directly rather than the processor, unlike the other matrix
        // helpers.
        EXPECT_EQ (matrix::assignModulation (bench.processor.apvts, c.source, c.destination), c.assigned);

        for (int slot = 1; slot <= 4; ++slot)
            expectSlot (bench, slot, c.after[(size_t) slot - 1]);
    }
}

// Slot 2 is the first slot whose source is off here, so routing 5 to 4 must write source,
// destination and amount as three separate gestures.
TEST (KnobWiring, EveryWriteIsItsOwnGesture)
{
    UiTestBench bench;
    setSlots (bench, { { { 1, 1, 0.5f }, { 0, 0, 0.0f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } });

    // mod3Source is watched as a control: if the search went past slot 2, a stray write would show
    // up on it.
    GestureCounter source (bench.parameter ("mod2Source")), destination (bench.parameter ("mod2Dest")),
        amount (bench.parameter ("mod2Amount")), untouched (bench.parameter ("mod3Source"));

    ASSERT_TRUE (matrix::assignModulation (bench.processor.apvts, 5, 4));
    EXPECT_TRUE (source.oneGesture());
    EXPECT_TRUE (destination.oneGesture());
    EXPECT_TRUE (amount.oneGesture());
    // Zero begins and zero changes together show that slot 3 was never even touched.
    EXPECT_EQ (untouched.begins + untouched.changes, 0);
}

// Clearing sets the source and amount of every matching slot to zero but keeps its destination, so
// the slot stays aimed at the destination while off.
TEST (KnobWiring, RemoveClearsEverySlotAimedAtTheDestination)
{
    UiTestBench bench;
    // Slots 1 and 3 both target destination 4, and slot 2 targets another destination, which must
    // survive.
    setSlots (bench, { { { 1, 4, 0.5f }, { 2, 1, 0.4f }, { 5, 4, -0.3f }, { 0, 0, 0.0f } } });

    GestureCounter source1 (bench.parameter ("mod1Source")), amount3 (bench.parameter ("mod3Amount"));
    // Unlike assignModulation, clearing takes the processor rather than the APVTS.
    matrix::clearKnobModulation (bench.processor, 4);

    expectSlot (bench, 1, { 0, 4, 0.0f });
    expectSlot (bench, 2, { 2, 1, 0.4f });
    expectSlot (bench, 3, { 0, 4, 0.0f });
    EXPECT_TRUE (source1.oneGesture());
    EXPECT_TRUE (amount3.oneGesture());
    // Once cleared, no slot counts as active even though two slots still name destination 4.
    EXPECT_EQ (matrix::activeSlotFor (bench.processor, 4), 0);
}

// activeSlotFor returns the 1-based number of the first slot whose destination matches and whose
// source is not off, or 0 when there is none.
TEST (KnobWiring, ActiveSlotAndAmountParameter)
{
    UiTestBench bench;
    // Slot 1 targets 4 but is off, so slot 3 is the first active match, ahead of slot 4.
    setSlots (bench, { { { 0, 4, 0.9f }, { 3, 2, 0.4f }, { 6, 4, 0.3f }, { 7, 4, 0.2f } } });

    EXPECT_EQ (matrix::activeSlotFor (bench.processor, 4), 3); // slot 2 is off, so it does not count
    EXPECT_EQ (matrix::activeSlotFor (bench.processor, 2), 2);
    EXPECT_EQ (matrix::activeSlotFor (bench.processor, 9), 0);

    // Slot numbers are 1-based and only 1 to 4 resolve; 0, negative and 5 give nullptr.
    EXPECT_EQ (matrix::slotAmountParameter (bench.processor, 3), &bench.parameter ("mod3Amount"));
    EXPECT_EQ (matrix::slotAmountParameter (bench.processor, 0), nullptr);
    EXPECT_EQ (matrix::slotAmountParameter (bench.processor, -1), nullptr);
    EXPECT_EQ (matrix::slotAmountParameter (bench.processor, 5), nullptr);
}

// The summary names the menu label of the active source and the amount as a signed, rounded
// percentage.
TEST (KnobWiring, SummaryTexts)
{
    struct Case
    {
        Slot slot;
        const char* summary;
    };
    // Worked rounding: -0.127 becomes -12.7 % and shows as -13 %, and zero still gets a plus sign;
    // an off source or a different destination gives an empty string.
    const Case cases[] = {
        { { 5, 4, 0.35f }, "Modulating: LFO 1 \xc2\xb7 +35 %" },
        { { 1, 4, -0.127f }, "Modulating: Velocity \xc2\xb7 -13 %" },
        { { 7, 4, 0.0f }, "Modulating: DCW env osc 2 \xc2\xb7 +0 %" },
        { { 3, 4, 1.0f }, "Modulating: Mod wheel \xc2\xb7 +100 %" },
        { { 0, 4, 0.5f }, "" },
        { { 2, 5, 0.5f }, "" },
    };

    for (const auto& c : cases)
    {
        UiTestBench bench;
        // The case slot goes into slot 2 so that the summary has to search past an empty slot 1.
        setSlots (bench, { { { 0, 0, 0.0f }, c.slot, { 0, 0, 0.0f }, { 0, 0, 0.0f } } });
        EXPECT_EQ (matrix::modulationSummary (bench.processor, 4), juce::String::fromUTF8 (c.summary));
    }
}

// The hook is a single mutable function shared process-wide, so a test that sets it must reset it
// to nullptr or later tests would see it.
TEST (KnobWiring, OpenMatrixHookIsProcessWide)
{
    // Taken by reference: assigning through hook changes what every later
    // globalOpenMatrixCallback() call returns.
    auto& hook = matrix::globalOpenMatrixCallback();
    EXPECT_FALSE ((bool) hook);

    int opened = -1;
    hook = [&opened] (int destination) { opened = destination; };
    matrix::globalOpenMatrixCallback() (8);
    EXPECT_EQ (opened, 8);

    // Clearing restores the empty state that the first expectation of this test depends on.
    hook = nullptr;
    EXPECT_FALSE ((bool) matrix::globalOpenMatrixCallback());
}

//==============================================================================
// A knob wired to the real processor.
namespace
{
// The destination index that the wired knobs below use by default.
constexpr int dcw1 = 4; // the destination "osc1 dcw"

// A BoundKnob whose knob is also wired to the bench processor for the given destination, so matrix
// state drives its modulation marking.
struct WiredKnob : vorrels::test::BoundKnob
{
    explicit WiredKnob (int destination = dcw1, const char* id = "osc1DcwDepth") : BoundKnob (id, 2)
    {
        // Wiring happens after the BoundKnob base has built both the knob and the bench, which it
        // needs.
        matrix::wireKnob (knob, bench.processor, id, destination);
    }
};

// Left button held with shift, used to check the finer ring-drag scale.
const juce::ModifierKeys shiftDrag (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

// Stands in for a drag-and-drop: an enter followed by a drop, sent only if the knob accepts the
// description, so a refused source reaches neither handler.
void dropOn (vorrels::ui::widgets::KnobWidget& knob, const juce::var& description)
{
    // A throwaway source component, only needed because SourceDetails wants a non-null source
    // pointer.
    juce::Component source;
    const juce::DragAndDropTarget::SourceDetails details (description, &source, {});
    if (knob.isInterestedInDragSource (details))
    {
        knob.itemDragEnter (details);
        knob.itemDropped (details);
    }
}

} // namespace

// Wiring reads the current slots at once, so the marking is right before any message is delivered.
TEST (KnobWiring, WiredKnobStartsFromTheSlots)
{
    WiredKnob knob; // defaults: slot 1 routes velocity to amp, the others are off
    EXPECT_TRUE (knob.knob.isModDestination());
    EXPECT_FALSE (knob.knob.isModulated());
    EXPECT_FLOAT_EQ (knob.knob.getModAmount(), 0.0f);

    // Destination 3 has an active default route (velocity at 0.5), so this knob starts marked with
    // a +50 % summary.
    WiredKnob amp (3, "ampSustain");
    EXPECT_TRUE (amp.knob.isModulated());
    EXPECT_FLOAT_EQ (amp.knob.getModAmount(), 0.5f);
    EXPECT_EQ (amp.knob.getModulationSummary(), juce::String::fromUTF8 ("Modulating: Velocity \xc2\xb7 +50 %"));

    // A slot aimed at the destination with its source off does not mark the knob.
    UiTestBench bench;
    // Slot 2 aims at dcw1 with amount 0.4 but its source is off, so the knob must show neither a
    // mark nor that amount.
    setSlots (bench, { { { 1, 3, 0.5f }, { 0, dcw1, 0.4f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } });
    vorrels::ui::widgets::KnobWidget knob2 (2, false, false);
    matrix::wireKnob (knob2, bench.processor, "osc1DcwDepth", dcw1);
    EXPECT_FALSE (knob2.isModulated());
    EXPECT_FLOAT_EQ (knob2.getModAmount(), 0.0f);
}

// A drop goes through the same slot choice as assignModulation, and the knob's marking follows the
// result straight away.
TEST (KnobWiring, DroppingASourceFillsTheSlotAssignModulationPicks)
{
    struct Case
    {
        const char* what;
        std::array<Slot, 4> before;
        juce::var description;
        bool modulated;
        std::array<Slot, 4> after;
    };
    // A description can be a source id string or an integer source index; the unknown "LFO1" is
    // refused the same way as in the id table.
    const Case cases[] = {
        { "the first free slot", { { { 1, 3, 0.5f }, { 0, 0, 0.0f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } }, "lfo1", true,
          { { { 1, 3, 0.5f }, { 5, dcw1, 0.35f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } } },
        { "the slot already aimed here", { { { 1, 3, 0.5f }, { 0, 0, 0.0f }, { 2, dcw1, -0.4f }, { 0, 0, 0.0f } } }, "dcw2Env", true,
          { { { 1, 3, 0.5f }, { 0, 0, 0.0f }, { 7, dcw1, -0.4f }, { 0, 0, 0.0f } } } },
        { "an integer description", { { { 1, 3, 0.5f }, { 0, 0, 0.0f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } }, 3, true,
          { { { 1, 3, 0.5f }, { 3, dcw1, 0.35f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } } },
        { "all slots busy: nothing changes and nothing is marked",
          { { { 1, 1, 0.5f }, { 2, 2, 0.4f }, { 3, 3, 0.3f }, { 4, 5, 0.2f } } }, "lfo1", false,
          { { { 1, 1, 0.5f }, { 2, 2, 0.4f }, { 3, 3, 0.3f }, { 4, 5, 0.2f } } } },
        { "an unknown id is refused", { { { 1, 3, 0.5f }, { 0, 0, 0.0f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } }, "LFO1", false,
          { { { 1, 3, 0.5f }, { 0, 0, 0.0f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WiredKnob wired;
        setSlots (wired.bench, c.before);
        // Flushes the refreshes posted by setSlots so that the knob starts from the seeded slots
        // before the drop.
        UiTestBench::deliverPendingMessages();

        dropOn (wired.knob, c.description);
        EXPECT_EQ (wired.knob.isModulated(), c.modulated);
        for (int slot = 1; slot <= 4; ++slot)
            expectSlot (wired.bench, slot, c.after[(size_t) slot - 1]);

        // After the drop, the queued refresh from the slot listeners must reach the same verdict
        // as the knob's own immediate update.
        UiTestBench::deliverPendingMessages(); // the slot follower agrees
        EXPECT_EQ (wired.knob.isModulated(), c.modulated);
    }
}

// A menu choice that assignModulation refuses must not mark the knob or offer removal.
TEST (KnobWiring, ChoosingASourceInTheMenuWithAllSlotsBusyMarksNothing)
{
    WiredKnob wired;
    setSlots (wired.bench, { { { 1, 1, 0.5f }, { 2, 2, 0.4f }, { 3, 3, 0.3f }, { 4, 5, 0.2f } } });

    // Menu position 4 is LFO 1, which is source index 5, matching the lookup table above.
    wired.knob.handleContextMenuResult (vorrels::ui::widgets::KnobWidget::firstSourceItem + 4); // "LFO 1"
    EXPECT_FALSE (wired.knob.isModulated());
    UiTestBench::deliverPendingMessages();
    EXPECT_FALSE (wired.knob.isModulated());
    expectSlot (wired.bench, 4, { 4, 5, 0.2f });

    bool removeOffered = false;
    // With no active slot aimed here, no menu line may start with "Remove modulation".
    for (const auto& line : vorrels::test::menuLines (wired.knob.createContextMenu()))
        removeOffered |= line.startsWith ("Remove modulation");
    EXPECT_FALSE (removeOffered);

    // With a free slot the same choice routes and marks.
    wired.bench.setValue ("mod4Source", 0.0f);
    wired.knob.handleContextMenuResult (vorrels::ui::widgets::KnobWidget::firstSourceItem + 4);
    EXPECT_TRUE (wired.knob.isModulated());
    expectSlot (wired.bench, 4, { 5, dcw1, 0.35f });
    EXPECT_EQ (vorrels::test::menuLines (wired.knob.createContextMenu()).front(),
               juce::String::fromUTF8 ("[header] Modulating: LFO 1 \xc2\xb7 +35 %"));
}

// Clearing from the menu goes the same way as clearKnobModulation: every matching slot loses its
// source and amount, and other slots are left alone.
TEST (KnobWiring, RemoveModulationFromTheMenuClearsEverySlotAimedHere)
{
    WiredKnob wired;
    setSlots (wired.bench, { { { 1, dcw1, 0.5f }, { 2, 3, 0.4f }, { 5, dcw1, -0.3f }, { 0, 0, 0.0f } } });
    UiTestBench::deliverPendingMessages();
    ASSERT_TRUE (wired.knob.isModulated());

    wired.knob.handleContextMenuResult (vorrels::ui::widgets::KnobWidget::removeModulationItem);

    EXPECT_FALSE (wired.knob.isModulated());
    expectSlot (wired.bench, 1, { 0, dcw1, 0.0f });
    expectSlot (wired.bench, 2, { 2, 3, 0.4f });
    expectSlot (wired.bench, 3, { 0, dcw1, 0.0f });
}

// A drag on the ring edits only the active slot's amount, never the knob's own value or an off
// slot aimed at the same destination.
TEST (KnobWiring, RingDragMovesTheActiveSlotsAmountInOneGesture)
{
    struct Case
    {
        juce::ModifierKeys mods;
        float expected;
    };
    // Worked numbers: a plain drag moves slot 3 from 0.2 to 0.5, a 0.3 rise over the 30-pixel
    // drag; the shift drag expects a quarter of that rise, 0.2 + 0.075 = 0.275.
    for (const auto& c : { Case { UiTestBench::leftButton(), 0.5f }, Case { shiftDrag, 0.275f } })
    {
        WiredKnob wired;
        // Slot 2 aims at dcw1 with amount 0.9 but is off, so slot 3 is the active slot that the
        // drag must move.
        setSlots (wired.bench, { { { 1, 3, 0.5f }, { 0, dcw1, 0.9f }, { 5, dcw1, 0.2f }, { 0, 0, 0.0f } } });
        UiTestBench::deliverPendingMessages();
        // inactive and value watch for stray writes; amount must see exactly one gesture for the
        // whole drag.
        GestureCounter amount (wired.bench.parameter ("mod3Amount")), inactive (wired.bench.parameter ("mod2Amount")),
            value (wired.bench.parameter ("osc1DcwDepth"));

        // The ring (radius 31 around (32, 32)) crosses the vertical through the centre at y = 1.
        UiTestBench::dragThrough (wired.knob, { { { 32, 1 }, c.mods }, { { 32, -14 }, c.mods }, { { 32, -29 }, c.mods } });

        EXPECT_NEAR (wired.bench.value ("mod3Amount"), c.expected, 1.0e-5f);
        EXPECT_TRUE (amount.oneGesture());
        EXPECT_EQ (inactive.begins + inactive.changes, 0);
        // The drag begins on the ring, so the knob's own parameter must see neither a begin nor a
        // change.
        EXPECT_EQ (value.begins + value.changes, 0);
    }
}

// The marking has to follow slot changes from matrix edits, state replacement, writes from other
// threads and learned MIDI controllers.
TEST (KnobWiring, RingFollowsSlotChangesFromAnywhere)
{
    WiredKnob wired;
    // Fixed bounds so that the painted images below line up pixel for pixel.
    wired.knob.setBounds (0, 0, 64, 97);
    const auto unmarked = vorrels::test::paintKnob (wired.knob);

    // A matrix edit.
    wired.bench.setValue ("mod2Dest", (float) dcw1);
    wired.bench.setValue ("mod2Source", 5.0f);
    wired.bench.setValue ("mod2Amount", 0.6f);
    UiTestBench::deliverPendingMessages();
    EXPECT_TRUE (wired.knob.isModulated());
    const auto marked = vorrels::test::paintKnob (wired.knob);
    // More than 100 differing pixels shows that the mark is really drawn, not only reported by
    // isModulated.
    EXPECT_GT (UiTestBench::differingPixels (unmarked, marked), 100);

    // A preset load.
    auto preset = wired.bench.processor.copyStateAsXml();
    for (auto* param : preset->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "mod2Source")
            param->setAttribute ("value", 0.0);
    wired.bench.processor.replaceStateFromXml (*preset);
    UiTestBench::deliverPendingMessages();
    EXPECT_FALSE (wired.knob.isModulated());

    // A change made on another thread only posts the refresh.
    std::thread other ([&] { wired.bench.parameter ("mod2Source").setValueNotifyingHost (5.0f / 7.0f); });
    other.join();
    EXPECT_FALSE (wired.knob.isModulated());
    UiTestBench::deliverPendingMessages();
    EXPECT_TRUE (wired.knob.isModulated());

    // A learned controller moving the amount shows on the amount arc.
    auto& processor = wired.bench.processor;
    // Processing blocks needs prepareToPlay; the amount change comes from processBlock and reaches
    // the knob asynchronously.
    processor.prepareToPlay (48000.0, 512);
    processor.beginMidiLearn ("mod2Amount");
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Controller 21 with value 0 is learned onto mod2Amount and drives it to the bottom of its
    // range, -1.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 0), 0);
    processor.processBlock (buffer, midi);
    const auto before = vorrels::test::paintKnob (wired.knob);
    // Waits until the parameter has really moved before flushing the knob's refresh, as the update
    // arrives asynchronously.
    ASSERT_TRUE (vorrels::test::runMessagesUntil ([&] { return wired.bench.value ("mod2Amount") < -0.99f; }));
    UiTestBench::deliverPendingMessages();
    EXPECT_FLOAT_EQ (wired.knob.getModAmount(), -1.0f);
    EXPECT_GT (UiTestBench::differingPixels (before, vorrels::test::paintKnob (wired.knob)), 20);
}

// A refresh posted by a wired knob must be harmless once that knob is gone; the test passes if the
// delivery below does not crash.
TEST (KnobWiring, APendingRefreshOutlivesNoKnob)
{
    UiTestBench bench;
    {
        vorrels::ui::widgets::KnobWidget knob (2, false, false);
        matrix::wireKnob (knob, bench.processor, "osc1DcwDepth", dcw1);
        // This change posts a refresh while the knob still exists; the knob is destroyed at the
        // closing brace with it still pending.
        bench.setValue ("mod2Dest", (float) dcw1); // posts a refresh
    }
    // A further slot change after the knob is gone must reach no listener.
    bench.setValue ("mod2Source", 3.0f); // no listener left
    UiTestBench::deliverPendingMessages();
    SUCCEED();
}

// Learning arms the processor and starts the knob's pulse; the first controller message both maps
// itself and moves the parameter, and the processor disarms while the knob keeps pulsing until it
// is cancelled.
TEST (KnobWiring, LearnedControllerPulsesTheArmedKnobThenMovesItsParameter)
{
    WiredKnob wired;
    auto& processor = wired.bench.processor;
    processor.prepareToPlay (48000.0, 512);
    using vorrels::ui::widgets::KnobWidget;

    wired.knob.handleContextMenuResult (KnobWidget::learnItem);
    EXPECT_TRUE (processor.isMidiLearning ("osc1DcwDepth"));
    EXPECT_TRUE (wired.knob.isLearning());
    EXPECT_TRUE (wired.knob.isPulseRunning());
    // The pulse is driven by a timer, so the phase only advances once messages run.
    EXPECT_TRUE (vorrels::test::runMessagesUntil ([&] { return wired.knob.getPulsePhase() > 0.0f; })); // the pulse timer ticks

    GestureCounter listener (wired.bench.parameter ("osc1DcwDepth"));
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // CC 74 at value 100 on channel 1: the learned parameter should end at 100 / 127, about 0.787.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 100), 0);
    processor.processBlock (buffer, midi);

    EXPECT_FALSE (processor.isMidiLearning ("osc1DcwDepth"));
    EXPECT_EQ (processor.learnedParameterFor (74), processor.findParameterIndex ("osc1DcwDepth"));
    // The parameter change reaches the listener asynchronously, so the test waits for it before
    // reading the value.
    ASSERT_TRUE (vorrels::test::runMessagesUntil ([&] { return listener.changes > 0; }));
    EXPECT_NEAR (wired.value(), 100.0f / 127.0f, 1.0e-3f);
    UiTestBench::deliverPendingMessages();
    EXPECT_NEAR (wired.knob.getValue(), 100.0 / 127.0, 1.0e-3);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    // The saved state must hold both the learned map (cc 74 to osc1DcwDepth) and the moved
    // parameter value.
    const auto* map = xml->getChildByName ("MIDILEARN") != nullptr ? xml->getChildByName ("MIDILEARN")->getChildByName ("MAP") : nullptr;
    ASSERT_NE (map, nullptr);
    EXPECT_EQ (map->getIntAttribute ("cc"), 74);
    EXPECT_EQ (map->getStringAttribute ("param"), "osc1DcwDepth");
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        if (param->getStringAttribute ("id") == "osc1DcwDepth")
        {
            EXPECT_NEAR (param->getDoubleAttribute ("value"), 100.0 / 127.0, 1.0e-3);
        }
    }

    // The processor disarmed by itself; the knob pulses on until its learn is cancelled.
    EXPECT_TRUE (wired.knob.isLearning());
    EXPECT_EQ (vorrels::test::menuLines (wired.knob.createContextMenu())[1].upToFirstOccurrenceOf (" #", false, false), "Cancel MIDI learn");
    wired.knob.handleContextMenuResult (KnobWidget::learnItem);
    EXPECT_FALSE (wired.knob.isLearning());
    EXPECT_FALSE (wired.knob.isPulseRunning());
    EXPECT_EQ (processor.learnedParameterFor (74), processor.findParameterIndex ("osc1DcwDepth"));
}

// The processor arms one parameter at a time, yet each knob keeps its own learning display until
// that knob's learn is cancelled.
TEST (KnobWiring, ArmingASecondKnobLeavesTheFirstPulsingUntilCancelled)
{
    UiTestBench bench;
    using vorrels::ui::widgets::KnobWidget;
    KnobWidget a (2, false, false), b (2, false, false);
    matrix::wireKnob (a, bench.processor, "osc1DcwDepth", 4);
    matrix::wireKnob (b, bench.processor, "osc2DcwDepth", 5);

    a.handleContextMenuResult (KnobWidget::learnItem);
    b.handleContextMenuResult (KnobWidget::learnItem);
    EXPECT_TRUE (bench.processor.isMidiLearning ("osc2DcwDepth"));
    EXPECT_TRUE (a.isLearning());

    // Cancelling on A leaves the processor armed for B's parameter.
    a.handleContextMenuResult (KnobWidget::learnItem); // cancels only A's display
    EXPECT_FALSE (a.isLearning());
    EXPECT_TRUE (bench.processor.isMidiLearning ("osc2DcwDepth"));

    // A new knob for an armed parameter starts unarmed; choosing learn arms the same parameter again.
    KnobWidget b2 (2, false, false);
    matrix::wireKnob (b2, bench.processor, "osc2DcwDepth", 5);
    EXPECT_FALSE (b2.isLearning());
    b2.handleContextMenuResult (KnobWidget::learnItem);
    EXPECT_TRUE (b2.isLearning());
    EXPECT_TRUE (bench.processor.isMidiLearning ("osc2DcwDepth"));
    // Both displays are turned off by hand before the knobs go out of scope.
    b.setLearning (false);
    b2.setLearning (false);
}

// Reveal calls the process-wide hook with the knob's destination, and does nothing while the hook
// is empty.
TEST (KnobWiring, RevealOpensTheMatrixOnlyWhileAnEditorHasSetTheHook)
{
    WiredKnob wired;
    // Runs before any hook is set; the test only needs it to return without effect.
    wired.knob.handleContextMenuResult (vorrels::ui::widgets::KnobWidget::revealItem); // no hook: nothing

    int opened = 0;
    matrix::globalOpenMatrixCallback() = [&] (int destination) { opened = destination; };
    wired.knob.handleContextMenuResult (vorrels::ui::widgets::KnobWidget::revealItem);
    // Reset before the expectation, so the hook does not survive into later tests even if the
    // check fails.
    matrix::globalOpenMatrixCallback() = nullptr;
    EXPECT_EQ (opened, dcw1);
}
