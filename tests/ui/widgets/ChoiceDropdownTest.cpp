/*
 * Checks that ChoiceDropdown fills its combo box from a choice parameter of the bench processor's
 * state, sizes itself to its longest item, and keeps the box and the parameter in step both ways.
 * Selections the user makes are written inside one begin/end gesture. An id the state does not
 * hold leaves the box empty at the floor width. Each test builds its own UiTestBench, so every
 * parameter starts at its default.
 */
#include "ui/UiTestBench.h"
#include "ui/widgets/ChoiceDropdown.h"
#include "ui/widgets/GestureCounter.h"

#include <gtest/gtest.h>

using vorrels::test::GestureCounter;
using vorrels::test::UiTestBench;
using vorrels::ui::widgets::ChoiceDropdown;

TEST (ChoiceDropdown, ListsTheChoicesInCapitals)
{
    UiTestBench bench;
    ChoiceDropdown dropdown (bench.processor.apvts, "filterModel", "Filter model");
    auto& box = dropdown.getComboBox();

    // Items keep the parameter's order. Ids start at 1, so each id is its index plus one, because
    // a JUCE ComboBox uses id 0 for no selection.
    const char* expected[] = { "LADDER", "DIODE", "STATE", "PHASE" };
    ASSERT_EQ (box.getNumItems(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (box.getItemText (i), expected[i]);
        EXPECT_EQ (box.getItemId (i), i + 1);
    }

    // 88 px is the least width: the short-item and unknown-id tests below land on exactly 88.
    EXPECT_GE (dropdown.preferredWidth(), 88);
    EXPECT_EQ (box.getTitle(), "Filter model");
    EXPECT_EQ (box.getTooltip(), "Filter model");
    EXPECT_EQ (box.getHelpText(), "Choose filter model.");
    EXPECT_TRUE (box.getWantsKeyboardFocus());
    EXPECT_EQ (box.getJustificationType().getFlags(), juce::Justification::centredLeft);

    // The combo box takes the whole of the dropdown's bounds.
    dropdown.setSize (120, 22);
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (0, 0, 120, 22));

    // The wheel passes over it: a page scrolls without changing the choice.
    UiTestBench::wheel (dropdown, { 60.0f, 11.0f }, -1.0f);
    // Id 1, the first choice and the default, is still selected after the wheel.
    EXPECT_EQ (box.getSelectedId(), 1);
}

TEST (ChoiceDropdown, WidthFollowsTheLongestItem)
{
    UiTestBench bench;
    ChoiceDropdown shortItems (bench.processor.apvts, "lfo1Sync", "sync");
    ChoiceDropdown longItems (bench.processor.apvts, "mod1Source", "source"); // "DCW ENV OSC 1"
    EXPECT_EQ (shortItems.preferredWidth(), 88);
    // Short item texts leave the width at the 88 px floor, while the longer source names push it
    // past.
    EXPECT_GT (longItems.preferredWidth(), 88);
}

TEST (ChoiceDropdown, FollowsAndWritesItsParameter)
{
    UiTestBench bench;
    ChoiceDropdown dropdown (bench.processor.apvts, "driveMode", "drive mode");
    auto& box = dropdown.getComboBox();
    // Choice index 0, the default, shows as id 1.
    EXPECT_EQ (box.getSelectedId(), 1);

    // The bench sets the choice index, so index 2 selects id 3.
    bench.setValue ("driveMode", 2.0f);
    EXPECT_EQ (box.getSelectedId(), 3);

    GestureCounter counter (bench.parameter ("driveMode"));
    // The synchronous notification makes the attachment write at once: id 2 stores index 1, inside
    // exactly one gesture.
    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (bench.value ("driveMode"), 1.0f);
    EXPECT_TRUE (counter.oneGesture());
}

TEST (ChoiceDropdown, UnknownIdLeavesItEmpty)
{
    UiTestBench bench;
    ChoiceDropdown dropdown (bench.processor.apvts, "noSuchParameter", "nothing");
    EXPECT_EQ (dropdown.getComboBox().getNumItems(), 0);
    EXPECT_EQ (dropdown.preferredWidth(), 88);
    // With no parameter there is no attachment, so this selection must simply do nothing.
    dropdown.getComboBox().setSelectedId (1, juce::sendNotificationSync); // no attachment to write
}
