/*
 * Checks the mouse wheel on the synth page's controls, each bound to a parameter of a real
 * processor held by a UiTestBench. Each Control pairs a display name and parameter id with a
 * factory that builds the widget against a given bench. The first test sends whole notches, with
 * or without shift or ctrl, and compares the change of the normalised value with multiples of the
 * knob's notch share, also counting gestures. The other tests check the detune bar's chip text
 * after three notches and one-item steps on discrete parameters.
 */
#include "ui/UiTestBench.h"
#include "ui/widgets/DetuneBar.h"
#include "ui/widgets/GestureCounter.h"
#include "ui/widgets/KnobTestSupport.h"
#include "ui/widgets/ValueChip.h"

#include <gtest/gtest.h>

using vorrels::test::GestureCounter;
using vorrels::test::UiTestBench;
using namespace vorrels::ui::widgets;

namespace
{
// The knob's own wheel rate is the reference: 0.15 of the range per unit of delta, and a notch of a
// real wheel is 50/256 of a unit, so about 2.9 % of the range per notch.
constexpr double notchShare = 0.15 * 50.0 / 256.0;

// In the cases below either modifier scales a notch to a fifth of its usual step.
const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);

// One wheel-driven control of the synth page, bound to a parameter of a real processor.
struct Control
{
    const char* name;
    const char* parameterId;
    // Builds the widget against the given bench, so it binds to that bench's processor; the caller
    // owns the result.
    std::function<std::unique_ptr<juce::Component> (UiTestBench&)> make;
};

const Control knob { "knob", "osc1DcwDepth", [] (UiTestBench& bench) -> std::unique_ptr<juce::Component>
{
    struct Bound : juce::Component
    {
        // The attachment is built from knob, a member declared above it, so knob is already
        // constructed here; members are destroyed in reverse order, so the attachment also goes
        // before the knob it refers to.
        explicit Bound (UiTestBench& b) : attachment (b.processor.apvts, "osc1DcwDepth", knob)
        {
            setSize (knob.getWidth(), knob.getHeight());
            addAndMakeVisible (knob);
        }
        KnobWidget knob { 2, false, false };
        KnobAttachment attachment;
    };
    return std::make_unique<Bound> (bench);
} };

const Control chip { "value chip", "filterReso", [] (UiTestBench& bench) -> std::unique_ptr<juce::Component>
{ return std::make_unique<ValueChip> (bench.processor.apvts, "filterReso", "RES"); } };

// The expected change is measured on the normalised value, so a skewed cutoff range still expects
// a plain multiple of notchShare.
const Control skewedChip { "value chip on a skewed range", "filterCutoff", [] (UiTestBench& bench) -> std::unique_ptr<juce::Component>
{ return std::make_unique<ValueChip> (bench.processor.apvts, "filterCutoff", "CUT"); } };

const Control detuneBar { "detune bar", "osc2Detune", [] (UiTestBench& bench) -> std::unique_ptr<juce::Component>
{ return std::make_unique<DetuneBar> (bench.processor.apvts); } };
} // namespace

TEST (WheelStep, OneNotchMovesTheKnobsShareOfTheRangeOnEveryControl)
{
    struct Case
    {
        const Control& control;
        int notches;                 // positive: up
        juce::ModifierKeys mods;
        double expectedNormalised;   // change of the parameter's normalised value
    };

    // With notchShare about 0.0293, three notches give about 0.088 and a modified notch about
    // 0.0059.
    const Case cases[] = {
        { knob, 1, {}, notchShare },
        { knob, -3, {}, -3.0 * notchShare },
        { knob, 2, shift, 0.2 * notchShare },
        { knob, -2, ctrl, -0.2 * notchShare },
        { chip, 1, {}, notchShare },
        { chip, -3, {}, -3.0 * notchShare },
        { chip, 2, shift, 0.2 * notchShare },
        { chip, 2, ctrl, 0.2 * notchShare },
        { skewedChip, 3, {}, 3.0 * notchShare },
        { detuneBar, 1, {}, notchShare },
        { detuneBar, 3, {}, 3.0 * notchShare },
        { detuneBar, -3, {}, -3.0 * notchShare },
        { detuneBar, 2, ctrl, 0.2 * notchShare },
    };

    for (const auto& c : cases)
    {
        UiTestBench bench;
        auto& parameter = bench.parameter (c.control.parameterId);
        // Starting at the normalised middle leaves room for three notches either way (0.5 ± 0.088)
        // without reaching a limit; on a skewed range this plain value is not the arithmetic
        // middle.
        bench.setValue (c.control.parameterId, parameter.convertFrom0to1 (0.5f));
        auto component = c.control.make (bench);
        const auto before = (double) parameter.getValue();
        // Constructed after the setup, so the value set above is not among the counted changes.
        GestureCounter gestures (parameter);

        const auto centre = component->getLocalBounds().getCentre().toFloat();
        // One wheel event per notch at the component's centre; a negative count sends the negated
        // notch delta.
        for (int i = 0; i < std::abs (c.notches); ++i)
            UiTestBench::wheel (*component, centre, c.notches > 0 ? UiTestBench::wheelNotch : -UiTestBench::wheelNotch, c.mods);

        const auto what = juce::String (c.control.name) + ", " + juce::String (c.notches) + " notches"
                          + (c.mods.isShiftDown() ? " with shift" : c.mods.isCtrlDown() ? " with ctrl" : "");
        EXPECT_NEAR ((double) parameter.getValue() - before, c.expectedNormalised, 1.0e-4) << what;
        EXPECT_EQ (gestures.begins, std::abs (c.notches)) << what << ": one gesture per notch";
        EXPECT_EQ (gestures.open, 0) << what;
        EXPECT_EQ (gestures.changesOutsideGesture, 0) << what;
    }
}

TEST (WheelStep, ThreeNotchesOnTheDetuneBarChangeItsChipByWholeCents)
{
    UiTestBench bench;
    DetuneBar bar (bench.processor.apvts);
    // Zero cents; the expected 17.6 is 3 × 0.0293 × 200 added to it.
    bench.setValue ("osc2Detune", 0.0f);

    for (int i = 0; i < 3; ++i)
        UiTestBench::wheel (bar, { 100, 16 }, UiTestBench::wheelNotch);

    // 3 x 2.9 % of 200 cents.
    EXPECT_NEAR (bench.value ("osc2Detune"), 17.6f, 0.05f);
    // The chip's text is read only after queued messages are delivered; it shows 17.6 rounded to
    // whole cents.
    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (bar.getValueChip().valueText(), juce::String::fromUTF8 ("+18 \xc2\xa2"));
}

TEST (WheelStep, ListsAndSwitchesMoveOneItemPerNotch)
{
    struct Case
    {
        const char* parameterId;
        float from;     // in the parameter's own units
        float notchDelta;
        float expected;
    };

    // A notch up from 1 leaves 1, so stepping stops at the last item rather than wrapping to the
    // first.
    const Case cases[] = {
        { "lfo1Sync", 0.0f, UiTestBench::wheelNotch, 1.0f },
        { "lfo1Sync", 1.0f, UiTestBench::wheelNotch, 1.0f }, // the last item stays
        { "lfo1Sync", 1.0f, -UiTestBench::wheelNotch, 0.0f },
        { "legato", 0.0f, UiTestBench::wheelNotch, 1.0f },
        { "legato", 1.0f, UiTestBench::wheelNotch, 1.0f },
        { "legato", 1.0f, -UiTestBench::wheelNotch, 0.0f },
    };

    for (const auto& c : cases)
    {
        UiTestBench bench;
        bench.setValue (c.parameterId, c.from);
        ValueChip valueChip (bench.processor.apvts, c.parameterId, {});
        UiTestBench::wheel (valueChip, { 40, 11 }, c.notchDelta);
        EXPECT_FLOAT_EQ (bench.value (c.parameterId), c.expected) << c.parameterId << " from " << c.from;
    }
}
