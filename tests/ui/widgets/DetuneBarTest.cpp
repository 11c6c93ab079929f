/*
 * Tests DetuneBar, the control for osc2Detune over -100..+100 cents: a track with a
 * centre-anchored fill and thumb, and a value chip to its right. The tests cover how the chip
 * rounds and signs its text, where the fill and thumb are drawn, and drag and wheel input. Both
 * inputs write inside one gesture and are held to the range. A double-click opens inline entry, an
 * idle bar does not repaint, and the bar does nothing when its state lacks the parameter. Value
 * changes reach the chip through posted messages, so tests deliver pending messages before reading
 * it.
 */
#include "ui/RepaintProbe.h"
#include "ui/UiTestBench.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/DetuneBar.h"
#include "ui/widgets/BareState.h"
#include "ui/widgets/GestureCounter.h"

#include <gtest/gtest.h>

using vorrels::test::UiTestBench;
using namespace vorrels::ui;

namespace
{
// Builds the expected chip text: the given number followed by a space and the UTF-8 escaped unit
// suffix.
juce::String cents (const char* text) { return juce::String::fromUTF8 (text) + juce::String::fromUTF8 (" \xc2\xa2"); }
} // namespace

TEST (DetuneBar, ChipShowsWholeCents)
{
    struct Case
    {
        float value;
        const char* text;
    };

    UiTestBench bench;
    widgets::DetuneBar bar (bench.processor.apvts);
    // The chip sits at x 224..280, right of the track, which ends at x 212.
    EXPECT_EQ (bar.getValueChip().getBounds(), juce::Rectangle<int> (224, 5, 56, 22));

    // Values round to the nearest whole cent: -12.4 gives -12 and 0.4 gives 0. Positive values
    // take a "+" and zero takes no sign.
    for (const auto& c : { Case { 0.0f, "0" }, Case { 100.0f, "+100" }, Case { -12.4f, "-12" }, Case { 7.0f, "+7" },
                           Case { 0.4f, "0" }, Case { -100.0f, "-100" } })
    {
        bench.setValue ("osc2Detune", c.value);
        // The chip only updates once the posted refresh is delivered.
        UiTestBench::deliverPendingMessages();
        EXPECT_EQ (bar.getValueChip().valueText(), cents (c.text)) << c.value;
    }

    // detuneText rounds 37.6 up to 38 and adds the sign.
    EXPECT_EQ (widgets::detuneText (37.6), cents ("+38"));
}

TEST (DetuneBar, FillAndThumbFollowTheDetune)
{
    UiTestBench bench;
    widgets::DetuneBar bar (bench.processor.apvts);

    // Track (4, 5, 208, 22): centre x 108, y 16; the fill reaches hw = 102 either way.
    struct Case
    {
        float value;
        int thumbX;
    };

    // The thumb lies at x = 108 + value × 102 / 100: +100 gives 210, -100 gives 6 and +50 gives
    // 159.
    for (const auto& c : { Case { 0.0f, 108 }, Case { 100.0f, 210 }, Case { -100.0f, 6 }, Case { 50.0f, 159 } })
    {
        bench.setValue ("osc2Detune", c.value);
        const auto image = UiTestBench::paint (bar);
        EXPECT_LE (UiTestBench::colourDistance (image.getPixelAt (c.thumbX, 16), theme::accent), 8) << c.value;
        // Between the centre and the thumb lies the fill; beyond the thumb the bare track.
        if (c.value != 0.0f)
        {
            // Halfway between centre and thumb, for example x 133 at +50, the accent fill must
            // show.
            EXPECT_LE (UiTestBench::colourDistance (image.getPixelAt ((108 + c.thumbX) / 2, 16), theme::accent), 8);
        }
        // The probe is 12 px beyond the thumb on the side away from the centre. It is only checked
        // inside 8..208, so the ±100 probes at 222 and -6 are skipped.
        const int beyond = c.value >= 0.0f ? c.thumbX + 12 : c.thumbX - 12;
        if (beyond > 8 && beyond < 208)
        {
            EXPECT_LE (UiTestBench::colourDistance (image.getPixelAt (beyond, 16), theme::raised), 8) << c.value;
        }
    }
}

TEST (DetuneBar, DragSweepsTheRangeAcrossTheTrackInOneGesture)
{
    UiTestBench bench;
    widgets::DetuneBar bar (bench.processor.apvts);
    bench.setValue ("osc2Detune", 0.0f);

    {
        vorrels::test::GestureCounter gestures (bench.parameter ("osc2Detune"));
        // 52 px right of the centre is 52 × 200 / 208 = 50 cents.
        UiTestBench::drag (bar, { 108, 16 }, { 160, 16 });
        EXPECT_NEAR (bench.value ("osc2Detune"), 50.0f, 1.0e-3f) << "208 px sweep 200 cents";
        EXPECT_TRUE (gestures.oneGesture());
    }

    // Drags far past either end clamp to -100 and +100. The vertical movement in the second drag
    // plays no part.
    UiTestBench::drag (bar, { 100, 16 }, { -400, 16 });
    EXPECT_FLOAT_EQ (bench.value ("osc2Detune"), -100.0f);
    UiTestBench::drag (bar, { 20, 16 }, { 900, 2 });
    EXPECT_FLOAT_EQ (bench.value ("osc2Detune"), 100.0f);

    // Presses on the chip are the chip's: no drag of the bar.
    bench.setValue ("osc2Detune", 10.0f);
    vorrels::test::GestureCounter gestures (bench.parameter ("osc2Detune"));
    // x 250 falls inside the chip's 224..280, so the press belongs to the chip.
    UiTestBench::drag (bar, { 250, 16 }, { 100, 16 });
    EXPECT_FLOAT_EQ (bench.value ("osc2Detune"), 10.0f);
    EXPECT_EQ (gestures.begins, 0);
}

TEST (DetuneBar, WheelStepsAKnobsShareOfTheRange)
{
    UiTestBench bench;
    widgets::DetuneBar bar (bench.processor.apvts);
    bench.setValue ("osc2Detune", 10.0f);

    vorrels::test::GestureCounter gestures (bench.parameter ("osc2Detune"));
    UiTestBench::wheel (bar, { 100, 16 }, UiTestBench::wheelNotch);
    // One unit of wheel moves 15% of the 200-cent span, so a notch adds 30 × wheelNotch cents.
    EXPECT_NEAR (bench.value ("osc2Detune"), 10.0f + 200.0f * 0.15f * UiTestBench::wheelNotch, 1.0e-3f);
    EXPECT_TRUE (gestures.oneGesture());

    // A huge downward wheel clamps at -100.
    UiTestBench::wheel (bar, { 100, 16 }, -500.0f);
    EXPECT_FLOAT_EQ (bench.value ("osc2Detune"), -100.0f);
}

TEST (DetuneBar, TypedValues)
{
    struct Case
    {
        const char* typed;
        int key;
        float expected;
        const char* chip;
    };

    const auto enter = juce::KeyPress::returnKey, escape = juce::KeyPress::escapeKey;
    // The cases cover a plain number and out-of-range values clamped to ±100. A trailing unit
    // suffix and the escaped prefix read as negative, text that does not parse gives 0, and Escape
    // leaves -12 untouched.
    const Case cases[] = {
        { "37.6", enter, 37.6f, "+38" },  { "250", enter, 100.0f, "+100" }, { "-250 \xc2\xa2", enter, -100.0f, "-100" },
        { "\xe2\x88\x92" "20", enter, -20.0f, "-20" }, { "sharp", enter, 0.0f, "0" },  { "80", escape, -12.0f, "-12" },
    };

    for (const auto& c : cases)
    {
        UiTestBench bench;
        widgets::DetuneBar bar (bench.processor.apvts);
        bench.setValue ("osc2Detune", -12.0f);

        // The double-click opens the editor over the track area, seeded with the current value
        // without its unit.
        UiTestBench::doubleClick (bar, { 100, 16 });
        auto* editor = bar.getInlineEntry().getEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getText(), "-12");
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (4, 5, 208, 22));

        vorrels::test::GestureCounter gestures (bench.parameter ("osc2Detune"));
        UiTestBench::enterText (*editor, juce::String::fromUTF8 (c.typed), c.key);

        EXPECT_NEAR (bench.value ("osc2Detune"), c.expected, 1.0e-3f) << c.typed;
        EXPECT_EQ (bar.getValueChip().valueText(), cents (c.chip)) << c.typed;
        // Enter commits inside exactly one gesture. Escape opens none.
        EXPECT_EQ (gestures.begins, c.key == enter ? 1 : 0) << c.typed;
        EXPECT_FALSE (bar.getInlineEntry().isOpen());
    }
}

TEST (DetuneBar, IdleBarRepaintsNothing)
{
    UiTestBench bench;
    bench.setValue ("osc2Detune", 7.0f);
    widgets::DetuneBar bar (bench.processor.apvts);
    vorrels::test::RepaintProbe probe (bar);

    // Across 200 idle runs the bar asks for no repaint.
    EXPECT_EQ (probe.run (200), 0);

    // A change from elsewhere (any thread) arrives through the posted refresh.
    bench.setValue ("osc2Detune", -3.0f);
    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (bar.getValueChip().valueText(), cents ("-3"));
}

TEST (DetuneBar, WithoutItsParameterItIsInert)
{
    vorrels::test::BareState bare;
    widgets::DetuneBar bar (bare.state);

    const auto image = UiTestBench::paint (bar);
    // With no parameter the thumb sits at the centre and the chip shows 0.
    EXPECT_LE (UiTestBench::colourDistance (image.getPixelAt (108, 16), theme::accent), 8) << "thumb at the centre";
    EXPECT_EQ (bar.getValueChip().valueText(), cents ("0"));

    UiTestBench::drag (bar, { 100, 16 }, { 180, 16 });
    UiTestBench::wheel (bar, { 100, 16 }, 5.0f);
    UiTestBench::doubleClick (bar, { 100, 16 });
    EXPECT_FALSE (bar.getInlineEntry().isOpen());
    // Drag, wheel and double-click leave the bar exactly as painted before, with no editor open.
    EXPECT_EQ (UiTestBench::differingPixels (image, UiTestBench::paint (bar)), 0);
}
