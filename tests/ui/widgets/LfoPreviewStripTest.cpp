/*
 * Checks the LFO preview strip, from its shape function up to its timer and repaint behaviour,
 * using a UiTestBench whose parameters drive the strip. The shape tests call lfoPreviewShape
 * directly. The paint tests map that same function onto the plot and compare curve pixels with it,
 * so the drawing and the function must agree. Timing tests call timerCallback by hand to step the
 * phase one tick at a time, and RepaintProbe counts the repaints that ticks or parameter changes
 * cause. Parameter changes reach the strip as posted messages, so some tests deliver pending
 * messages before checking.
 */
#include "ui/RepaintProbe.h"
#include "ui/UiTestBench.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/CurveProbe.h"
#include "ui/widgets/BareState.h"
#include "ui/widgets/GestureCounter.h"
#include "ui/widgets/LfoPreviewStrip.h"

#include <gtest/gtest.h>

#include <set>

using vorrels::test::UiTestBench;
using namespace vorrels::ui;

namespace
{
// Offscreen nothing is "showing": this strip is on screen, and counts its own timer's ticks.
struct ShownStrip : widgets::LfoPreviewStrip
{
    using LfoPreviewStrip::LfoPreviewStrip;
    bool isOnScreen() const override { return true; }
    void timerCallback() override
    {
        // The base call runs first, so the phase has already advanced when the tick is counted.
        // Calls made by hand from a test also add to ticks, which is why a test resets it before
        // counting timer ticks.
        LfoPreviewStrip::timerCallback();
        ++ticks;
    }
    int ticks = 0;
};
} // namespace

// Shape 1 reads 1 at u 0, -1 at u 0.5 and 0 at the quarter, and u 1.75 reads 0 just as 0.25 does.
// Shape 2 reads 1 at 0.1 and at 3.49 but -1 at 0.6. In both, only the position within a cycle
// counts.
TEST (LfoPreviewStrip, ShapesByIndex)
{
    struct Case
    {
        int shape;
        double u;
        float expected;
    };

    const Case cases[] = {
        { 0, 0.25, 1.0f },  { 0, 0.75, -1.0f }, { 0, 0.0, 0.0f },   { 7, 0.25, 1.0f }, // unknown: sine
        { 1, 0.0, 1.0f },   { 1, 0.5, -1.0f },  { 1, 0.25, 0.0f },  { 1, 1.75, 0.0f },
        { 2, 0.1, 1.0f },   { 2, 0.6, -1.0f },  { 2, 3.49, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (widgets::lfoPreviewShape (c.shape, c.u), c.expected, 1.0e-5f) << c.shape << " at " << c.u;
}

// Shape 3 is read near the start and near the end of each of 16 cycles, and both readings must be
// the same level within -1 to 1. The level 16 cycles further on must match too.
TEST (LfoPreviewStrip, SampleAndHoldHoldsOneLevelPerCycle)
{
    std::set<float> levels;
    for (int cycle = 0; cycle < 16; ++cycle)
    {
        const auto level = widgets::lfoPreviewShape (3, cycle + 0.01);
        EXPECT_GE (level, -1.0f);
        EXPECT_LE (level, 1.0f);
        EXPECT_EQ (widgets::lfoPreviewShape (3, cycle + 0.99), level) << cycle;
        EXPECT_EQ (widgets::lfoPreviewShape (3, cycle + 16.5), level) << "the wrap by 16 shows no jump";
        levels.insert (level);
    }
    // std::set compares the floats exactly, so at least 12 of the 16 held levels must differ for
    // the output not to look constant.
    EXPECT_GE (levels.size(), 12u);
}

TEST (LfoPreviewStrip, CurvePixelsWhereEachShapePutsThem)
{
    UiTestBench bench;
    widgets::LfoPreviewStrip strip (bench.processor.apvts);
    // Full depth draws the curve at its full amplitude, so each expected y below uses the whole
    // 21.6 px unit.
    bench.setValue ("lfo1Depth", 1.0f);

    // 280 x 70: pw = 264, centre y 35, amplitude unit 21.6; column x shows u = 2 (x - 8) / 264.
    const auto colour = theme::sourceColour ("lfo1");
    for (int shape = 0; shape < 4; ++shape)
    {
        bench.setValue ("lfo1Shape", (float) shape);
        const auto image = UiTestBench::paint (strip);

        for (const int x : { 30, 60, 107, 160, 200, 255 })
        {
            // Two cycles span the 264 px plot that starts at x 8. For example, x 140 gives u = 2 *
            // 132 / 264 = 1.0, where shape 0 reads 0, so the expected y is the centre, 35.
            const auto u = 2.0 * (x - 8) / 264.0;
            const auto expected = 35.0f - widgets::lfoPreviewShape (shape, u) * 21.6f;
            const auto y = vorrels::test::curveYAt (image, x, colour);
            ASSERT_TRUE (y.has_value()) << shape << " at x " << x;
            EXPECT_NEAR (*y, expected, 2.5f) << shape << " at x " << x;
        }
    }

    // No depth: a faint wave at 0.22 of the unit.
    bench.setValue ("lfo1Shape", 0.0f);
    bench.setValue ("lfo1Depth", 0.0f);
    const auto faint = UiTestBench::paint (strip);
    // Ink is any pixel at least 30 away from the black backdrop inside the plot box. Its top and
    // bottom should sit 0.22 * 21.6, about 4.75 px, either side of the centre, near 30.2 and 39.8.
    const auto ink = UiTestBench::inkBounds (faint, juce::Colours::black, { 8, 9, 264, 52 }, 30);
    EXPECT_NEAR (ink.getY(), 35 - 0.22 * 21.6, 1.5);
    EXPECT_NEAR (ink.getBottom(), 35 + 0.22 * 21.6, 1.5);
    EXPECT_FALSE (vorrels::test::curveYAt (faint, 41, colour, 60).has_value()) << "drawn faintly, not in full colour";
}

TEST (LfoPreviewStrip, SyncedPreviewMovesWithTheTempo)
{
    UiTestBench bench;
    widgets::LfoPreviewStrip strip (bench.processor.apvts);

    bench.setValue ("lfo1Sync", 1.0f);
    bench.parameter ("lfo1Rate").setValueNotifyingHost (3.0f / 9.0f); // "1/4": one beat per cycle

    struct Case
    {
        float bpm;
        double cyclesPerTick;
    };

    // At one beat per cycle the rate is bpm / 60 Hz, and each tick adds a thirtieth of that. So
    // 120 bpm gives 2 / 30 = 1/15 per tick, 60 bpm gives 1/30, and 240 bpm gives 4 / 30 = 2/15.
    for (const auto& c : { Case { 120.0f, 1.0 / 15.0 }, Case { 60.0f, 1.0 / 30.0 }, Case { 240.0f, 2.0 / 15.0 } })
    {
        bench.setValue ("lfoSyncBpm", c.bpm);
        // Only the difference between two readings is checked, so each case holds whatever phase
        // the earlier cases left.
        const auto before = strip.getPhase();
        strip.timerCallback();
        EXPECT_NEAR (strip.getPhase() - before, c.cyclesPerTick, 1.0e-5) << c.bpm;
    }

    // Free rate: 1 Hz is 1/30 of a cycle per tick, whatever the tempo.
    bench.setValue ("lfo1Sync", 0.0f);
    bench.setValue ("lfo1Rate", 1.0f);
    EXPECT_NEAR (strip.currentRateHz(), 1.0, 1.0e-4);

    // The phase wraps back by 16.
    bench.setValue ("lfo1Rate", 20.0f);
    // At 20 Hz each tick adds 2/3 of a cycle, so 40 ticks run about 26.7 cycles. The phase staying
    // within 0 to 16 throughout shows that it wraps.
    for (int tick = 0; tick < 40; ++tick)
    {
        strip.timerCallback();
        EXPECT_GE (strip.getPhase(), 0.0f);
        EXPECT_LE (strip.getPhase(), 16.0f);
    }
}

TEST (LfoPreviewStrip, DragSetsRateAndDepthHeldToRange)
{
    UiTestBench bench;
    widgets::LfoPreviewStrip strip (bench.processor.apvts);
    auto& rate = bench.parameter ("lfo1Rate");
    auto& depth = bench.parameter ("lfo1Depth");
    // These are normalised values: the rate starts at its minimum and the depth half way, which
    // leaves each drag room to move.
    rate.setValueNotifyingHost (0.0f);
    depth.setValueNotifyingHost (0.5f);

    {
        vorrels::test::GestureCounter rateGestures (rate), depthGestures (depth);
        // A purely horizontal drag changes only the rate. Both parameters still see exactly one
        // gesture each.
        UiTestBench::drag (strip, { 20, 35 }, { 260, 35 });
        EXPECT_NEAR (rate.getValue(), 1.0f, 1.0e-6f) << "240 px to the right cover the rate range";
        EXPECT_NEAR (depth.getValue(), 0.5f, 1.0e-6f);
        EXPECT_TRUE (rateGestures.oneGesture());
        EXPECT_TRUE (depthGestures.oneGesture());
    }

    // 50 px downward takes the depth from 0.5 to 0.25, so the full depth range spans 200 px of
    // vertical drag.
    UiTestBench::drag (strip, { 140, 10 }, { 140, 60 });
    EXPECT_NEAR (depth.getValue(), 0.25f, 1.0e-6f) << "dragging down lowers the depth";

    // Ending far up and to the left would push the rate below 0 and the depth above 1, and both
    // are held at the ends of their range.
    UiTestBench::drag (strip, { 200, 60 }, { -900, -900 });
    EXPECT_EQ (rate.getValue(), 0.0f);
    EXPECT_EQ (depth.getValue(), 1.0f);
}

TEST (LfoPreviewStrip, WithoutItsParametersItRunsAtOneHertzAndIgnoresDrags)
{
    vorrels::test::BareState bare;
    // Built on a state without the LFO parameters, the strip falls back to 1 Hz, so one tick adds
    // 1/30 of a cycle.
    widgets::LfoPreviewStrip strip (bare.state);
    EXPECT_NEAR (strip.currentRateHz(), 1.0, 1.0e-9);
    strip.timerCallback();
    EXPECT_NEAR (strip.getPhase(), 1.0f / 30.0f, 1.0e-6f);

    const auto image = UiTestBench::paint (strip);
    UiTestBench::drag (strip, { 20, 35 }, { 200, 5 });
    // The pictures before and after the drag are identical, so the drag changed nothing that is
    // drawn.
    EXPECT_EQ (UiTestBench::differingPixels (image, UiTestBench::paint (strip)), 0);
}

TEST (LfoPreviewStrip, WithoutDepthItStandsStillAndPaintsNothing)
{
    UiTestBench bench;
    bench.setValue ("lfo1Depth", 0.0f);
    bench.setValue ("lfo1Rate", 5.0f);
    // The strip is built after the depth is already 0, so it must start with its timer off.
    ShownStrip strip (bench.processor.apvts);
    vorrels::test::RepaintProbe probe (strip);

    EXPECT_FALSE (strip.isAnimating()) << "no depth: no timer";
    EXPECT_EQ (probe.runTicks (30, widgets::LfoPreviewStrip::tickMs), 0);

    // Ticks given by hand (as a timer already due would) advance the running phase, never the picture.
    const auto before = UiTestBench::paint (strip);
    EXPECT_EQ (probe.during ([&]
    {
        for (int tick = 0; tick < 30; ++tick)
            strip.timerCallback();
    }), 0);
    // At 5 Hz each tick adds 5/30 of a cycle, so 30 hand ticks add 5 cycles. That is well past the
    // 1 checked and still below the wrap at 16.
    EXPECT_GT (strip.getPhase(), 1.0f);
    EXPECT_EQ (UiTestBench::differingPixels (before, UiTestBench::paint (strip)), 0);

    // A new shape is drawn once, through the parameter's posted change, and then nothing more.
    EXPECT_EQ (probe.during ([&] { bench.setValue ("lfo1Shape", 2.0f); }), 1);
    EXPECT_EQ (probe.runTicks (10, widgets::LfoPreviewStrip::tickMs), 0);
    // More than 50 pixels differ, so the single repaint drew the new shape even though the phase
    // never moved the picture.
    EXPECT_GT (UiTestBench::differingPixels (before, UiTestBench::paint (strip)), 50);
}

TEST (LfoPreviewStrip, WithDepthItMovesOnEveryTickUntilTheDepthGoes)
{
    UiTestBench bench;
    bench.setValue ("lfo1Depth", 0.0f);
    // The pixel figures follow from 132 px per cycle, since the 264 px plot shows two cycles. That
    // gives 132 / 30 = 4.4 px per tick at 1 Hz, and 0.05 times that, 0.22 px, at the slowest rate.
    bench.setValue ("lfo1Rate", 1.0f); // a thirtieth of a cycle per tick: 4.4 px
    ShownStrip strip (bench.processor.apvts);
    vorrels::test::RepaintProbe probe (strip);

    // The depth arriving starts the animation; every tick of it moves the wave.
    EXPECT_EQ (probe.during ([&] { bench.setValue ("lfo1Depth", 0.6f); }), 1);
    EXPECT_TRUE (strip.isAnimating());
    // Resetting after the start-up repaint makes ticks count only the timer's own ticks in the run
    // that follows.
    strip.ticks = 0;
    const auto repaints = probe.runTicks (10, widgets::LfoPreviewStrip::tickMs);
    EXPECT_GE (repaints, strip.ticks - 1) << "on a busy machine the strip's own timer may tick once less";
    EXPECT_GE (strip.ticks, 8);
    EXPECT_NEAR (strip.getShownPhase(), strip.getPhase(), 0.001f) << "it shows the phase it runs at";

    // A slow wave repaints only when it has moved a visible amount, not on every tick.
    bench.setValue ("lfo1Rate", 0.05f); // the slowest: 0.22 px per tick, under a quarter pixel
    // At 0.22 px per tick, about 15 repaints in 30 ticks means the strip draws again after roughly
    // 0.44 px of motion.
    EXPECT_NEAR (probe.during ([&]
    {
        for (int tick = 0; tick < 30; ++tick)
            strip.timerCallback();
    }), 15, 1) << "every other tick";

    // Back to no depth: one last picture, then the timer stops.
    bench.setValue ("lfo1Depth", 0.0f);
    // The depth change arrives as a posted message, so it must be delivered before the timer state
    // is checked.
    UiTestBench::deliverPendingMessages();
    EXPECT_FALSE (strip.isAnimating());
    EXPECT_EQ (probe.runTicks (10, widgets::LfoPreviewStrip::tickMs), 0);
}
