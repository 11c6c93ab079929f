/*
 * Checks the editor header on a test bench at a fixed 1100 by 64 size. It covers where the
 * children sit and which pixels are painted, octave steps clamped to indices 0 to 4, the octave
 * label's refresh through the message queue, button callbacks, parameter bindings, preset texts,
 * an A/B chip that leaves the parameter state alone, and how many repaints an idle header asks
 * for. Each test builds its own bench and header, so no state carries from one test to the next. A
 * value set through the bench reaches the octave label only once pending messages are delivered.
 */
#include "ui/RepaintProbe.h"
#include "ui/UiTestBench.h"
#include "ui/editor/Header.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/GestureCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using vorrels::test::GestureCounter;
using vorrels::test::UiTestBench;
using vorrels::ui::Header;
namespace theme = vorrels::ui::theme;

namespace
{
// The constructor body runs after both members are built, so the bounds are set on a header that
// already exists.
struct PlacedHeader
{
    PlacedHeader() { header.setBounds (0, 0, 1100, 64); }

    UiTestBench bench;
    // Declared after bench, so the processor's state exists when the header binds to it, and the
    // header is destroyed before that state.
    Header header { bench.processor.apvts };
};

// Parameter values come back as floats, so they are rounded to compare as whole octave indices.
int octaveIndex (UiTestBench& bench)
{
    return juce::roundToInt (bench.value ("octave"));
}
} // namespace

TEST (Header, ChildrenAtTheEditorsWidth)
{
    PlacedHeader p;
    auto& h = p.header;

    // Bounds expected at the 1100 px width set by PlacedHeader; any layout change moves these
    // numbers.
    const struct { juce::Component* child; juce::Rectangle<int> bounds; } cases[] = {
        { &h.presetStrip, { 128, 14, 372, 36 } },  { &h.abChip, { 533, 18, 48, 28 } },
        { &h.octaveLabel, { 670, 18, 56, 28 } },   { &h.octaveDownChip, { 734, 18, 28, 28 } },
        { &h.octaveUpChip, { 770, 18, 28, 28 } },  { h.glideKnob.get(), { 831, 6, 52, 52 } },
        { &h.legatoButton, { 891, 18, 60, 28 } },  { h.masterKnob.get(), { 984, 4, 56, 56 } },
        { &h.settingsButton, { 1056, 18, 28, 28 } },
    };

    for (const auto& c : cases)
    {
        ASSERT_NE (c.child, nullptr);
        EXPECT_EQ (c.child->getBounds(), c.bounds) << c.child->getName() << " " << c.child->getTitle();
        EXPECT_TRUE (c.child->isVisible());
    }

    // The vector is compared as a whole, so it must match the order getDividerXs returns, which is
    // not left to right.
    EXPECT_EQ (h.getDividerXs(), (std::vector<int> { 516, 967, 814 }));

    // Dividers 20 px high from y 22, the bottom hairline, the diamond at x 16 to 24.
    const auto image = UiTestBench::paint (h);
    for (const auto x : h.getDividerXs())
    {
        // Border at rows 22 and 41 with black at 21 and 42 means each divider covers exactly rows
        // 22 to 41, which is 20 px.
        EXPECT_EQ (image.getPixelAt (x, 22), theme::border) << x;
        EXPECT_EQ (image.getPixelAt (x, 41), theme::border) << x;
        EXPECT_EQ (image.getPixelAt (x, 21), juce::Colours::black) << x;
        EXPECT_EQ (image.getPixelAt (x, 42), juce::Colours::black) << x;
    }
    // Row 63 is the last row of the 64 px header, where the hairline lies.
    EXPECT_EQ (image.getPixelAt (300, 63), theme::border);
    EXPECT_EQ (image.getPixelAt (20, 32), theme::textBright);
    // Within the left band the only black ink is the diamond's square, 8 by 8 from (16, 28). Its
    // centre pixel (20, 32) is the bright one checked above.
    EXPECT_EQ (UiTestBench::inkBounds (image, juce::Colours::black, { 0, 20, 30, 24 }), juce::Rectangle<int> (16, 28, 8, 8));
    EXPECT_FALSE (UiTestBench::inkBounds (image, juce::Colours::black, { 34, 0, 78, 60 }).isEmpty()); // wordmark
}

TEST (Header, OctaveStepsAreHeldToTheRange)
{
    // The pairs at the ends hold the clamp: 0 with −1 stays 0, and 4 with +1 stays 4.
    const struct { int start, delta, expected; } cases[] = {
        { 0, -1, 0 }, { 0, 1, 1 }, { 2, -1, 1 }, { 2, 1, 3 }, { 3, 1, 4 }, { 4, 1, 4 }, { 4, -1, 3 },
    };

    for (const auto& c : cases)
    {
        PlacedHeader p;
        p.bench.setValue ("octave", (float) c.start);
        // The refresh posted by setValue is delivered before the click, so nothing is left
        // pending.
        UiTestBench::deliverPendingMessages();

        // The counter is made after the setup, so it counts only the click's gestures.
        GestureCounter counter (p.bench.parameter ("octave"));
        auto& chip = c.delta < 0 ? p.header.octaveDownChip : p.header.octaveUpChip;
        UiTestBench::click (p.header, chip.getBounds().getCentre().toFloat());

        EXPECT_EQ (octaveIndex (p.bench), c.expected) << c.start << " " << c.delta;
        // A clamped click makes no gesture at all. For start 4 and delta +1 the expected index is
        // 4, so begins, ends and changes must all be 0.
        const int gestures = c.expected == c.start ? 0 : 1;
        EXPECT_EQ (counter.begins, gestures) << c.start << " " << c.delta;
        EXPECT_EQ (counter.ends, gestures);
        EXPECT_EQ (counter.changes, gestures);
        EXPECT_EQ (counter.changesOutsideGesture, 0);
    }
}

TEST (Header, OctaveDisplayFollowsThroughAPostedRefresh)
{
    const auto minus = juce::String::fromUTF8 ("\xe2\x88\x92");
    const juce::String texts[] = { "OCT " + minus + "2", "OCT " + minus + "1", "OCT 0", "OCT +1", "OCT +2" };

    PlacedHeader p;
    EXPECT_EQ (p.header.octaveLabel.getText(), "OCT 0");

    // Index 2 gives "OCT 0", and each step up or down moves the shown octave by one.
    for (int index = 0; index < 5; ++index)
    {
        EXPECT_EQ (vorrels::ui::octaveLabelText (index), texts[index]);

        const auto before = p.header.octaveLabel.getText();
        p.bench.setValue ("octave", (float) index); // a preset load or the host
        // setValue only posts the refresh, so the label keeps its old text until messages are
        // delivered.
        EXPECT_EQ (p.header.octaveLabel.getText(), before) << "not at once";
        UiTestBench::deliverPendingMessages();
        EXPECT_EQ (p.header.octaveLabel.getText(), texts[index]);
    }

    EXPECT_EQ (p.header.octaveDownChip.getButtonText(), minus + "1");
    EXPECT_EQ (p.header.octaveDownChip.getTitle(), "Octave down");
    EXPECT_EQ (p.header.octaveUpChip.getTitle(), "Octave up");
    EXPECT_EQ (p.header.octaveDownChip.getTooltip(), "Octave " + minus + "1");
}

// Passes if delivering a refresh posted before the header was destroyed does not crash.
TEST (Header, ARefreshPostedForAGoneHeaderDoesNothing)
{
    UiTestBench bench;
    auto header = std::make_unique<Header> (bench.processor.apvts);
    bench.setValue ("octave", 4.0f); // posts a refresh
    header.reset();
    UiTestBench::deliverPendingMessages();

    bench.setValue ("octave", 0.0f); // no listener left to post
    UiTestBench::deliverPendingMessages();
}

TEST (Header, ButtonsCallTheirCallbacksWhenSet)
{
    PlacedHeader p;
    auto& h = p.header;
    const auto settingsAt = h.settingsButton.getBounds().getCentre().toFloat();
    // Offsets inside the preset strip, which starts at x 128. y 32 is the middle of the 64 px
    // header.
    const juce::Point<float> previousAt { 128.0f + 14.0f, 32.0f }, nextAt { 128.0f + 254.0f, 32.0f },
                             browseAt { 128.0f + 320.0f, 32.0f };

    // Empty callbacks: nothing happens.
    for (const auto point : { settingsAt, previousAt, nextAt, browseAt })
        UiTestBench::click (h, point);

    std::vector<juce::String> calls;
    h.onSettings = [&] { calls.push_back ("settings"); };
    h.onPreviousPreset = [&] { calls.push_back ("previous"); };
    h.onNextPreset = [&] { calls.push_back ("next"); };
    h.onBrowse = [&] { calls.push_back ("browse"); };

    for (const auto point : { settingsAt, previousAt, nextAt, browseAt })
        UiTestBench::click (h, point);

    // The calls come in click order, one for each point.
    EXPECT_EQ (calls, (std::vector<juce::String> { "settings", "previous", "next", "browse" }));
    EXPECT_EQ (h.settingsButton.getTooltip(), "Settings");
}

TEST (Header, ControlsAreBoundToTheirParameters)
{
    PlacedHeader p;
    auto& h = p.header;

    GestureCounter legatoGestures (p.bench.parameter ("legato"));
    UiTestBench::click (h, h.legatoButton.getBounds().getCentre().toFloat());
    EXPECT_EQ (p.bench.value ("legato"), 1.0f);
    EXPECT_TRUE (h.legatoButton.getToggleState());
    EXPECT_EQ (legatoGestures.begins, 1);

    // Knob values follow the parameter at once, with no message delivery, unlike the octave label.
    p.bench.setValue ("glideTime", 0.5f);
    EXPECT_NEAR (h.glideKnob->getValue(), 0.5, 1.0e-3);
    p.bench.setValue ("outputGain", -12.0f);
    EXPECT_NEAR (h.masterKnob->getValue(), -12.0, 1.0e-3);

    EXPECT_EQ (h.glideKnob->getCaption(), "GLIDE");
    EXPECT_EQ (h.masterKnob->getCaption(), "MASTER");
    EXPECT_FALSE (h.glideKnob->showsValue());
    EXPECT_EQ (h.glideKnob->getTooltip(), juce::String::fromUTF8 ("portamento time \xc2\xb7 0 = off"));
    EXPECT_EQ (h.masterKnob->getSizeType(), 1);
    EXPECT_EQ (h.legatoButton.getButtonText(), "LEGATO");
}

TEST (Header, PresetTextsGoToTheStrip)
{
    PlacedHeader p;
    p.header.setPresetInfo (5, 64);
    p.header.setPresetName ("murk line *");
    EXPECT_EQ (p.header.presetStrip.getNumberText(), "PRESET 05 / 64");
    EXPECT_EQ (p.header.presetStrip.getPresetName(), "murk line *");
}

TEST (Header, ABChipOnlyChangesItsOwnDisplay)
{
    PlacedHeader p;
    auto& chip = p.header.abChip;
    // The serialised state is kept so that the check at the end can prove the chip changed no
    // parameter.
    const auto stateBefore = p.bench.processor.apvts.copyState().toXmlString();
    const auto litA = UiTestBench::paint (chip);

    // The chip spans x 533 to 581. A click 36 px in lands on its B half, and a click 10 px in
    // lands on its A half.
    UiTestBench::click (p.header, { 533.0f + 36.0f, 32.0f });
    EXPECT_FALSE (chip.isShowingA());
    EXPECT_GT (UiTestBench::differingPixels (UiTestBench::paint (chip), litA), 20);
    UiTestBench::click (p.header, { 533.0f + 10.0f, 32.0f });
    EXPECT_TRUE (chip.isShowingA());

    // Left shows A and right shows B, and each is handled even when nothing changes. Return and
    // space flip the side. 'a' and up are not handled and leave B shown.
    const struct { int key; bool handled, showingA; } keys[] = {
        { juce::KeyPress::leftKey, true, true },    // already A: consumed
        { juce::KeyPress::rightKey, true, false },
        { juce::KeyPress::rightKey, true, false },
        { juce::KeyPress::returnKey, true, true },
        { juce::KeyPress::spaceKey, true, false },
        { 'a', false, false },
        { juce::KeyPress::upKey, false, false },
    };

    for (const auto& k : keys)
    {
        EXPECT_EQ (UiTestBench::pressKey (chip, juce::KeyPress (k.key)), k.handled) << k.key;
        EXPECT_EQ (chip.isShowingA(), k.showingA) << k.key;
    }

    EXPECT_EQ (p.bench.processor.apvts.copyState().toXmlString(), stateBefore);
    EXPECT_EQ (chip.getTitle(), "A/B compare");
}

TEST (Header, AnIdleHeaderAsksForNoRepaint)
{
    UiTestBench bench;
    Header header (bench.processor.apvts);
    header.setBounds (0, 0, 1100, 64);
    header.setPresetInfo (5, 64);
    header.setPresetName ("murk line");

    // With no changes made, the idle header must request no repaint at all.
    vorrels::test::RepaintProbe probe (header);
    EXPECT_EQ (probe.run (200), 0);

    // The editor's timer hands the same texts again: nothing to repaint.
    EXPECT_EQ (probe.during ([&]
    {
        header.setPresetInfo (5, 64);
        header.setPresetName ("murk line");
        bench.setValue ("octave", 2.0f); // unchanged value
    }), 0);

    // A change from elsewhere: the posted refresh repaints.
    EXPECT_GT (probe.during ([&] { bench.setValue ("octave", 3.0f); }), 0);
    // Index 3 gives "OCT +1", and the repaint counted above comes from this refresh.
    EXPECT_EQ (header.octaveLabel.getText(), "OCT +1");
}
