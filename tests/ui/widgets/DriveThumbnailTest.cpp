/*
 * Tests DriveThumbnail. driveCurve, a free function, is checked for each drive mode and gain, and
 * the painted curve's pixels are checked against it. Vertical drags and typed entry on the drive
 * parameter are held to 0..24 dB inside one gesture, and the thumbnail is tested without its
 * parameters. Painted rows come from CurveProbe's curveYAt, which averages the accent-coloured
 * rows of a column.
 */
#include "ui/UiTestBench.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/CurveProbe.h"
#include "ui/widgets/DriveThumbnail.h"
#include "ui/widgets/BareState.h"
#include "ui/widgets/GestureCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using vorrels::test::UiTestBench;
using namespace vorrels::ui;

namespace
{
// Converts decibels to linear amplitude at 20 dB per decade: 6 dB ≈ 1.995 and 24 dB ≈ 15.85.
float gainOf (float dB) { return std::pow (10.0f, dB / 20.0f); }
} // namespace

TEST (DriveThumbnail, CurveOfEachModeAndDrive)
{
    struct Case
    {
        int mode;
        float dB, x, expected, tolerance;
    };

    // For mode 0 the expected values are tanh(g·x)/tanh(g), which keeps the ends at ±1. For mode 1
    // only approximate levels are given, with loose tolerances. For mode 2 the expected value is
    // 0.7·sin(x·(6(g−1)+1)). Mode 9 falls back to mode 0's shape.
    const Case cases[] = {
        { 0, 0.0f, 0.5f, 0.5f, 1.0e-6f },                                  // no drive: the diagonal
        { 0, 24.0f, 1.0f, 1.0f, 1.0e-5f },                                 // the S keeps its ends at ±1
        { 0, 24.0f, -1.0f, -1.0f, 1.0e-5f },
        { 0, 24.0f, 0.1f, std::tanh (gainOf (24) * 0.1f) / std::tanh (gainOf (24)), 1.0e-4f },
        { 0, 6.0f, 0.5f, std::tanh (gainOf (6) * 0.5f) / std::tanh (gainOf (6)), 1.0e-4f },
        { 1, 0.0f, 1.0f, 1.0f, 1.0e-6f },                                  // bypassed below the stage's threshold
        { 1, 24.0f, 1.0f, 0.89f, 0.01f },
        { 1, 24.0f, -1.0f, -0.89f, 0.02f },
        { 1, 0.5f, 1.0f, 0.81f, 0.02f },
        { 2, 0.0f, 0.3f, 0.3f, 1.0e-6f },
        { 2, 6.0f, 0.2f, 0.7f * std::sin (0.2f * (6.0f * (gainOf (6) - 1.0f) + 1.0f)), 1.0e-4f },
        { 2, 1.0f, 0.5f, 0.7f * std::sin (0.5f * (6.0f * (gainOf (1) - 1.0f) + 1.0f)), 1.0e-4f },
        { 9, 24.0f, 1.0f, 1.0f, 1.0e-5f },                                 // unknown mode: soft
    };

    for (const auto& c : cases)
        EXPECT_NEAR (widgets::driveCurve (c.mode, c.x, gainOf (c.dB)), c.expected, c.tolerance)
            << "mode " << c.mode << " at " << c.dB << " dB, x " << c.x;

    // Fold at 6 dB: about four and a half half-waves, never beyond ±0.7.
    int signChanges = 0;
    // Sweeps x from -1 to +1 in 400 steps of 0.005. At 6 dB the fold's rate is 6 × 0.995 + 1 ≈
    // 6.97, so zeros fall at x = 0, ±0.45 and ±0.90, which gives five sign changes.
    float previous = widgets::driveCurve (2, -1.0f, gainOf (6));
    for (int i = 1; i <= 400; ++i)
    {
        const auto y = widgets::driveCurve (2, -1.0f + (float) i / 200.0f, gainOf (6));
        EXPECT_LE (std::abs (y), 0.7f + 1.0e-6f);
        if ((y < 0.0f) != (previous < 0.0f))
            ++signChanges;
        previous = y;
    }
    EXPECT_EQ (signChanges, 5);
}

TEST (DriveThumbnail, CurvePixelsWhereEachModePutsThem)
{
    UiTestBench bench;
    widgets::DriveThumbnail thumbnail (bench.processor.apvts);
    // The thumbnail starts at 160 × 36 without being sized.
    ASSERT_EQ (thumbnail.getBounds(), juce::Rectangle<int> (0, 0, 160, 36));

    // 160 x 36: pw = 152, ph = 28; point (4 + 152 a, 18 - 12.6 y).
    struct Case
    {
        int mode;
        float dB;
    };

    for (const auto& c : { Case { 0, 0.0f }, Case { 0, 24.0f }, Case { 1, 12.0f }, Case { 2, 6.0f }, Case { 2, 24.0f } })
    {
        bench.setValue ("driveMode", (float) c.mode);
        bench.setValue ("drive", c.dB);
        const auto image = UiTestBench::paint (thumbnail);

        for (const int x : { 6, 30, 60, 100, 130, 154 }) // the centre column is the centre line's
        {
            // Column x maps to curve input 2a − 1 with a = (x − 4) / 152, so x 80 gives input 0.
            // The clamped output y is then drawn at row 18 − 12.6·y.
            const auto a = (x - 4.0f) / 152.0f;
            const auto y = juce::jlimit (-1.0f, 1.0f, widgets::driveCurve (c.mode, 2.0f * a - 1.0f, gainOf (c.dB)));
            const auto found = vorrels::test::curveYAt (image, x, theme::accent);
            // Mode 2 above 12 dB folds so steeply that only the curve's presence in the column is
            // checked.
            if (c.mode == 2 && c.dB > 12.0f)
            {
                EXPECT_TRUE (found.has_value()); // steep folds cross the column at many heights
                continue;
            }
            ASSERT_TRUE (found.has_value()) << c.mode << " " << c.dB << " x " << x;
            // 1.5 px allows for the stroke's width and antialiasing.
            EXPECT_NEAR (*found, 18.0f - 12.6f * y, 1.5f) << c.mode << " " << c.dB << " x " << x;
        }
    }
}

TEST (DriveThumbnail, DragHeldToRangeInOneGesture)
{
    UiTestBench bench;
    widgets::DriveThumbnail thumbnail (bench.processor.apvts);
    bench.setValue ("drive", 0.0f);

    {
        vorrels::test::GestureCounter gestures (bench.parameter ("drive"));
        // The drag is 100 px up, and 24 dB spans 200 px, so the change is 0.12 dB per px, or 12
        // dB.
        UiTestBench::drag (thumbnail, { 80, 30 }, { 80, -70 });
        EXPECT_NEAR (bench.value ("drive"), 12.0f, 1.0e-4f) << "100 px up is half of 0..24 dB";
        EXPECT_TRUE (gestures.oneGesture());
    }

    // Drags far past either end clamp to 24 and 0 dB.
    UiTestBench::drag (thumbnail, { 80, 30 }, { 80, -500 });
    EXPECT_FLOAT_EQ (bench.value ("drive"), 24.0f);
    UiTestBench::drag (thumbnail, { 80, 0 }, { 80, 900 });
    EXPECT_FLOAT_EQ (bench.value ("drive"), 0.0f);
}

TEST (DriveThumbnail, TypedValuesHeldToRange)
{
    struct Case
    {
        const char* typed;
        int key;
        float expected;
    };

    const auto enter = juce::KeyPress::returnKey, escape = juce::KeyPress::escapeKey;
    // The cases cover a plain number, a trailing dB suffix, 30 clamped to 24, text that does not
    // parse giving 0, the escaped-prefix negative clamped to 0, and Escape leaving 3 dB alone.
    const Case cases[] = {
        { "12", enter, 12.0f },   { "6.5 dB", enter, 6.5f },                     { "30", enter, 24.0f },
        { "loud", enter, 0.0f },  { "\xe2\x88\x92" "6 dB", enter, 0.0f },        { "20", escape, 3.0f },
    };

    for (const auto& c : cases)
    {
        UiTestBench bench;
        widgets::DriveThumbnail thumbnail (bench.processor.apvts);
        bench.setValue ("drive", 3.0f);

        UiTestBench::doubleClick (thumbnail, { 80, 18 });
        auto* editor = thumbnail.getInlineEntry().getEditor();
        ASSERT_NE (editor, nullptr);
        // The editor shows the value with one decimal and no unit, placed over the plot inset by 4
        // px and 6 px.
        EXPECT_EQ (editor->getText(), "3.0");
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (4, 6, 152, 24));

        vorrels::test::GestureCounter gestures (bench.parameter ("drive"));
        UiTestBench::enterText (*editor, juce::String::fromUTF8 (c.typed), c.key);

        EXPECT_NEAR (bench.value ("drive"), c.expected, 1.0e-4f) << c.typed;
        EXPECT_EQ (gestures.begins, c.key == enter ? 1 : 0) << c.typed;
        // Enter writes its value inside its one gesture, with no change landing outside it.
        EXPECT_EQ (gestures.changesOutsideGesture, 0) << c.typed;
        EXPECT_FALSE (thumbnail.getInlineEntry().isOpen());
    }
}

TEST (DriveThumbnail, WithoutItsParametersItDrawsTheBareCurveAndIgnoresEdits)
{
    vorrels::test::BareState bare;
    widgets::DriveThumbnail thumbnail (bare.state);
    const auto image = UiTestBench::paint (thumbnail);

    // With no parameters the thumbnail draws mode 0 at 0 dB, the diagonal.
    for (const int x : { 10, 60, 120 }) // soft at 0 dB: the diagonal
    {
        const auto y = vorrels::test::curveYAt (image, x, theme::accent);
        ASSERT_TRUE (y.has_value());
        // For example, at x 10 the input is -0.921, so the curve row is 18 + 11.6 = 29.6.
        EXPECT_NEAR (*y, 18.0f - 12.6f * (2.0f * (x - 4.0f) / 152.0f - 1.0f), 1.5f);
    }

    UiTestBench::drag (thumbnail, { 80, 30 }, { 80, 0 });
    UiTestBench::doubleClick (thumbnail, { 80, 18 });
    // With no parameters the double-click opens no editor.
    EXPECT_FALSE (thumbnail.getInlineEntry().isOpen());
}
