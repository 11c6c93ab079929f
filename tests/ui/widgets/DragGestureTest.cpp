/*
 * Checks that destroying a control while its mouse button is still down ends every change gesture
 * it opened, so the host sees matched begin and end calls. The first test runs a table of five
 * controls, each with the parameter ids its drag moves, a factory and a drag path. The second does
 * the same for a KnobWidget on both its value drag and its modulation-ring drag. A GestureCounter
 * per parameter, made before the control, records begins, ends and how many are open.
 */
#include "ui/UiTestBench.h"
#include "ui/widgets/DetuneBar.h"
#include "ui/widgets/DriveThumbnail.h"
#include "ui/widgets/FilterResponseStrip.h"
#include "ui/widgets/GestureCounter.h"
#include "ui/widgets/KnobTestSupport.h"
#include "ui/widgets/LfoPreviewStrip.h"
#include "ui/widgets/ValueChip.h"

#include <gtest/gtest.h>

#include <memory>

using vorrels::test::GestureCounter;
using vorrels::test::UiTestBench;
using namespace vorrels::ui::widgets;

// A control can go while the user still holds the mouse (the window closed, the page rebuilt): the
// host must never be left with a change gesture that is open for good.
TEST (DragGesture, EveryControlDestroyedMidDragClosesItsGestures)
{
    // parameterIds lists every parameter the drag is expected to move. from and to are in the
    // control's local coordinates.
    struct Case
    {
        const char* name;
        std::vector<const char*> parameterIds;
        std::function<std::unique_ptr<juce::Component> (UiTestBench&)> make;
        juce::Point<float> from, to;
    };

    // The filter-strip case leaves its path empty because the cutoff handle's position is only
    // known once the strip exists.
    const Case cases[] = {
        { "value chip", { "filterReso" },
          [] (UiTestBench& b) { return std::make_unique<ValueChip> (b.processor.apvts, "filterReso", juce::String()); },
          { 40, 11 }, { 40, 0 } },
        { "detune bar", { "osc2Detune" }, [] (UiTestBench& b) { return std::make_unique<DetuneBar> (b.processor.apvts); },
          { 100, 16 }, { 140, 16 } },
        { "drive thumbnail", { "drive" }, [] (UiTestBench& b) { return std::make_unique<DriveThumbnail> (b.processor.apvts); },
          { 80, 18 }, { 80, 0 } },
        { "LFO preview", { "lfo1Rate", "lfo1Depth" },
          [] (UiTestBench& b) { return std::make_unique<LfoPreviewStrip> (b.processor.apvts); }, { 100, 35 }, { 130, 20 } },
        { "filter strip, cutoff handle", { "filterCutoff", "filterReso" },
          [] (UiTestBench& b) { return std::make_unique<FilterResponseStrip> (b.processor.apvts); }, {}, {} },
    };

    for (const auto& c : cases)
    {
        UiTestBench bench;
        std::vector<std::unique_ptr<GestureCounter>> counters;
        // The counters listen before the control is built, so any gesture the control opens is
        // seen.
        for (auto* id : c.parameterIds)
            counters.push_back (std::make_unique<GestureCounter> (bench.parameter (id)));

        auto control = c.make (bench);
        auto from = c.from, to = c.to;
        if (auto* strip = dynamic_cast<FilterResponseStrip*> (control.get()))
            to = (from = strip->cutoffHandlePosition()).translated (30.0f, -10.0f);

        // A gesture is expected to be open afterwards, so the press is not released here.
        UiTestBench::pressAndDrag (*control, from, to);
        for (auto& counter : counters)
            EXPECT_EQ (counter->open, 1) << c.name << ", " << counter->parameter.getName (32) << ": open mid-drag";

        // Destroying the control with the button held must bring each parameter to exactly one
        // begin and one end.
        control.reset();
        for (auto& counter : counters)
        {
            EXPECT_EQ (counter->begins, 1) << c.name << ", " << counter->parameter.getName (32);
            EXPECT_EQ (counter->ends, 1) << c.name << ", " << counter->parameter.getName (32);
        }
    }
}

TEST (DragGesture, AKnobDestroyedMidDragClosesItsValueOrRingGesture)
{
    for (const bool ring : { false, true })
    {
        UiTestBench bench;
        GestureCounter gestures (bench.parameter ("osc1DcwDepth"));
        int ringBegins = 0, ringEnds = 0;
        float amount = 0.2f;

        auto knob = std::make_unique<KnobWidget> (2, false, true);
        auto attachment = std::make_unique<KnobAttachment> (bench.processor.apvts, "osc1DcwDepth", *knob);
        // The callbacks read the ring amount, mark the ring drag's start, store a new amount, and
        // mark its end.
        knob->setModulationAmountCallbacks ([&] { return amount; }, [&] { ++ringBegins; },
                                            [&] (float a) { amount = a; }, [&] { ++ringEnds; });

        // The ring lies 31 px from the dial's centre (32, 32); the value drag starts at the centre.
        const juce::Point<float> from = ring ? juce::Point<float> (32, 1) : juce::Point<float> (32, 32);
        UiTestBench::pressAndDrag (*knob, from, from.translated (0, -20));
        ASSERT_EQ (knob->isRingDragging(), ring);

        // As every owner does: the attachment first, then the knob.
        attachment.reset();
        knob.reset();

        const auto what = ring ? "ring drag" : "value drag";
        // A ring drag uses only the ring callbacks and opens no parameter gesture. A value drag
        // does the reverse. Either way, whatever was begun must be ended.
        EXPECT_EQ (ringBegins, ring ? 1 : 0) << what;
        EXPECT_EQ (ringEnds, ringBegins) << what;
        EXPECT_EQ (gestures.begins, ring ? 0 : 1) << what;
        EXPECT_EQ (gestures.ends, gestures.begins) << what;
    }
}
