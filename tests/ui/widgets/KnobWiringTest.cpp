#include "ui/widgets/KnobWiring.h"

#include "ui/UiTestBench.h"
#include "ui/widgets/GestureCounter.h"

#include <gtest/gtest.h>

using vorrels::test::GestureCounter;
using vorrels::test::UiTestBench;
namespace matrix = vorrels::ui::matrix;

namespace
{
struct Slot
{
    int source, destination;
    float amount;
};

juce::String slotId (int slot, const char* suffix) { return "mod" + juce::String (slot) + suffix; }

void setSlots (UiTestBench& bench, std::array<Slot, 4> slots)
{
    for (int i = 0; i < 4; ++i)
    {
        bench.setValue (slotId (i + 1, "Source"), (float) slots[(size_t) i].source);
        bench.setValue (slotId (i + 1, "Dest"), (float) slots[(size_t) i].destination);
        bench.setValue (slotId (i + 1, "Amount"), slots[(size_t) i].amount);
    }
}

Slot slotOf (UiTestBench& bench, int slot)
{
    return { juce::roundToInt (bench.value (slotId (slot, "Source"))), juce::roundToInt (bench.value (slotId (slot, "Dest"))),
             bench.value (slotId (slot, "Amount")) };
}

void expectSlot (UiTestBench& bench, int slot, Slot expected)
{
    const auto actual = slotOf (bench, slot);
    EXPECT_EQ (actual.source, expected.source) << "slot " << slot;
    EXPECT_EQ (actual.destination, expected.destination) << "slot " << slot;
    EXPECT_NEAR (actual.amount, expected.amount, 1.0e-4f) << "slot " << slot;
}
} // namespace

TEST (KnobWiring, SourceIdsLabelsAndMenuNames)
{
    const std::pair<const char*, int> ids[] = { { "velocity", 1 }, { "key", 2 }, { "modwheel", 3 }, { "aftertouch", 4 },
                                                { "lfo1", 5 },     { "dcw1Env", 6 }, { "dcw2Env", 7 },
                                                { "LFO1", 0 },     { "", 0 },       { "Velocity", 0 }, { "dcw3Env", 0 } };
    for (const auto& [id, index] : ids)
        EXPECT_EQ (matrix::modSourceIndexOf (id), index) << id;

    EXPECT_EQ (matrix::modSourceShortLabels, juce::StringArray ({ "OFF", "VEL", "KEY", "MWHL", "AT", "LFO1", "DCW1", "DCW2" }));
    EXPECT_EQ (matrix::modSourceMenuItems(), juce::StringArray ({ "Velocity", "Key", "Mod wheel", "Aftertouch", "LFO 1",
                                                                  "DCW env osc 1", "DCW env osc 2" }));
}

TEST (KnobWiring, AssignModulationPicksTheSlot)
{
    struct Case
    {
        const char* what;
        std::array<Slot, 4> before;
        int source, destination;
        bool assigned;
        std::array<Slot, 4> after;
    };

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

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        UiTestBench bench;
        setSlots (bench, c.before);

        EXPECT_EQ (matrix::assignModulation (bench.processor.apvts, c.source, c.destination), c.assigned);

        for (int slot = 1; slot <= 4; ++slot)
            expectSlot (bench, slot, c.after[(size_t) slot - 1]);
    }
}

TEST (KnobWiring, EveryWriteIsItsOwnGesture)
{
    UiTestBench bench;
    setSlots (bench, { { { 1, 1, 0.5f }, { 0, 0, 0.0f }, { 0, 0, 0.0f }, { 0, 0, 0.0f } } });

    GestureCounter source (bench.parameter ("mod2Source")), destination (bench.parameter ("mod2Dest")),
        amount (bench.parameter ("mod2Amount")), untouched (bench.parameter ("mod3Source"));

    ASSERT_TRUE (matrix::assignModulation (bench.processor.apvts, 5, 4));
    EXPECT_TRUE (source.oneGesture());
    EXPECT_TRUE (destination.oneGesture());
    EXPECT_TRUE (amount.oneGesture());
    EXPECT_EQ (untouched.begins + untouched.changes, 0);
}

TEST (KnobWiring, RemoveClearsEverySlotAimedAtTheDestination)
{
    UiTestBench bench;
    setSlots (bench, { { { 1, 4, 0.5f }, { 2, 1, 0.4f }, { 5, 4, -0.3f }, { 0, 0, 0.0f } } });

    GestureCounter source1 (bench.parameter ("mod1Source")), amount3 (bench.parameter ("mod3Amount"));
    matrix::clearKnobModulation (bench.processor, 4);

    expectSlot (bench, 1, { 0, 4, 0.0f });
    expectSlot (bench, 2, { 2, 1, 0.4f });
    expectSlot (bench, 3, { 0, 4, 0.0f });
    EXPECT_TRUE (source1.oneGesture());
    EXPECT_TRUE (amount3.oneGesture());
    EXPECT_EQ (matrix::activeSlotFor (bench.processor, 4), 0);
}

TEST (KnobWiring, ActiveSlotAndAmountParameter)
{
    UiTestBench bench;
    setSlots (bench, { { { 0, 4, 0.9f }, { 3, 2, 0.4f }, { 6, 4, 0.3f }, { 7, 4, 0.2f } } });

    EXPECT_EQ (matrix::activeSlotFor (bench.processor, 4), 3); // slot 2 is off, so it does not count
    EXPECT_EQ (matrix::activeSlotFor (bench.processor, 2), 2);
    EXPECT_EQ (matrix::activeSlotFor (bench.processor, 9), 0);

    EXPECT_EQ (matrix::slotAmountParameter (bench.processor, 3), &bench.parameter ("mod3Amount"));
    EXPECT_EQ (matrix::slotAmountParameter (bench.processor, 0), nullptr);
    EXPECT_EQ (matrix::slotAmountParameter (bench.processor, -1), nullptr);
    EXPECT_EQ (matrix::slotAmountParameter (bench.processor, 5), nullptr);
}

TEST (KnobWiring, SummaryTexts)
{
    struct Case
    {
        Slot slot;
        const char* summary;
    };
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
        setSlots (bench, { { { 0, 0, 0.0f }, c.slot, { 0, 0, 0.0f }, { 0, 0, 0.0f } } });
        EXPECT_EQ (matrix::modulationSummary (bench.processor, 4), juce::String::fromUTF8 (c.summary));
    }
}

TEST (KnobWiring, OpenMatrixHookIsProcessWide)
{
    auto& hook = matrix::globalOpenMatrixCallback();
    EXPECT_FALSE ((bool) hook);

    int opened = -1;
    hook = [&opened] (int destination) { opened = destination; };
    matrix::globalOpenMatrixCallback() (8);
    EXPECT_EQ (opened, 8);

    hook = nullptr;
    EXPECT_FALSE ((bool) matrix::globalOpenMatrixCallback());
}
