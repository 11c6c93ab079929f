#include "ui/widgets/VoiceScope.h"
#include "support/Render.h"
#include "ui/RepaintProbe.h"
#include "ui/UiTestBench.h"
#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

using vorrels::test::UiTestBench;
using vorrels::ui::widgets::VoiceScope;

namespace
{
// Offscreen nothing is "showing"; the tests say when the scope is on screen.
struct TestScope : VoiceScope
{
    using VoiceScope::VoiceScope;
    bool onScreen = true;
    bool isOnScreen() const override { return onScreen; }
};

struct ScopeRig
{
    testsupport::Synth synth;
    TestScope scope { synth.processor };

    explicit ScopeRig (double sampleRate = 48000.0) : synth (sampleRate, 512)
    {
        scope.stopTimer(); // the tests tick by hand
    }

    testsupport::Synth::Output play (int samples, std::vector<testsupport::Synth::Event> events = {})
    {
        return synth.render (samples, events);
    }

    // One 33 ms tick's worth of output at 48 kHz, then one tick of the scope.
    bool tick()
    {
        synth.render (1584);
        return scope.advance();
    }
};

constexpr int plotTop = 8, plotHeight = 256 - 16;

// Rows holding trace pixels: the accent stroke is far brighter than the bars under it, and only it
// is strongly green without blue.
juce::Range<int> traceRows (const juce::Image& image)
{
    int top = image.getHeight(), bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getGreen() > 100 && image.getPixelAt (x, y).getBlue() < 60)
            {
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
    return { top, bottom + 1 };
}

// Pixels of the LIVE badge's outline: strongly red, hardly green.
int hotPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getRed() > 100 && image.getPixelAt (x, y).getGreen() < 80)
                ++count;
    return count;
}

juce::Rectangle<int> badgeArea (const VoiceScope& scope)
{
    return { scope.selectorBounds().getX() - 46, 12, 38, 20 };
}
} // namespace

TEST (VoiceScope, PreviewOfEachSourceStaysWithinTheTraceBand)
{
    ScopeRig rig;
    rig.synth.set ("osc1Wave", 0.0f);            // saw
    rig.synth.set ("osc2Wave", 2.0f);            // pulse
    rig.synth.set ("osc2Level", 6.0f);
    rig.synth.set ("osc1Level", 6.0f);           // louder than full scale: the trace is clipped to its band
    rig.synth.set ("osc2DcwDepth", 0.7f);

    for (int i = 0; i < 3; ++i)
        rig.tick();
    ASSERT_TRUE (rig.scope.isShowingPreview());

    const float bandTop = plotTop + 0.05f * plotHeight, bandBottom = plotTop + 0.95f * plotHeight;

    for (int mode = 0; mode < 3; ++mode)
    {
        // Selector segments are 48 px wide from the selector's left edge.
        const auto sel = rig.scope.selectorBounds();
        UiTestBench::click (rig.scope, { (float) sel.getX() + 24.0f + 48.0f * (float) mode, 20.0f });
        ASSERT_EQ (rig.scope.getViewMode(), mode);

        const auto rows = traceRows (UiTestBench::paint (rig.scope));
        SCOPED_TRACE (mode);
        EXPECT_GE ((float) rows.getStart(), bandTop - 2.0f);
        EXPECT_LE ((float) rows.getEnd(), bandBottom + 2.0f);
        EXPECT_GT (rows.getLength(), plotHeight / 2) << "a full-level waveform spans most of the band";
    }
}

TEST (VoiceScope, FlatUntilTheThirdSilentTickThenThePreview)
{
    ScopeRig rig;
    const auto blank = UiTestBench::paint (rig.scope);

    rig.tick();
    rig.tick();
    EXPECT_EQ (UiTestBench::differingPixels (blank, UiTestBench::paint (rig.scope)), 0);

    EXPECT_TRUE (rig.tick());
    EXPECT_TRUE (rig.scope.isShowingPreview());
    EXPECT_GT (UiTestBench::differingPixels (blank, UiTestBench::paint (rig.scope)), 500);
    // The preview starts at its rising zero crossing.
    const auto* s = rig.scope.getTraceSamples();
    const int t = rig.scope.getTriggerOffset();
    EXPECT_GT (t, 0);
    EXPECT_GE (s[t], 0.0f);
    EXPECT_LT (s[t - 1], 0.0f);
}

TEST (VoiceScope, LiveTraceWhileANoteSoundsAndThePreviewAfterThreeSilentTicks)
{
    ScopeRig rig;
    for (int i = 0; i < 3; ++i)
        rig.tick();

    rig.play (512, { { 0, juce::MidiMessage::noteOn (1, 57, 0.9f) } });
    ASSERT_TRUE (rig.scope.advance()); // only 512 new samples: the rest of the trace is silence
    EXPECT_FALSE (rig.scope.isShowingPreview());
    for (int i = 512; i < VoiceScope::fftSize; ++i)
        ASSERT_EQ (rig.scope.getTraceSamples()[i], 0.0f) << i;
    ASSERT_TRUE (rig.tick());
    EXPECT_GT (hotPixels (UiTestBench::paint (rig.scope), badgeArea (rig.scope)), 20) << "LIVE badge";

    // Release, and let the amp envelope (0.2 s) run out.
    rig.play (512, { { 0, juce::MidiMessage::noteOff (1, 57) } });
    rig.play (48000);
    rig.tick();
    rig.tick();
    EXPECT_FALSE (rig.scope.isShowingPreview()) << "two silent ticks keep the last trace";
    rig.tick();
    EXPECT_TRUE (rig.scope.isShowingPreview());
    EXPECT_EQ (hotPixels (UiTestBench::paint (rig.scope), badgeArea (rig.scope)), 0);
}

TEST (VoiceScope, TraceIsTheNewestOutputAtAnySampleRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        ScopeRig rig (rate);
        rig.play (512, { { 0, juce::MidiMessage::noteOn (1, 45, 1.0f) } });
        const auto out = rig.play ((int) rate + 123); // far more than one tick's worth: the ring has wrapped

        ASSERT_TRUE (rig.scope.advance());
        ASSERT_FALSE (rig.scope.isShowingPreview());

        const auto* trace = rig.scope.getTraceSamples();
        const size_t end = out.left.size();
        for (size_t i = 0; i < (size_t) VoiceScope::fftSize; ++i)
        {
            const size_t k = end - (size_t) VoiceScope::fftSize + i;
            ASSERT_FLOAT_EQ (trace[i], (out.left[k] + out.right[k]) * 0.5f) << i;
        }

        // The same holds at every tick while playing: each shows the newest 1024 of the tick's samples.
        for (int tick = 0; tick < 3; ++tick)
        {
            const auto next = rig.play ((int) (rate * 0.033));
            rig.scope.advance();
            EXPECT_FLOAT_EQ (rig.scope.getTraceSamples()[VoiceScope::fftSize - 1],
                             (next.left.back() + next.right.back()) * 0.5f);
            EXPECT_FLOAT_EQ (rig.scope.getTraceSamples()[0],
                             (next.left[next.left.size() - 1024] + next.right[next.right.size() - 1024]) * 0.5f);
        }
    }
}

TEST (VoiceScope, HiddenScopeOnlyDrainsTheRing)
{
    ScopeRig rig;
    for (int i = 0; i < 3; ++i)
        rig.tick();
    const auto before = UiTestBench::paint (rig.scope);

    rig.scope.onScreen = false;
    rig.synth.set ("osc1Wave", 3.0f);
    rig.play (512, { { 0, juce::MidiMessage::noteOn (1, 60, 1.0f) } });
    EXPECT_FALSE (rig.tick()) << "no repaint while hidden";
    EXPECT_EQ (rig.synth.processor.readScopeSamples (std::vector<float> (1024).data()), 0) << "ring drained";

    rig.play (512, { { 0, juce::MidiMessage::noteOff (1, 60) } });
    rig.play (48000);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE (rig.tick());
    EXPECT_EQ (UiTestBench::differingPixels (before, UiTestBench::paint (rig.scope)), 0) << "hidden: no preview work";

    rig.scope.onScreen = true;
    EXPECT_TRUE (rig.tick());
    EXPECT_TRUE (rig.scope.isShowingPreview());
    EXPECT_GT (UiTestBench::differingPixels (before, UiTestBench::paint (rig.scope)), 100) << "the new wave's preview";
}

TEST (VoiceScope, IdlePreviewRepaintsOnlyWhenWhatItDrawsChanges)
{
    ScopeRig rig;
    for (int i = 0; i < 3; ++i)
        rig.tick();

    // The bars settle on the preview's spectrum within a few ticks, then nothing changes.
    int busyTicks = 0;
    while (rig.tick() && busyTicks < 60)
        ++busyTicks;
    EXPECT_LT (busyTicks, 30);

    const auto settled = UiTestBench::paint (rig.scope);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE (rig.tick());
    EXPECT_EQ (UiTestBench::differingPixels (settled, UiTestBench::paint (rig.scope)), 0);

    // A change of what the preview shows is drawn on the next tick.
    rig.synth.set ("osc1DcwDepth", 0.8f);
    EXPECT_TRUE (rig.tick());
    EXPECT_GT (UiTestBench::differingPixels (settled, UiTestBench::paint (rig.scope)), 100);
}

TEST (VoiceScope, SelectorClickRedrawsThePreviewAtOnceOnlyWhenNoNoteIsHeld)
{
    ScopeRig rig;
    rig.synth.set ("osc2Level", 0.0f);
    rig.synth.set ("osc2Wave", 6.0f);
    rig.synth.set ("osc2DcwDepth", 1.0f);
    for (int i = 0; i < 3; ++i)
        rig.tick();
    const auto mix = UiTestBench::paint (rig.scope);

    const auto sel = rig.scope.selectorBounds();
    UiTestBench::click (rig.scope, { (float) sel.getX() + 60.0f, 20.0f });
    EXPECT_EQ (rig.scope.getViewMode(), 1);
    EXPECT_GT (UiTestBench::differingPixels (mix, UiTestBench::paint (rig.scope)), 200);

    // Outside the selector nothing happens.
    UiTestBench::click (rig.scope, { (float) sel.getX() - 2.0f, 20.0f });
    UiTestBench::click (rig.scope, { (float) sel.getX() + 10.0f, 33.0f });
    EXPECT_EQ (rig.scope.getViewMode(), 1);

    // With a note held only the selection changes: the live trace stays.
    rig.play (512, { { 0, juce::MidiMessage::noteOn (1, 60, 1.0f) } });
    rig.tick();
    std::vector<float> live (rig.scope.getTraceSamples(), rig.scope.getTraceSamples() + VoiceScope::fftSize);
    UiTestBench::click (rig.scope, { (float) sel.getX() + 5.0f, 20.0f });
    EXPECT_EQ (rig.scope.getViewMode(), 0);
    EXPECT_FALSE (rig.scope.isShowingPreview());
    EXPECT_EQ (std::vector<float> (rig.scope.getTraceSamples(), rig.scope.getTraceSamples() + VoiceScope::fftSize), live);
}

TEST (VoiceScope, MutedOscillatorContributesNothingToThePreview)
{
    ScopeRig rig;
    rig.synth.set ("osc1Level", -60.0f);
    rig.synth.set ("osc2Level", -60.0f);
    for (int i = 0; i < 3; ++i)
        rig.tick();

    const auto* s = rig.scope.getTraceSamples();
    for (int i = 0; i < VoiceScope::fftSize; ++i)
        ASSERT_EQ (s[i], 0.0f);
    EXPECT_EQ (rig.scope.getTriggerOffset(), 0) << "no trough: drawn from sample 0";
}

TEST (VoiceScope, TinyScopeDrawsOnlyItsFrame)
{
    ScopeRig rig;
    rig.scope.setSize (16, 40);
    for (int i = 0; i < 3; ++i)
        rig.tick();
    const auto image = UiTestBench::paint (rig.scope);
    // Inside the 1 px outline only the well colour remains.
    for (int y = 2; y < 38; ++y)
        for (int x = 2; x < 14; ++x)
            ASSERT_LE (UiTestBench::colourDistance (image.getPixelAt (x, y), vorrels::ui::theme::well), 2);
}

TEST (VoiceScope, SilentScopeOnItsOwnTimerStopsAskingForRepaints)
{
    testsupport::Synth synth { 48000.0, 512 };
    TestScope scope { synth.processor }; // timer running, as in the window
    vorrels::test::RepaintProbe probe (scope);

    EXPECT_GT (probe.runUntilRepaint(), 0) << "the preview appears";
    // Counted in ticks, not time: a stalled machine gives no ticks in a set time and would seem settled.
    int busyRuns = 0; // its bars settle within a few ticks, however slowly the timer runs here
    while (probe.runTicks (3, VoiceScope::restingTickMs) > 0 && ++busyRuns < 20) {}
    EXPECT_LT (busyRuns, 20);
    EXPECT_EQ (probe.runTicks (4, VoiceScope::restingTickMs), 0) << "then a silent scope with steady settings repaints nothing";

    synth.set ("osc1Wave", 4.0f);
    EXPECT_GT (probe.runUntilRepaint(), 0) << "a new setting redraws the preview";
}

TEST (VoiceScope, LiveDisplayGainSettlesOnTheSteadyPeak)
{
    // A quiet note is shown four times larger (the limit); a loud one at its own size.
    for (float outputDb : { -24.0f, 6.0f })
    {
        SCOPED_TRACE (outputDb);
        ScopeRig rig;
        rig.synth.set ("outputGain", outputDb);
        rig.synth.set ("osc1Wave", 8.0f); // "pwm": a steady full-height square
        rig.play (512, { { 0, juce::MidiMessage::noteOn (1, 57, 1.0f) } });
        rig.play (24000);

        for (int i = 0; i < 60; ++i)
            rig.tick();

        float peak = 0.0f;
        for (int i = 0; i < VoiceScope::fftSize; ++i)
            peak = std::max (peak, std::abs (rig.scope.getTraceSamples()[i]));

        const float expected = juce::jlimit (1.0f, 4.0f, 0.85f / peak);
        EXPECT_NEAR (rig.scope.getTraceGain(), expected, 0.02f * expected) << "peak " << peak;
        EXPECT_EQ (expected, outputDb < 0.0f ? 4.0f : 1.0f) << "peak " << peak;
    }
}

// A bass note's fundamental has a bar of its own: the axis starts at the first bin at or above 20 Hz.
TEST (VoiceScope, SpectrumShowsABassNotesFundamental)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        ScopeRig rig (rate);
        rig.play (512, { { 0, juce::MidiMessage::noteOn (1, 36, 1.0f) } }); // C2, 65.4 Hz
        for (int i = 0; i < 12; ++i)
        {
            rig.play ((int) (rate * 0.033));
            rig.scope.advance();
        }

        rig.scope.setBounds (0, 0, 580, 256);
        const int pw = 580 - 16, count = std::min (pw / 4, 96);
        EXPECT_LE (rig.scope.spectrumBinOfBar (0, count), (int) std::ceil (20.0 * VoiceScope::fftSize / rate));
        EXPECT_EQ (rig.scope.spectrumBinOfBar (count, count), VoiceScope::numBins - 1);

        const int fundamentalBin = juce::roundToInt (65.406 * VoiceScope::fftSize / rate);
        const auto image = UiTestBench::paint (rig.scope);
        int bars = 0;
        for (int i = 0; i < count; ++i)
        {
            if (rig.scope.spectrumBinOfBar (i, count) != fundamentalBin)
                continue;

            ++bars;
            const int x = 8 + (int) (((float) i + 0.4f) * (float) pw / (float) count);
            int height = 0;
            for (int y = plotTop + plotHeight - 1; y >= plotTop && image.getPixelAt (x, y).getGreen() > 30; --y)
                ++height;
            EXPECT_GT (height, plotHeight * 2 / 5) << "bar " << i;
        }
        EXPECT_GT (bars, 0) << "no bar shows bin " << fundamentalBin;
    }
}

TEST (VoiceScope, AtRestItTicksSlowlyAndPaintsNothingWhileANoteSoundsItMovesEveryTick)
{
    testsupport::Synth synth { 48000.0, 512 };
    TestScope scope { synth.processor }; // timer running, as in the window
    vorrels::test::RepaintProbe probe (scope);
    const auto tick = [&]
    {
        synth.render (1584); // one 33 ms tick's worth of output
        scope.timerCallback();
    };

    for (int i = 0; i < 60 && ! scope.isResting(); ++i)
        tick();
    ASSERT_TRUE (scope.isResting()) << "the preview settles";
    EXPECT_EQ (scope.getTimerInterval(), VoiceScope::restingTickMs);
    EXPECT_EQ (probe.during ([&]
    {
        for (int i = 0; i < 20; ++i)
            tick();
    }), 0) << "a silent scope paints nothing";

    synth.render (512, { { 0, juce::MidiMessage::noteOn (1, 48, 1.0f) } });
    EXPECT_GE (probe.during ([&]
    {
        for (int i = 0; i < 10; ++i)
            tick();
    }), 10) << "a sounding note is drawn on every tick";
    EXPECT_FALSE (scope.isResting());
    EXPECT_EQ (scope.getTimerInterval(), VoiceScope::tickMs);

    // Released and silent again: back to resting, and nothing painted.
    synth.render (512, { { 0, juce::MidiMessage::noteOff (1, 48) } });
    synth.render (48000 * 4);
    for (int i = 0; i < 60 && ! scope.isResting(); ++i)
        tick();
    EXPECT_TRUE (scope.isResting());
    EXPECT_EQ (probe.during ([&]
    {
        for (int i = 0; i < 10; ++i)
            tick();
    }), 0);
}
