/*
 * Exercises KnobWidget through its public surface: size types and dial geometry, value drags,
 * wheel, keys and resets, the modulation ring drag, the context menu, modulation-source drops, the
 * learn pulse and finally its painted pixels. Most tests bind the knob to the osc1DcwDepth
 * parameter of a real processor through BoundKnob and watch it with GestureCounter. Each input is
 * therefore checked both for the value it leaves and for arriving as exactly one host gesture. The
 * modulation amount lives in a local float reached through the four amount callbacks, so ring
 * drags can be checked apart from the knob's own value. The paint tests render at knobPaintScale,
 * sample single pixels at dial radii and angles, and compare them with theme colours composed by
 * over.
 */
#include "ui/widgets/KnobWidget.h"

#include "ui/UiTestBench.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/GestureCounter.h"
#include "ui/widgets/KnobTestSupport.h"

#include <gtest/gtest.h>

using namespace vorrels::test;
using vorrels::ui::widgets::KnobWidget;
namespace theme = vorrels::ui::theme;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// Each modifier set keeps the left button down, since drag steps change modifiers while the button
// stays held.
const juce::ModifierKeys ctrl (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys shift (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys plain (juce::ModifierKeys::leftButtonModifier);

// The dial of a size-type-2 knob (64 x 97): centre (32, 32), arc radius 26, body radius 21, ring radius 31.
const juce::Point<float> centre { 32.0f, 32.0f };
} // namespace

TEST (KnobWidget, SizeTypesAndGeometry)
{
    struct Case
    {
        int sizeType, width, height;
    };
    // Size type 7 gets the same 56 x 89 as type 1.
    for (const auto& c : { Case { 0, 52, 85 }, Case { 1, 56, 89 }, Case { 2, 64, 97 }, Case { 3, 96, 138 }, Case { 7, 56, 89 } })
    {
        KnobWidget knob (c.sizeType, false, false);
        EXPECT_EQ (knob.getWidth(), c.width) << c.sizeType;
        EXPECT_EQ (knob.getHeight(), c.height) << c.sizeType;
    }

    KnobWidget knob (0, false, false);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    // The sweep runs from 1.25 pi to 2.75 pi, 1.5 pi in all, with twelve o'clock at 2 pi in its
    // middle; dialPoint also measures from twelve o'clock, so the same angles address the painted
    // dial.
    EXPECT_FLOAT_EQ (knob.getRotaryParameters().startAngleRadians, 1.25f * pi);
    EXPECT_FLOAT_EQ (knob.getRotaryParameters().endAngleRadians, 2.75f * pi);
    EXPECT_TRUE (knob.getRotaryParameters().stopAtEnd);
    EXPECT_TRUE (knob.getWantsKeyboardFocus());
    // 250 pixels of drag cover the whole 0 to 1 range, which the drag cases below rely on.
    EXPECT_EQ (knob.getMouseDragSensitivity(), 250);

    // A 52 x 52 knob keeps scale 1 and gets empty caption and value rows.
    knob.setBounds (10, 20, 52, 52); // as on the oscillator card: no room for texts
    auto g = knob.getGeometry();
    EXPECT_FLOAT_EQ (g.side, 52.0f);
    EXPECT_FLOAT_EQ (g.scale, 1.0f);
    EXPECT_TRUE (g.captionRow.isEmpty());
    EXPECT_TRUE (g.valueRow.isEmpty());

    // At width 40 the dial side follows the width, everything scales by 40 / 52, and the centre
    // sits at half the side.
    knob.setSize (40, 85);
    g = knob.getGeometry();
    EXPECT_FLOAT_EQ (g.side, 40.0f);
    EXPECT_FLOAT_EQ (g.scale, 40.0f / 52.0f);
    EXPECT_FLOAT_EQ (g.arcDiameter, 40.0f * 40.0f / 52.0f);
    EXPECT_FLOAT_EQ (g.centreX, 20.0f);
    EXPECT_FLOAT_EQ (g.centreY, 20.0f);
    EXPECT_EQ (g.captionRow, juce::Rectangle<int> (0, 44, 40, 12));
    EXPECT_EQ (g.valueRow, juce::Rectangle<int> (0, 56, 40, 13));
}

TEST (KnobWidget, ValueDragsPlainAndFineAreOneGestureEach)
{
    struct Case
    {
        const char* what;
        std::vector<UiTestBench::DragStep> steps;
        float expected;
    };
    // From the centre at y = 32, reaching y = -18 is 50 pixels up: 50 / 250 = 0.2. Right 25 and up
    // 25 also add up to 50 pixels. Ctrl divides the rate by ten: 50 / 2500 = 0.02. The large ctrl
    // drag is 250 pixels, giving 0.1 rather than a jump to the end. Dragging down from 0 cannot go
    // below it.
    const Case cases[] = {
        { "up 50 pixels", { { centre, plain }, { { 32, 7 }, plain }, { { 32, -18 }, plain } }, 0.2f },
        { "right 25 and up 25", { { centre, plain }, { { 57, 7 }, plain } }, 0.2f },
        { "down from the start stays at the end", { { centre, plain }, { { 32, 82 }, plain } }, 0.0f },
        { "ctrl: a tenth of the rate", { { centre, ctrl }, { { 32, 7 }, ctrl }, { { 32, -18 }, ctrl } }, 0.02f },
        { "ctrl pressed and released mid-drag",
          { { centre, plain }, { { 32, 12 }, plain }, { { 32, 12 }, ctrl }, { { 32, -8 }, ctrl }, { { 32, -8 }, plain },
            { { 32, -28 }, plain } },
          0.168f },
        { "a large fast ctrl drag stays fine (no velocity mode)", { { centre, ctrl }, { { 32, -218 }, ctrl } }, 0.1f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BoundKnob bound;
        // The counter attaches after construction, so only the drag's own gestures are counted.
        GestureCounter gestures (bound.bench.parameter ("osc1DcwDepth"));

        UiTestBench::dragThrough (bound.knob, c.steps);

        EXPECT_NEAR (bound.value(), c.expected, 1.0e-4f);
        EXPECT_TRUE (gestures.oneGesture());
        // After the last step the drag has ended, so the knob is neither pressed nor fine
        // dragging.
        EXPECT_FALSE (bound.knob.isPressed());
        EXPECT_FALSE (bound.knob.isFineDragging());
    }
}

TEST (KnobWidget, CtrlMidDragNeverMakesTheValueJump)
{
    BoundKnob bound;
    // 20 pixels plain, then 20 with ctrl, then 20 plain: 0.08, then 0.08 + 0.008 = 0.088, then
    // 0.168. Pressing or releasing ctrl without moving leaves the value where it is; only the rate
    // of the next movement changes.
    const std::vector<UiTestBench::DragStep> steps = { { centre, plain },        { { 32, 12 }, plain }, { { 32, 12 }, ctrl },
                                                       { { 32, -8 }, ctrl },     { { 32, -8 }, plain }, { { 32, -28 }, plain } };
    const float after[] = { 0.0f, 0.08f, 0.08f, 0.088f, 0.088f, 0.168f };
    const bool fine[] = { false, false, true, true, false, false };

    // The callback runs after each step while the button is still down.
    UiTestBench::dragThrough (bound.knob, steps, [&] (size_t i)
    {
        EXPECT_NEAR (bound.value(), after[i], 1.0e-4f) << "step " << i;
        EXPECT_EQ (bound.knob.isFineDragging(), fine[i]) << "step " << i;
        EXPECT_TRUE (bound.knob.isPressed());
    });
}

TEST (KnobWidget, WheelKeysResetAndDoubleClickAreOneGestureEach)
{
    struct Case
    {
        const char* what;
        std::function<void (BoundKnob&)> act;
        float expected;
    };
    // From 0.5, one wheel notch moves 0.15 and each arrow key 0.01; up and right raise the value,
    // down and left lower it. Double-click and the menu's reset both return to the default, 0.
    const Case cases[] = {
        { "wheel up", [] (BoundKnob& b) { UiTestBench::wheel (b.knob, centre, 1.0f); }, 0.65f },
        { "wheel down", [] (BoundKnob& b) { UiTestBench::wheel (b.knob, centre, -1.0f); }, 0.35f },
        { "up key", [] (BoundKnob& b) { UiTestBench::pressKey (b.knob, juce::KeyPress (juce::KeyPress::upKey)); }, 0.51f },
        { "right key", [] (BoundKnob& b) { UiTestBench::pressKey (b.knob, juce::KeyPress (juce::KeyPress::rightKey)); }, 0.51f },
        { "down key", [] (BoundKnob& b) { UiTestBench::pressKey (b.knob, juce::KeyPress (juce::KeyPress::downKey)); }, 0.49f },
        { "left key", [] (BoundKnob& b) { UiTestBench::pressKey (b.knob, juce::KeyPress (juce::KeyPress::leftKey)); }, 0.49f },
        { "double-click", [] (BoundKnob& b) { b.knob.mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &b.knob, &b.knob, juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 2, false)); }, 0.0f },
        { "menu reset", [] (BoundKnob& b) { b.knob.handleContextMenuResult (KnobWidget::resetItem); }, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BoundKnob bound;
        // The value is set before the counter attaches, so setting it is not counted.
        bound.bench.setValue ("osc1DcwDepth", 0.5f);
        GestureCounter gestures (bound.bench.parameter ("osc1DcwDepth"));

        c.act (bound);

        EXPECT_NEAR (bound.value(), c.expected, 1.0e-4f);
        EXPECT_TRUE (gestures.oneGesture());
        // Every case changes the value at least once inside its gesture.
        EXPECT_GE (gestures.changes, 1);
    }
}

TEST (KnobWidget, DoubleClickWithTheMouseResetsToTheDefault)
{
    BoundKnob bound;
    bound.bench.setValue ("osc1DcwDepth", 0.7f);
    GestureCounter gestures (bound.bench.parameter ("osc1DcwDepth"));

    // The full mouse sequence of a double-click is sent; only the balance of begins and ends is
    // checked, not a single gesture.
    UiTestBench::doubleClick (bound.knob, centre);

    EXPECT_FLOAT_EQ (bound.value(), 0.0f);
    EXPECT_EQ (gestures.begins, gestures.ends);
    EXPECT_EQ (gestures.changesOutsideGesture, 0);
}

TEST (KnobWidget, DisabledKnobChangesNothing)
{
    // Plain and ctrl drags, double-click, wheel, a key, and a drag starting on the ring at y = 1,
    // which would be a ring drag if the knob were enabled.
    const std::function<void (KnobWidget&)> inputs[] = {
        [] (KnobWidget& k) { UiTestBench::drag (k, centre, { 32, -100 }); },
        [] (KnobWidget& k) { UiTestBench::dragThrough (k, { { centre, ctrl }, { { 32, -100 }, ctrl } }); },
        [] (KnobWidget& k) { UiTestBench::doubleClick (k, centre); },
        [] (KnobWidget& k) { UiTestBench::wheel (k, centre, 1.0f); },
        [] (KnobWidget& k) { UiTestBench::pressKey (k, juce::KeyPress (juce::KeyPress::upKey)); },
        [] (KnobWidget& k) { UiTestBench::drag (k, { 32, 1 }, { 32, -100 }); }, // on the ring
    };

    for (size_t i = 0; i < std::size (inputs); ++i)
    {
        SCOPED_TRACE (i);
        BoundKnob bound;
        bound.bench.setValue ("osc1DcwDepth", 0.5f);
        float amount = 0.3f;
        int amountGestures = 0;
        bound.knob.setModulated (true);
        bound.knob.setModulationAmountCallbacks ([&] { return amount; }, [&] { ++amountGestures; },
                                                 [&] (float a) { amount = a; }, [&] { ++amountGestures; });
        // Modulation and all four amount callbacks are set before disabling, so only the enabled
        // state keeps the ring drag from running.
        bound.knob.setEnabled (false);
        GestureCounter gestures (bound.bench.parameter ("osc1DcwDepth"));

        inputs[i] (bound.knob);

        EXPECT_FLOAT_EQ (bound.value(), 0.5f);
        // Neither a begin nor a change reaches the parameter.
        EXPECT_EQ (gestures.begins + gestures.changes, 0);
        EXPECT_FLOAT_EQ (amount, 0.3f);
        EXPECT_EQ (amountGestures, 0);
        EXPECT_FALSE (bound.knob.isPressed());
    }
}

TEST (KnobWidget, RingDragsSetTheAmountWithAndWithoutShift)
{
    struct Case
    {
        const char* what;
        std::vector<UiTestBench::DragStep> steps;
        bool ringDrag;
        float expectedAmount;
    };
    // The ring (radius 31) crosses the vertical through the centre at y = 1.
    const Case cases[] = {
        { "30 pixels up", { { { 32, 1 }, plain }, { { 32, -14 }, plain }, { { 32, -29 }, plain } }, true, 0.5f },
        { "30 pixels up with shift", { { { 32, 1 }, shift }, { { 32, -29 }, shift } }, true, 0.275f },
        { "30 pixels up with ctrl", { { { 32, 1 }, ctrl }, { { 32, -29 }, ctrl } }, true, 0.275f },
        { "200 pixels up stops at 1", { { { 32, 1 }, plain }, { { 32, -199 }, plain } }, true, 1.0f },
        { "300 pixels down stops at -1", { { { 32, 1 }, plain }, { { 32, 301 }, plain } }, true, -1.0f },
        { "shift pressed mid-drag carries on without a jump",
          { { { 32, 1 }, plain }, { { 32, -9 }, plain }, { { 32, -9 }, shift }, { { 32, -29 }, shift } }, true, 0.35f },
        { "3 pixels outside the ring", { { { 32, -2 }, plain }, { { 32, -32 }, plain } }, true, 0.5f },
        { "6 pixels outside the ring is a value drag", { { { 32, -5 }, plain }, { { 32, -35 }, plain } }, false, 0.2f },
    };

    // Ring drags move the amount 0.01 per pixel from 0.2, so 30 pixels up gives 0.5. Shift or ctrl
    // quarters the rate: 0.2 + 0.075 = 0.275. The amount is held between -1 and 1. With shift
    // pressed mid-drag, 10 pixels plain add 0.1 and 20 with shift add 0.05, ending at 0.35. A
    // press at y = -2 is 34 from the centre, 3 outside the ring, and still grabs it. At y = -5, 37
    // from the centre, the press is a value drag and the amount stays 0.2.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BoundKnob bound;
        float amount = 0.2f;
        int begins = 0, ends = 0;
        bool ringDuringDrag = false;
        bound.knob.setModulated (true);
        bound.knob.setModulationAmountCallbacks ([&] { return amount; }, [&] { ++begins; },
                                                 [&] (float a) { amount = a; }, [&] { ++ends; });
        GestureCounter gestures (bound.bench.parameter ("osc1DcwDepth"));

        // Records whether a ring drag was under way at each step, before the mouse is released.
        UiTestBench::dragThrough (bound.knob, c.steps, [&] (size_t) { ringDuringDrag = bound.knob.isRingDragging(); });

        EXPECT_EQ (ringDuringDrag, c.ringDrag);
        EXPECT_FALSE (bound.knob.isRingDragging());
        EXPECT_NEAR (amount, c.expectedAmount, 1.0e-5f);
        EXPECT_EQ (begins, c.ringDrag ? 1 : 0);
        EXPECT_EQ (ends, c.ringDrag ? 1 : 0);
        EXPECT_EQ (gestures.begins, c.ringDrag ? 0 : 1); // the knob's own value is untouched by a ring drag
        if (c.ringDrag)
        {
            // A ring drag leaves the parameter at its default.
            EXPECT_FLOAT_EQ (bound.value(), 0.0f);
        }
    }
}

TEST (KnobWidget, RingDragNeedsModulationAndBothAmountCallbacks)
{
    // Variant 0 is not modulated, 1 lacks the amount setter and 2 lacks the getter; in each, a
    // press on the ring falls back to a value drag.
    for (int variant = 0; variant < 3; ++variant)
    {
        BoundKnob bound;
        float amount = 0.2f;
        bound.knob.setModulated (variant != 0);
        bound.knob.setModulationAmountCallbacks (variant == 2 ? std::function<float()>() : [&] { return amount; }, {},
                                                 variant == 1 ? std::function<void (float)>() : [&] (float a) { amount = a; },
                                                 {});
        UiTestBench::drag (bound.knob, { 32, 1 }, { 32, -29 });
        EXPECT_FLOAT_EQ (amount, 0.2f) << variant;
        EXPECT_GT (bound.value(), 0.0f) << variant; // a value drag instead
    }
}

TEST (KnobWidget, ContextMenuItems)
{
    // Expected line for the Modulate from item, written the way menuLines renders an item with a
    // sub-menu.
    const auto modulateFrom = juce::String::fromUTF8 ("Modulate from \xe2\x96\xb8 >");

    KnobWidget plainKnob (1, false, false);
    // A knob without callbacks offers only reset, copy and paste, with ids 3 to 5.
    EXPECT_EQ (menuLines (plainKnob.createContextMenu()),
               (std::vector<juce::String> { "Reset to default #3", "Copy value #4", "Paste value #5" }));

    KnobWidget wired (1, false, false);
    juce::String summary;
    wired.setModulationSources ({ "Velocity", "Key", "Mod wheel", "Aftertouch", "LFO 1", "DCW env osc 1", "DCW env osc 2" },
                                [] (int) {});
    wired.setModulationTextCallbacks ([&] { return summary; }, [] {});
    wired.setLearnCallback ([] {});
    wired.setRevealCallback ([] {});

    // With an empty summary there is no header and no remove item; learn and reveal appear at ids
    // 2 and 6 once their callbacks are set.
    EXPECT_EQ (menuLines (wired.createContextMenu()),
               (std::vector<juce::String> { modulateFrom, "MIDI learn #2", "Reset to default #3", "Copy value #4",
                                            "Paste value #5", "---", "Reveal in matrix #6" }));

    summary = juce::String::fromUTF8 ("Modulating: LFO 1 \xc2\xb7 +35 %");
    // A non-empty summary adds itself as a section header, plus Remove modulation (id 7) and a
    // separator. While learning, the learn item reads Cancel MIDI learn under the same id.
    wired.setLearning (true);
    EXPECT_EQ (menuLines (wired.createContextMenu()),
               (std::vector<juce::String> { "[header] " + summary, modulateFrom, "Remove modulation #7", "---",
                                            "Cancel MIDI learn #2", "Reset to default #3", "Copy value #4",
                                            "Paste value #5", "---", "Reveal in matrix #6" }));

    // The sub-menu: one enabled, unticked item per name, from 101.
    const auto menu = wired.createContextMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        // Only the sub-menu item is looked into.
        if (it.getItem().subMenu == nullptr)
            continue;

        std::vector<juce::String> names;
        for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu); sub.next();)
        {
            EXPECT_TRUE (sub.getItem().isEnabled);
            EXPECT_FALSE (sub.getItem().isTicked);
            names.push_back (sub.getItem().text + " #" + juce::String (sub.getItem().itemID));
        }
        EXPECT_EQ (names, (std::vector<juce::String> { "Velocity #101", "Key #102", "Mod wheel #103", "Aftertouch #104",
                                                       "LFO 1 #105", "DCW env osc 1 #106", "DCW env osc 2 #107" }));
    }

    // Without a remove callback the header stays but the item goes.
    wired.setModulationTextCallbacks ([&] { return summary; }, {});
    // With the remove callback empty, the third line is the separator that followed the remove
    // item.
    EXPECT_EQ (menuLines (wired.createContextMenu())[2], "---");
    // Learning is switched off again, which also stops the pulse it started.
    wired.setLearning (false);
}

TEST (KnobWidget, ContextMenuActions)
{
    BoundKnob bound;
    auto& knob = bound.knob;
    int assigned = 0, removed = 0, learns = 0, reveals = 0;
    knob.setModulationSources ({ "a", "b", "c", "d", "e", "f", "g" }, [&] (int s) { assigned = s; });
    knob.setModulationTextCallbacks ([] { return juce::String ("x"); }, [&] { ++removed; });
    knob.setLearnCallback ([&] { ++learns; });
    knob.setRevealCallback ([&] { ++reveals; });

    // Sub-menu ids are 100 plus the source index, so 105 assigns source 5 and marks the knob
    // modulated.
    knob.handleContextMenuResult (105);
    EXPECT_EQ (assigned, 5);
    EXPECT_TRUE (knob.isModulated());

    knob.handleContextMenuResult (KnobWidget::removeModulationItem);
    EXPECT_EQ (removed, 1);
    EXPECT_FALSE (knob.isModulated());

    // With seven names, 108 maps to no source, and 0 is what a dismissed menu returns.
    knob.handleContextMenuResult (108); // beyond the names: nothing
    knob.handleContextMenuResult (0);   // dismissed: nothing
    EXPECT_EQ (assigned, 5);
    EXPECT_FALSE (knob.isModulated());

    knob.handleContextMenuResult (KnobWidget::learnItem);
    knob.handleContextMenuResult (KnobWidget::revealItem);
    EXPECT_EQ (learns, 1);
    EXPECT_EQ (reveals, 1);
}

TEST (KnobWidget, CopyAndPasteTheValueThroughTheClipboard)
{
    BoundKnob bound;
    bound.bench.setValue ("osc1DcwDepth", 0.25f);
    // Copy writes the value as text, here "0.25".
    bound.knob.handleContextMenuResult (KnobWidget::copyItem);
    ASSERT_EQ (juce::SystemClipboard::getTextFromClipboard(), "0.25") << "the copy did not reach the system clipboard";

    struct Case
    {
        const char* clipboard;
        float expected;
    };
    // Pasted text is read as a number and kept within 0 to 1: 7 becomes 1, -3 becomes 0, and text
    // with no number gives 0. Each paste is one gesture.
    for (const auto& c : { Case { "0.75", 0.75f }, Case { "7", 1.0f }, Case { "no number", 0.0f }, Case { "-3", 0.0f } })
    {
        bound.bench.setValue ("osc1DcwDepth", 0.5f);
        juce::SystemClipboard::copyTextToClipboard (c.clipboard);
        GestureCounter gestures (bound.bench.parameter ("osc1DcwDepth"));
        bound.knob.handleContextMenuResult (KnobWidget::pasteItem);
        EXPECT_NEAR (bound.value(), c.expected, 1.0e-6f) << c.clipboard;
        EXPECT_TRUE (gestures.oneGesture()) << c.clipboard;
    }

    bound.bench.setValue ("osc1DcwDepth", 0.5f);
    juce::SystemClipboard::copyTextToClipboard ({});
    bound.knob.handleContextMenuResult (KnobWidget::pasteItem); // empty: nothing
    EXPECT_FLOAT_EQ (bound.value(), 0.5f);
}

TEST (KnobWidget, DropDescriptions)
{
    struct Case
    {
        juce::var description;
        int index;
    };
    // The seven lower-case names map to 1 to 7 and match case exactly, so "LFO1" gives 0. An int
    // var comes back as itself, 8 included, while the double 2.0 and a void var give 0.
    const Case cases[] = { { "velocity", 1 }, { "key", 2 }, { "modwheel", 3 }, { "aftertouch", 4 }, { "lfo1", 5 },
                           { "dcw1Env", 6 },   { "dcw2Env", 7 }, { "LFO1", 0 },    { "", 0 },          { 3, 3 },
                           { 0, 0 },           { 8, 8 },        { 2.0, 0 },      { juce::var(), 0 } };

    KnobWidget knob (1, false, false);
    juce::Component dummySource;
    int dropped = 0;
    knob.setDropCallback ([&] (int s)
    {
        dropped = s;
        return s != 2; // "key" is refused
    });

    for (const auto& c : cases)
    {
        EXPECT_EQ (KnobWidget::sourceIndexOfDescription (c.description), c.index) << c.description.toString();
        const juce::DragAndDropTarget::SourceDetails details (c.description, &dummySource, {});
        EXPECT_FALSE (knob.isInterestedInDragSource (details)); // not a destination yet
    }

    knob.setModDestination();
    for (const auto& c : cases)
    {
        const juce::DragAndDropTarget::SourceDetails details (c.description, &dummySource, {});
        // Once it is a destination, the knob accepts only indices 1 to 7, so 0 and 8 are refused.
        EXPECT_EQ (knob.isInterestedInDragSource (details), c.index >= 1 && c.index <= 7) << c.description.toString();
    }

    // Entering sets the drag-over state and dropping clears it, whether or not the callback
    // accepts the drop.
    const auto drop = [&] (juce::var description)
    {
        const juce::DragAndDropTarget::SourceDetails details (description, &dummySource, {});
        knob.itemDragEnter (details);
        EXPECT_TRUE (knob.isDragOver());
        knob.itemDropped (details);
        EXPECT_FALSE (knob.isDragOver());
    };

    // The callback sees source 2 but returns false, so the knob does not become modulated.
    drop ("key");
    EXPECT_EQ (dropped, 2);
    EXPECT_FALSE (knob.isModulated());

    dropped = 0;
    // Index 9 lies outside 1 to 7, so the callback is not called.
    drop (9);
    EXPECT_EQ (dropped, 0);

    drop ("lfo1");
    EXPECT_EQ (dropped, 5);
    EXPECT_TRUE (knob.isModulated());

    knob.setEnabled (false);
    // A disabled knob refuses even a valid source.
    EXPECT_FALSE (knob.isInterestedInDragSource ({ "lfo1", &dummySource, {} }));
}

TEST (KnobWidget, LearnPulseRunsOnlyWhileLearning)
{
    KnobWidget knob (2, false, false);
    EXPECT_FALSE (knob.isPulseRunning());

    knob.setLearning (true);
    EXPECT_TRUE (knob.isPulseRunning());

    // Each tick adds 1 / 30 to the phase, so 31 ticks pass 1 once and leave 1 / 30.
    for (int i = 0; i < 31; ++i)
        knob.advancePulse();
    EXPECT_NEAR (knob.getPulsePhase(), 1.0f / 30.0f, 1.0e-5f); // wrapped after 30 ticks

    knob.setLearning (false);
    EXPECT_FALSE (knob.isPulseRunning());
    // Stopping also resets the phase to 0.
    EXPECT_FLOAT_EQ (knob.getPulsePhase(), 0.0f);
}

//==============================================================================
// Pixels.
namespace
{
struct PaintedKnob
{
    PaintedKnob() : knob (2, false, false)
    {
        knob.setRange (0.0, 1.0);
        // With value 1 on the range 0 to 1, the arc covers the whole sweep, so the top of the dial
        // at 2 pi always lies on it.
        knob.setValue (1.0, juce::dontSendNotification); // the value arc runs all the way round
    }

    juce::Image paint (juce::Colour backdrop = juce::Colours::black) { return paintKnob (knob, backdrop); }

    KnobWidget knob;
};

juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    // Click count is 1; only the position and modifiers vary between uses.
    return { juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false };
}

void expectColour (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    // A tolerance of a few steps absorbs rounding in blended colours; callers widen it where text
    // strokes are sampled.
    EXPECT_LE (UiTestBench::colourDistance (actual, expected), tolerance)
        << actual.toDisplayString (true) << " instead of " << expected.toDisplayString (true);
}

const auto black = juce::Colours::black;
const float arcRadius = 26.0f, ringRadius = 31.0f;
const juce::Point<float> bodyCentre { 32.0f, 38.0f };     // inside the body, clear of the pointer
// Radius 23.5 lies between the body (21) and the arc (26), and straight down the arc has a gap, so
// only the halo colour can show there.
const juce::Point<float> haloPoint { 32.0f, 32.0f + 23.5f }; // between body and arc, in the arc's gap at the bottom
} // namespace

TEST (KnobWidgetPaint, Idle)
{
    PaintedKnob p;
    const auto image = p.paint();
    // Angle 2 pi is twelve o'clock on the arc; 2.75 pi is the end of the sweep, where the pointer
    // sits at value 1.
    expectColour (pixelAt (image, dialPoint (p.knob, arcRadius, 2.0f * pi)), theme::accent);
    expectColour (pixelAt (image, bodyCentre), theme::raised);
    expectColour (pixelAt (image, haloPoint), black);
    expectColour (pixelAt (image, dialPoint (p.knob, ringRadius, pi)), black); // no ring
    expectColour (pixelAt (image, dialPoint (p.knob, 18.5f, 2.75f * pi)), theme::textBright); // pointer at the end
}

TEST (KnobWidgetPaint, HoveredAndPressed)
{
    PaintedKnob p;
    p.knob.mouseEnter (eventAt (p.knob, centre));
    ASSERT_TRUE (p.knob.isHovered());
    auto image = p.paint();
    // Hovering changes the arc and body to the literal colours given here and fills the halo with
    // hoverOverlay.
    expectColour (pixelAt (image, dialPoint (p.knob, arcRadius, 2.0f * pi)), juce::Colour (0xffcdf517));
    expectColour (pixelAt (image, bodyCentre), juce::Colour (0xff2a3035));
    expectColour (pixelAt (image, haloPoint), over (black, theme::hoverOverlay));

    p.knob.mouseDown (eventAt (p.knob, centre, plain));
    image = p.paint();
    // While pressed, the arc turns hot.
    expectColour (pixelAt (image, dialPoint (p.knob, arcRadius, 2.0f * pi)), theme::hot);
    p.knob.mouseUp (eventAt (p.knob, centre, plain));

    p.knob.mouseExit (eventAt (p.knob, { -5.0f, -5.0f }));
    image = p.paint();
    // Leaving restores the idle arc and an empty halo.
    expectColour (pixelAt (image, dialPoint (p.knob, arcRadius, 2.0f * pi)), theme::accent);
    expectColour (pixelAt (image, haloPoint), black);
}

TEST (KnobWidgetPaint, ModulatedRingAmountArcAndMarker)
{
    PaintedKnob p;
    float amount = 0.5f;
    p.knob.setModulated (true);
    p.knob.setModulationAmountCallbacks ([&] { return amount; }, {}, [&] (float a) { amount = a; }, {});

    auto image = p.paint();
    // The plain ring is modulation at alpha 115 over the backdrop; the amount arc adds modulation
    // at alpha 184 on top of that.
    const auto ring = over (black, theme::modulation.withAlpha ((juce::uint8) 115));
    expectColour (pixelAt (image, dialPoint (p.knob, ringRadius, pi)), ring);                  // plain ring at the bottom
    expectColour (pixelAt (image, dialPoint (p.knob, ringRadius, 1.25f * pi)), theme::modulation); // the marker
    // Amount 0.5 runs clockwise from the top to three quarters of the way (angle 2.375 pi).
    const auto onArc = over (ring, theme::modulation.withAlpha ((juce::uint8) 184));
    // An amount of 1 would span the 0.75 pi from the top to 2.75 pi, so 0.5 spans half of it. 2.2
    // pi falls inside, 1.8 pi lies on the far side of the top and 2.5 pi lies past the arc's end.
    expectColour (pixelAt (image, dialPoint (p.knob, ringRadius, 2.2f * pi)), onArc);
    expectColour (pixelAt (image, dialPoint (p.knob, ringRadius, 1.8f * pi)), ring);
    expectColour (pixelAt (image, dialPoint (p.knob, ringRadius, 2.5f * pi)), ring);

    amount = -0.5f; // anticlockwise
    image = p.paint();
    // A negative amount mirrors the arc anticlockwise from the top.
    expectColour (pixelAt (image, dialPoint (p.knob, ringRadius, 1.8f * pi)), onArc);
    expectColour (pixelAt (image, dialPoint (p.knob, ringRadius, 2.2f * pi)), ring);

    amount = 0.0f; // nothing visible
    image = p.paint();
    // At amount 0, even points just either side of the top show only the ring.
    expectColour (pixelAt (image, dialPoint (p.knob, ringRadius, 1.95f * pi)), ring);
    expectColour (pixelAt (image, dialPoint (p.knob, ringRadius, 2.05f * pi)), ring);

    p.knob.setModulated (false);
    image = p.paint();
    // Unmodulated, no ring is drawn at all.
    expectColour (pixelAt (image, dialPoint (p.knob, ringRadius, pi)), black);
}

TEST (KnobWidgetPaint, LearningPulsesTheValueArc)
{
    PaintedKnob p;
    p.knob.setLearning (true);

    struct Case
    {
        int ticks;
        int alpha;
    };
    // Phase 8/30 is nearly a quarter (full alpha), 23/30 nearly three quarters (half), 0 and 15/30 three quarters.
    int ticksSoFar = 0;
    // ticksSoFar carries over, so each case advances only the remaining ticks. Phases 0 and 15 /
    // 30 give alpha 191, 8 / 30 gives 255 and 23 / 30 gives 128: the alpha swings up to 64 either
    // side of 191 over one 30-tick period.
    for (const auto& c : { Case { 0, 191 }, Case { 8, 255 }, Case { 15, 191 }, Case { 23, 128 } })
    {
        for (; ticksSoFar < c.ticks; ++ticksSoFar)
            p.knob.advancePulse();

        const auto image = p.paint();
        // The pulsing accent is drawn over the border track, hence the two layers.
        expectColour (pixelAt (image, dialPoint (p.knob, arcRadius, 2.0f * pi)),
                      over (over (black, theme::border), theme::accent.withAlpha ((juce::uint8) c.alpha)), 2);
    }
    p.knob.setLearning (false);
}

TEST (KnobWidgetPaint, DragOver)
{
    PaintedKnob p;
    juce::Component source;
    p.knob.setModDestination();
    // A valid source hovering over the knob sets the drag-over state without dropping.
    p.knob.itemDragEnter ({ "lfo1", &source, {} });

    const auto image = p.paint();
    expectColour (pixelAt (image, haloPoint), over (black, theme::accentTint));
    expectColour (pixelAt (image, dialPoint (p.knob, ringRadius, pi)), theme::modulation); // ring at full strength
    p.knob.itemDragExit ({ "lfo1", &source, {} });
    // Exiting clears the halo again.
    expectColour (pixelAt (p.paint(), haloPoint), black);
}

TEST (KnobWidgetPaint, Disabled)
{
    PaintedKnob p;
    // A grey backdrop lets the overlay's effect on the background be checked as well.
    const auto grey = juce::Colour (0xff808080);
    p.knob.setEnabled (false);

    const auto image = p.paint (grey);
    const auto overlay = theme::disabledOverlay;
    // Disabled, the arc is accent at alpha 128 over the border track, with disabledOverlay over
    // everything.
    expectColour (pixelAt (image, dialPoint (p.knob, arcRadius, 2.0f * pi)),
                  over (over (over (grey, theme::border), theme::accent.withAlpha ((juce::uint8) 128)), overlay));
    expectColour (pixelAt (image, { 2.0f, 70.0f }), over (grey, overlay)); // over the whole knob, texts included
}

TEST (KnobWidgetPaint, ValueTextAndDefaultColour)
{
    // Unipolar at its default: the formatted value in textMuted; away from it, textBright.
    BoundKnob bound ("osc1DcwDepth");
    const auto valueRow = bound.knob.getGeometry().valueRow.toFloat();
    // Scans the value row, scaled to image pixels, for its brightest pixel, which stands for the
    // text colour.
    const auto brightestInRow = [&] (const juce::Image& image)
    {
        juce::Colour brightest = black;
        for (int y = (int) (valueRow.getY() * knobPaintScale); y < (int) (valueRow.getBottom() * knobPaintScale); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > brightest.getBrightness())
                    brightest = image.getPixelAt (x, y);
        return brightest;
    };

    // The default formatter gives two decimals.
    EXPECT_EQ (bound.knob.formatValue (0.0), "0.00");
    expectColour (brightestInRow (paintKnob (bound.knob)), theme::textMuted, 6);
    bound.bench.setValue ("osc1DcwDepth", 0.5f);
    expectColour (brightestInRow (paintKnob (bound.knob)), theme::textBright, 6);

    bound.knob.setValueFormatter ([] (double v) { return juce::String (juce::roundToInt (v * 100.0)) + "%"; });
    EXPECT_EQ (bound.knob.formatValue (0.5), "50%");
    // An empty formatter restores the default.
    bound.knob.setValueFormatter ({});
    EXPECT_EQ (bound.knob.formatValue (0.5), "0.50");

    bound.knob.hideValueText();
    // The row is scaled by 4, knobPaintScale, to image pixels; no ink there means no value text
    // was drawn.
    EXPECT_TRUE (UiTestBench::inkBounds (paintKnob (bound.knob), black, valueRow.toNearestInt() * 4).isEmpty());
}

TEST (KnobWidgetPaint, BipolarArcFromTheTop)
{
    KnobWidget knob (2, true, false);
    knob.setRange (-1.0, 1.0);

    // Repaints for every sample, so each reading reflects the value just set.
    const auto arcAt = [&] (float angle) { return pixelAt (paintKnob (knob), dialPoint (knob, arcRadius, angle)); };

    knob.setValue (0.0, juce::dontSendNotification);
    // At 0, both sides of the top show only the border track.
    expectColour (arcAt (1.9f * pi), theme::border);
    expectColour (arcAt (2.1f * pi), theme::border);

    knob.setValue (0.5, juce::dontSendNotification); // clockwise from the top
    expectColour (arcAt (2.1f * pi), theme::accent);
    expectColour (arcAt (1.9f * pi), theme::border);

    knob.setValue (-0.5, juce::dontSendNotification); // anticlockwise
    expectColour (arcAt (1.9f * pi), theme::accent);
    expectColour (arcAt (2.1f * pi), theme::border);
}

TEST (KnobWidgetPaint, BipolarAtZeroShowsADashInTheMutedColour)
{
    KnobWidget bipolar (2, true, false), reference (2, true, false);
    for (auto* knob : { &bipolar, &reference })
        knob->setRange (-1.0, 1.0);

    bipolar.setValue (0.0, juce::dontSendNotification);
    reference.setValue (0.5, juce::dontSendNotification); // away from 0: the formatter's text in textBright
    // The reference prints the same dash at 0.5 in textBright, giving ink of identical shape to
    // compare against.
    reference.setValueFormatter ([] (double) { return juce::String::fromUTF8 ("\xe2\x80\x94"); });

    const auto row = bipolar.getGeometry().valueRow * (int) knobPaintScale;
    const auto a = paintKnob (bipolar), b = paintKnob (reference);
    const auto ink = UiTestBench::inkBounds (a, black, row);
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_EQ (ink, UiTestBench::inkBounds (b, black, row)); // the same dash
    // A wider tolerance of 12 is used for a pixel inside a thin text stroke.
    expectColour (a.getPixelAt (ink.getCentreX(), ink.getCentreY()), theme::textMuted, 12);
    expectColour (b.getPixelAt (ink.getCentreX(), ink.getCentreY()), theme::textBright, 12);
}
