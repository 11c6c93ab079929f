/*
 * Tests BipolarBar, a bar that holds a value in -1..1 and fills from the centre of its track
 * towards that value. Most tests use RowBar, a 220 x 15 bar with a 156 px track, so the centre is
 * at x 78 and 78 px of drag is one unit. EditLog installs edit callbacks, which make the bar
 * editable, and checks that each value arrives between one begin and one end. Tests cover value
 * text, clamping, painted fill and text, and each input path: drag, click, keys, double-click,
 * wheel, modifier changes mid-drag and a drag cut short by hiding or destruction.
 */
#include "ui/widgets/BipolarBar.h"

#include "ui/theme/Theme.h"
#include "ui/UiTestBench.h"

#include <gtest/gtest.h>

using vorrels::test::UiTestBench;
using vorrels::ui::widgets::BipolarBar;
namespace theme = vorrels::ui::theme;

namespace
{
// Painted under each bar and passed to inkBounds as the colour that counts as empty.
const auto backdrop = juce::Colours::black;

// A bar as a routing row holds it: 220 x 15 with a 156-pixel track (centre at 78).
struct RowBar
{
    RowBar()
    {
        bar.trackWidth = 156;
        bar.setSize (220, 15);
        bar.setVisible (true);
    }

    BipolarBar bar;
};

// Records what an editable bar reports, and checks every value arrives inside an open edit.
struct EditLog
{
    explicit EditLog (BipolarBar& bar)
    {
        // begin fails if an edit is already open, change fails if none is, and end fails if none
        // is open. Counting begins and ends lets tests demand exactly one edit per gesture, or
        // none.
        bar.setEditCallbacks ([this] { EXPECT_FALSE (open); open = true; ++begins; },
                              [this] (float v) { EXPECT_TRUE (open); values.push_back (v); },
                              [this] { EXPECT_TRUE (open); open = false; ++ends; });
    }

    int begins = 0, ends = 0;
    bool open = false;
    std::vector<float> values;
};

bool isColour (const juce::Image& image, int x, int y, juce::Colour expected)
{
    // Allows a colour distance of up to 2 for antialiasing and rounding.
    return UiTestBench::colourDistance (image.getPixelAt (x, y), expected) <= 2;
}
} // namespace

TEST (BipolarBar, StartsAtZeroWithItsDefaultSize)
{
    BipolarBar bar;
    EXPECT_EQ (bar.getValue(), 0.0f);
    EXPECT_EQ (bar.trackWidth, 216);
    EXPECT_TRUE (bar.showValue);
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (0, 0, 280, 15));
    EXPECT_FALSE (bar.isEditable());
    EXPECT_FALSE (bar.getWantsKeyboardFocus());
}

TEST (BipolarBar, ValueTextIsTheSignedWholePercentage)
{
    // Values are clamped to ±1, rounded to a whole percent and signed only when non-zero: 0.004
    // gives "0 %", 0.006 gives "+1 %" and 2.5 gives "+100 %".
    const struct { float value; const char* text; } cases[] = {
        { 0.35f, "+35 %" }, { -0.35f, "-35 %" }, { 0.004f, "0 %" }, { -0.004f, "0 %" }, { 0.0f, "0 %" },
        { 1.0f, "+100 %" }, { -1.0f, "-100 %" }, { 2.5f, "+100 %" }, { -7.0f, "-100 %" }, { 0.006f, "+1 %" }, { -0.006f, "-1 %" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BipolarBar::valueText (c.value), c.text) << c.value;
}

TEST (BipolarBar, SetValueHoldsToTheRange)
{
    BipolarBar bar;
    // Out-of-range values are clamped, and NaN is held as 0.
    const struct { float given, held; } cases[] = {
        { 0.35f, 0.35f }, { -0.35f, -0.35f }, { 3.0f, 1.0f }, { -3.0f, -1.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };

    for (const auto& c : cases)
    {
        bar.setValue (c.given);
        EXPECT_EQ (bar.getValue(), c.held) << c.given;
    }
}

TEST (BipolarBar, FillRunsFromTheCentreTowardsTheValue)
{
    RowBar r;
    // Columns 70 and 86 lie 8 px either side of the centre at 78; 2 and 153 lie near the track
    // ends; row 7 is the middle of the 15 px height.
    const int y = 7, leftEnd = 2, leftOfCentre = 70, rightOfCentre = 86, rightEnd = 153;

    // For example 0.5 fills 78..117, so 86 is filled but 153 is not; -0.5 fills 39..78, so only 70
    // is.
    const struct { float value; bool left, nearLeft, nearRight, right; } cases[] = {
        { 0.0f, false, false, false, false },
        { 1.0f, false, false, true, true },
        { -1.0f, true, true, false, false },
        { 0.5f, false, false, true, false },
        { -0.5f, false, true, false, false },
        { 4.0f, false, false, true, true }, // drawn at the limit
    };

    for (const auto& c : cases)
    {
        r.bar.setValue (c.value);
        const auto image = UiTestBench::paint (r.bar, backdrop);
        const auto expectAt = [&] (int x, bool filled)
        {
            EXPECT_TRUE (isColour (image, x, y, filled ? theme::accent : theme::border))
                << "value " << c.value << " x " << x << ": " << image.getPixelAt (x, y).toDisplayString (true);
        };
        expectAt (leftEnd, c.left);
        expectAt (leftOfCentre, c.nearLeft);
        expectAt (rightOfCentre, c.nearRight);
        expectAt (rightEnd, c.right);
        // The centre tick must reach row 3, and rows 0 and 1 across the track must stay empty.
        EXPECT_GT (UiTestBench::colourDistance (image.getPixelAt (78, 3), backdrop), 40) << "centre tick above the track";
        EXPECT_TRUE (UiTestBench::inkBounds (image, backdrop, { 0, 0, 156, 2 }).isEmpty()) << "nothing above the tick";
    }
}

TEST (BipolarBar, TextSitsRightOfTheTrackOnlyWhenShown)
{
    RowBar r;
    r.bar.setValue (-0.35f);
    // The text area starts where the 156 px track ends; the text must start at least 8 px further
    // right.
    const juce::Rectangle<int> textArea (156, 0, 64, 15);

    const auto shown = UiTestBench::inkBounds (UiTestBench::paint (r.bar, backdrop), backdrop, textArea);
    EXPECT_FALSE (shown.isEmpty());
    EXPECT_GE (shown.getX(), 164);

    r.bar.showValue = false;
    EXPECT_TRUE (UiTestBench::inkBounds (UiTestBench::paint (r.bar, backdrop), backdrop, textArea).isEmpty());
}

TEST (BipolarBar, DisplayOnlyBarIgnoresInput)
{
    RowBar r;
    r.bar.setValue (0.2f);
    UiTestBench::drag (r.bar, { 78, 7 }, { 150, 7 });
    UiTestBench::doubleClick (r.bar, { 78, 7 });
    // Without edit callbacks the bar does not consume the key, and none of these inputs changes
    // the value.
    EXPECT_FALSE (UiTestBench::pressKey (r.bar, juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (r.bar.getValue(), 0.2f);
}

TEST (BipolarBar, DragFromTheCentreIsOneEditEachWay)
{
    // 39 px is half of the 78 px unit, so 0.5; pointers past either end clamp to ±1; with shift,
    // 78 px at a quarter rate gives 0.25.
    const struct { const char* name; float toX; juce::ModifierKeys mods; float expected; } cases[] = {
        { "right half way", 78 + 39, UiTestBench::leftButton(), 0.5f },
        { "left half way", 78 - 39, UiTestBench::leftButton(), -0.5f },
        { "far right", 400, UiTestBench::leftButton(), 1.0f },
        { "far left", -300, UiTestBench::leftButton(), -1.0f },
        { "fine with shift", 78 + 78,
          juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier), 0.25f },
    };

    for (const auto& c : cases)
    {
        RowBar r;
        EditLog log (r.bar);
        UiTestBench::drag (r.bar, { 78, 7 }, { c.toX, 7 }, 6, c.mods);

        EXPECT_EQ (log.begins, 1) << c.name;
        EXPECT_EQ (log.ends, 1) << c.name;
        ASSERT_FALSE (log.values.empty()) << c.name;
        EXPECT_NEAR (log.values.back(), c.expected, 1.0e-5f) << c.name;
        EXPECT_NEAR (r.bar.getValue(), c.expected, 1.0e-5f) << c.name;

        // Every reported value stays within range, even while the pointer is beyond the track.
        for (auto v : log.values)
            EXPECT_TRUE (v >= -1.0f && v <= 1.0f) << c.name << " " << v;
    }
}

TEST (BipolarBar, ClickWithoutMovingReportsNothing)
{
    RowBar r;
    r.bar.setValue (0.3f);
    EditLog log (r.bar);
    // A click with no movement opens no edit and leaves the value at 0.3.
    UiTestBench::click (r.bar, { 20, 7 });
    EXPECT_EQ (log.begins, 0);
    EXPECT_EQ (r.bar.getValue(), 0.3f);
}

TEST (BipolarBar, KeysDoubleClickAndWheelAreOneEditEach)
{
    using K = juce::KeyPress;
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    // Arrows step 0.01 and shift arrows 0.1 (0.35 - 0.1 = 0.25). A step at an end reports no edit;
    // a step past an end clamps and still reports one. Home, End and Delete jump to -1, +1 and 0.
    // Double-click resets to 0 unless already there, and a wheel delta of ±0.2 moves by ±0.01.
    const struct { const char* name; float start; std::function<void (BipolarBar&)> act; float expected; int edits; } cases[] = {
        { "right", 0.35f, [] (BipolarBar& b) { UiTestBench::pressKey (b, K (K::rightKey)); }, 0.36f, 1 },
        { "up", 0.35f, [] (BipolarBar& b) { UiTestBench::pressKey (b, K (K::upKey)); }, 0.36f, 1 },
        { "left", 0.35f, [] (BipolarBar& b) { UiTestBench::pressKey (b, K (K::leftKey)); }, 0.34f, 1 },
        { "shift down", 0.35f, [=] (BipolarBar& b) { UiTestBench::pressKey (b, K (K::downKey, shift, 0)); }, 0.25f, 1 },
        { "right at the top", 1.0f, [] (BipolarBar& b) { UiTestBench::pressKey (b, K (K::rightKey)); }, 1.0f, 0 },
        { "shift left near the bottom", -0.95f,
          [=] (BipolarBar& b) { UiTestBench::pressKey (b, K (K::leftKey, shift, 0)); }, -1.0f, 1 },
        { "home", 0.2f, [] (BipolarBar& b) { UiTestBench::pressKey (b, K (K::homeKey)); }, -1.0f, 1 },
        { "end", 0.2f, [] (BipolarBar& b) { UiTestBench::pressKey (b, K (K::endKey)); }, 1.0f, 1 },
        { "delete", 0.2f, [] (BipolarBar& b) { UiTestBench::pressKey (b, K (K::deleteKey)); }, 0.0f, 1 },
        { "double-click", -0.6f, [] (BipolarBar& b) { UiTestBench::doubleClick (b, { 30, 7 }); }, 0.0f, 1 },
        { "double-click at zero", 0.0f, [] (BipolarBar& b) { UiTestBench::doubleClick (b, { 30, 7 }); }, 0.0f, 0 },
        { "wheel up", 0.1f, [] (BipolarBar& b) { UiTestBench::wheel (b, { 30, 7 }, 0.2f); }, 0.11f, 1 },
        { "wheel down", 0.1f, [] (BipolarBar& b) { UiTestBench::wheel (b, { 30, 7 }, -0.2f); }, 0.09f, 1 },
    };

    for (const auto& c : cases)
    {
        RowBar r;
        r.bar.setValue (c.start);
        EditLog log (r.bar);
        c.act (r.bar);

        EXPECT_EQ (log.begins, c.edits) << c.name;
        EXPECT_EQ (log.ends, c.edits) << c.name;
        // Each edit carries exactly one value.
        EXPECT_EQ ((int) log.values.size(), c.edits) << c.name;
        EXPECT_NEAR (r.bar.getValue(), c.expected, 1.0e-5f) << c.name;
    }
}

TEST (BipolarBar, OtherKeysAreLeftToTheParent)
{
    RowBar r;
    EditLog log (r.bar);
    // Once it has edit callbacks the bar takes keyboard focus.
    EXPECT_TRUE (r.bar.getWantsKeyboardFocus());
    // Escape and 'a' return false, so they go on to the parent.
    EXPECT_FALSE (UiTestBench::pressKey (r.bar, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (UiTestBench::pressKey (r.bar, juce::KeyPress ('a')));
    EXPECT_EQ (log.begins, 0);
}

TEST (BipolarBar, ADragCutShortStillEnds)
{
    // Sends mouseDown and mouseDrag by hand with no mouseUp, so the edit is left open for the
    // cases below.
    const auto press = [] (BipolarBar& bar)
    {
        const auto& source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const auto event = [&] (juce::Point<float> at, bool dragged)
        {
            return juce::MouseEvent (source, at, UiTestBench::leftButton(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &bar, &bar,
                                     now, { 78.0f, 7.0f }, now, 1, dragged);
        };
        bar.mouseDown (event ({ 78.0f, 7.0f }, false));
        bar.mouseDrag (event ({ 100.0f, 7.0f }, true));
    };

    {
        RowBar r;
        EditLog log (r.bar);
        press (r.bar);
        ASSERT_TRUE (log.open);
        r.bar.setVisible (false); // a slot turned off mid-drag hides the bar
        // Hiding the bar must close the open edit with exactly one end.
        EXPECT_FALSE (log.open);
        EXPECT_EQ (log.ends, 1);
    }

    int ends = 0;
    {
        RowBar r;
        // ends is declared outside the block, so the end fired when r is destroyed mid-drag can
        // still be counted after r is gone.
        r.bar.setEditCallbacks ([] {}, [] (float) {}, [&ends] { ++ends; });
        press (r.bar);
    }
    EXPECT_EQ (ends, 1) << "destroyed mid-drag";
}

TEST (BipolarBar, AFineKeyChangedMidDragCarriesOnWithoutAJump)
{
    // Track 156: half of it (78 px) spans a full unit, a quarter of that with shift or ctrl.
    const auto plain = UiTestBench::leftButton();
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

    struct Case
    {
        const char* name;
        std::vector<UiTestBench::DragStep> steps;
        size_t keyStep;       // the step at which the key changes, without moving
        float expected;
    };

    // Case 1: a plain 61 px drag gives 61/78, then 2 px with ctrl adds 2/78 x 0.25. Case 2: 78 px
    // with shift gives 0.25, then 10 plain px add 10/78. Case 3: -20 px plain, then -40 px fine,
    // then -10 px plain.
    const Case cases[] = {
        { "ctrl pressed at +78 %, then 2 px right", { { { 78, 7 }, plain }, { { 139, 7 }, plain }, { { 139, 7 }, ctrl }, { { 141, 7 }, ctrl } },
          2, 61.0f / 78.0f + 2.0f / 78.0f * 0.25f },
        { "shift released, then 10 px right", { { { 78, 7 }, shift }, { { 156, 7 }, shift }, { { 156, 7 }, plain }, { { 166, 7 }, plain } },
          2, 0.25f + 10.0f / 78.0f },
        { "ctrl pressed and released on the way left", { { { 78, 7 }, plain }, { { 58, 7 }, plain }, { { 58, 7 }, ctrl },
                                                         { { 18, 7 }, ctrl }, { { 18, 7 }, plain }, { { 8, 7 }, plain } },
          2, -20.0f / 78.0f - 40.0f / 78.0f * 0.25f - 10.0f / 78.0f },
    };

    for (const auto& c : cases)
    {
        RowBar r;
        EditLog log (r.bar);
        std::vector<float> values;
        // Records the bar's value after each step, so values[i] is the value after step i.
        UiTestBench::dragThrough (r.bar, c.steps, [&] (size_t) { values.push_back (r.bar.getValue()); });

        // The step that only changes the modifier must leave the value where the previous step put
        // it.
        EXPECT_FLOAT_EQ (values[c.keyStep], values[c.keyStep - 1]) << c.name << ": the key alone moves nothing";
        EXPECT_NEAR (r.bar.getValue(), c.expected, 1.0e-5f) << c.name;
        EXPECT_EQ (log.begins, 1) << c.name;
        EXPECT_EQ (log.ends, 1) << c.name;
    }
}
