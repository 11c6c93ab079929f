/*
 * Tests FilterResponseStrip, a plot of the filter's magnitude response with draggable handles. One
 * handle sets cutoff and resonance, and four set the filter envelope's stages. The tests check the
 * axis mappings, the drawn curve against responseMagnitude, which handle a press picks, one
 * gesture per drag, refresh and repaint behaviour, and the frequency labels at several display
 * scales. GestureLog counts gesture begins and ends per parameter index. StripRig owns a bench and
 * a 580 × 100 strip with the envelope amount at zero. curveRowAt finds the accent curve's weighted
 * row in one column. refresh() rereads the parameters and reports whether anything changed, so
 * tests call it after setValue before painting or reading handle positions.
 */
#include "ui/widgets/FilterResponseStrip.h"
#include "presets/FactoryPresets.h"
#include "ui/RepaintProbe.h"
#include "ui/UiTestBench.h"
#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using vorrels::test::UiTestBench;
using vorrels::ui::widgets::FilterResponseStrip;

namespace
{
// Counts the change gestures each parameter opens and closes.
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    // Keyed by parameter index. operator[] inserts zero on first use, so an index that saw no
    // gesture reads 0.
    std::map<int, int> begun, ended;
    void parameterValueChanged (int, float) override {}
    // Picks the begun or ended map by the starting flag and increments that index's count.
    void parameterGestureChanged (int index, bool starting) override { ++(starting ? begun : ended)[index]; }
};

struct StripRig
{
    UiTestBench bench;
    // Declared after bench, so bench's processor state exists when the strip is built from it.
    FilterResponseStrip strip { bench.processor.apvts };

    StripRig()
    {
        // The plot is inset 8 px on each side, leaving 564 × 72.
        strip.setBounds (0, 0, 580, 100); // plot (8, 8, 564, 72)
        // Envelope amount zero keeps the second, modulated curve off the plot.
        bench.setValue ("filterEnvAmount", 0.0f);
        strip.refresh();
    }

    // Sets a parameter and refreshes at once, so the next paint or handle query sees the value.
    void set (const char* id, float v)
    {
        bench.setValue (id, v);
        strip.refresh();
    }
};

// Vertical centre of the accent curve in one column, leaving out rows near `skip` (the round handle).
float curveRowAt (const juce::Image& image, int x, float skipY)
{
    double sum = 0.0, weight = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        // Rows within 9 px of skipY are left out. Passing -100 leaves out none.
        if (std::abs ((float) y - skipY) <= 9.0f)
            continue;
        const auto c = image.getPixelAt (x, y);
        // Pixels with blue above 60 or green below 40 are not counted.
        if (c.getBlue() > 60 || c.getGreen() < 40)
            continue; // not the accent stroke
        // Weighting by green above 9 makes faint antialiased edge pixels count less than the
        // stroke's core.
        const double w = c.getGreen() - 9.0;
        sum += w * y;
        weight += w;
    }
    // Returns -1 when no pixel in the column qualifies.
    return weight > 0.0 ? (float) (sum / weight) : -1.0f;
}
} // namespace

TEST (FilterResponseStrip, PlotAreaAndMappings)
{
    StripRig rig;
    EXPECT_EQ (rig.strip.getPlotArea(), juce::Rectangle<int> (8, 8, 564, 72));
    // Frequency is logarithmic: 20 Hz to 20 kHz is three decades over x 8..572. The midpoint x 290
    // is 20 × 10^1.5 ≈ 632.46 Hz.
    EXPECT_FLOAT_EQ (rig.strip.frequencyToX (20.0f), 8.0f);
    EXPECT_FLOAT_EQ (rig.strip.frequencyToX (20000.0f), 572.0f);
    EXPECT_NEAR (rig.strip.xToFrequency (290.0f), 632.46f, 0.5f); // the geometric middle
    // Level runs from +12 dB at the top (y 8) to -36 dB at the bottom (y 80), which is 1.5 px per
    // dB. Lower levels are held at the bottom.
    EXPECT_FLOAT_EQ (rig.strip.dbToY (12.0f), 8.0f);
    EXPECT_FLOAT_EQ (rig.strip.dbToY (-36.0f), 80.0f);
    EXPECT_FLOAT_EQ (rig.strip.dbToY (-60.0f), 80.0f);
}

TEST (FilterResponseStrip, CurveAtTheCutoffForEachModelAndResonance)
{
    struct Case
    {
        int model;
        float resonance;
        float dbAtCutoff; // the display's level at the cutoff; above +12 is clipped to the top
    };
    // Low-pass models: 1/sqrt(2) + bump x resonance; phase: the centre notch times its neighbours.
    const Case cases[] = {
        { 0, 0.0f, -3.01f },  { 1, 0.0f, -3.01f }, { 2, 0.0f, -3.01f }, { 3, 0.0f, -3.33f },
        { 0, 1.0f, 13.46f },  { 1, 1.0f, 15.13f }, { 2, 1.0f, 11.95f }, { 3, 1.0f, -20.13f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.model) + " at resonance " + juce::String (c.resonance));
        StripRig rig;
        rig.set ("filterModel", (float) c.model);
        rig.set ("filterReso", c.resonance);
        rig.set ("filterCutoff", 1000.0f);

        // responseMagnitude takes model, frequency, cutoff and resonance. Here frequency and
        // cutoff are both 1000 Hz.
        EXPECT_NEAR (20.0f * std::log10 (FilterResponseStrip::responseMagnitude (c.model, 1000.0f, 1000.0f, c.resonance)),
                     c.dbAtCutoff, 0.02f);

        const auto image = UiTestBench::paint (rig.strip);
        const auto handle = rig.strip.cutoffHandlePosition();
        const int x = juce::roundToInt (rig.strip.frequencyToX (1000.0f));
        // The cutoff handle stands on the cutoff's own column.
        ASSERT_NEAR (handle.x, (float) x, 0.5f);

        const float expectedY = rig.strip.dbToY (c.dbAtCutoff);
        // At resonance 0 the -3.01 dB row is 8 + 15.01 × 1.5 ≈ 30.5, far from the handle at y 80,
        // so the curve is read there directly. At resonance 1 the handle is at y 8, right on the
        // clipped peak, so the columns 9 px to each side are read instead.
        if (std::abs (expectedY - handle.y) > 10.0f)
        {
            // 1.5 px: the 96-point curve meets the cutoff between two of its points.
            EXPECT_NEAR (curveRowAt (image, x, handle.y), expectedY, 1.5f);
        }
        else
        {
            // The handle covers the peak at the cutoff itself; just beside the handle the bump is still
            // at the top of the plot.
            EXPECT_LE (curveRowAt (image, x - 9, -100.0f), 11.0f);
            EXPECT_LE (curveRowAt (image, x + 9, -100.0f), 11.0f);
        }
    }
}

TEST (FilterResponseStrip, ResonanceBumpHeightSetsTheModelsApart)
{
    // Half an octave above the cutoff the curves of the three low-pass models part: diode, ladder, state.
    float rows[3] {};
    // Each low-pass model is drawn at resonance 1 and cutoff 1000 Hz, and the curve is sampled at
    // the 1500 Hz column.
    for (int model = 0; model < 3; ++model)
    {
        StripRig rig;
        rig.set ("filterModel", (float) model);
        rig.set ("filterReso", 1.0f);
        rig.set ("filterCutoff", 1000.0f);
        const int x = juce::roundToInt (rig.strip.frequencyToX (1500.0f));
        rows[model] = curveRowAt (UiTestBench::paint (rig.strip), x, -100.0f);
        const float expected = rig.strip.dbToY (
            20.0f * std::log10 (FilterResponseStrip::responseMagnitude (model, rig.strip.xToFrequency ((float) x), 1000.0f, 1.0f)));
        EXPECT_NEAR (rows[model], expected, 1.0f) << model;
    }
    // A smaller row is a higher level: model 1 must sit more than 2 px above model 0, and model 0
    // more than 2 px above model 2.
    EXPECT_LT (rows[1], rows[0] - 2.0f);
    EXPECT_LT (rows[0], rows[2] - 2.0f);
}

TEST (FilterResponseStrip, CutoffDragIsOneGestureAndLandsOnThePoint)
{
    StripRig rig;
    rig.set ("filterCutoff", 1000.0f);
    rig.set ("filterReso", 0.2f);
    GestureLog log;
    auto& cutoff = rig.bench.parameter ("filterCutoff");
    auto& reso = rig.bench.parameter ("filterReso");
    cutoff.addListener (&log);
    reso.addListener (&log);

    const juce::Point<float> targets[] = { { 150.0f, 30.0f }, { 400.0f, 70.0f }, { 520.0f, 12.0f } };
    for (auto target : targets)
    {
        const auto from = rig.strip.cutoffHandlePosition();
        UiTestBench::drag (rig.strip, from, target, 6);
        rig.strip.refresh();

        // These invert the mappings. For the first target, x 150 gives 20 × 10^(3 × 142 / 564) ≈
        // 113.8 Hz, and y 30 gives resonance 1 − 22/72 ≈ 0.694.
        const float wantHz = std::pow (10.0f, std::log10 (20.0f) + 3.0f * (target.x - 8.0f) / 564.0f);
        const float wantQ = 1.0f - (target.y - 8.0f) / 72.0f;
        EXPECT_NEAR (rig.bench.value ("filterCutoff"), wantHz, 0.01f * wantHz);
        EXPECT_NEAR (rig.bench.value ("filterReso"), wantQ, 0.01f);
    }

    // Each of the three drags opened and closed one gesture on cutoff and one on resonance.
    EXPECT_EQ (log.begun[cutoff.getParameterIndex()], 3);
    EXPECT_EQ (log.ended[cutoff.getParameterIndex()], 3);
    EXPECT_EQ (log.begun[reso.getParameterIndex()], 3);
    EXPECT_EQ (log.ended[reso.getParameterIndex()], 3);

    // Past the plot's ends: 20 kHz and resonance 1 above, 20 Hz and resonance 0 below.
    UiTestBench::drag (rig.strip, rig.strip.cutoffHandlePosition(), { 700.0f, -40.0f });
    EXPECT_NEAR (rig.bench.value ("filterCutoff"), 20000.0f, 1.0f);
    EXPECT_FLOAT_EQ (rig.bench.value ("filterReso"), 1.0f);
    // Refreshing moves the handle to the new values before the next drag starts from it.
    rig.strip.refresh();
    UiTestBench::drag (rig.strip, rig.strip.cutoffHandlePosition(), { -50.0f, 300.0f });
    EXPECT_NEAR (rig.bench.value ("filterCutoff"), 20.0f, 0.01f);
    EXPECT_FLOAT_EQ (rig.bench.value ("filterReso"), 0.0f);

    cutoff.removeListener (&log);
    reso.removeListener (&log);
}

TEST (FilterResponseStrip, EnvelopeHandleDragsAreOneGestureEach)
{
    StripRig rig;
    GestureLog log;
    auto& sustain = rig.bench.parameter ("filterSustain");
    sustain.addListener (&log);
    const float before = sustain.getValue();

    const auto s = rig.strip.envelopeHandlePositions()[2];
    // 50 px is a quarter, so the sustain handle's full range spans 200 px of height.
    UiTestBench::drag (rig.strip, s, s.translated (0.0f, -50.0f), 5); // 50 px up: a quarter of the range
    EXPECT_NEAR (sustain.getValue(), before + 0.25f, 0.001f);
    EXPECT_EQ (log.begun[sustain.getParameterIndex()], 1);
    EXPECT_EQ (log.ended[sustain.getParameterIndex()], 1);
    // The drag mode returns to noDrag after release.
    EXPECT_EQ (rig.strip.getDragMode(), FilterResponseStrip::noDrag);
    sustain.removeListener (&log);
}

TEST (FilterResponseStrip, PressChoosesTheHandle)
{
    StripRig rig;
    rig.set ("filterCutoff", 20.0f); // the cutoff handle sits 10 px under the attack handle
    // This resonance puts the cutoff handle at y 8 + 10 = 18. Attack 0 puts the attack handle at
    // (8, 8), so the two handles are 10 px apart.
    rig.set ("filterReso", 1.0f - 10.0f / 72.0f);
    rig.set ("filterAttack", 0.0f);
    rig.strip.refresh();

    const auto c = rig.strip.cutoffHandlePosition();
    const auto env = rig.strip.envelopeHandlePositions();
    ASSERT_NEAR (env[0].getDistanceFrom (c), 10.0f, 0.01f);
    // The press 7 px above the cutoff handle is only 3 px from the attack handle, yet the cutoff
    // handle must still win.
    ASSERT_LT (env[0].getDistanceFrom (c.translated (0.0f, -7.0f)), c.getDistanceFrom (c.translated (0.0f, -7.0f)));

    struct Press
    {
        juce::Point<float> at;
        int mode;
    };
    const Press presses[] = {
        { c.translated (0.0f, -7.0f), FilterResponseStrip::cutoffDrag }, // cutoff wins within 8 px
        { env[1].translated (0.0f, 11.0f), FilterResponseStrip::decayDrag },
        { env[3].translated (-11.0f, 0.0f), FilterResponseStrip::releaseDrag },
        { { 300.0f, 60.0f }, FilterResponseStrip::noDrag },
    };

    for (const auto& p : presses)
    {
        auto& target = rig.strip;
        // A hand-built event lets the press be sent alone, so the drag mode can be read before the
        // release.
        const auto event = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.at,
                                             UiTestBench::leftButton(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target,
                                             juce::Time::getCurrentTime(), p.at, juce::Time::getCurrentTime(), 1, false);
        target.mouseDown (event);
        EXPECT_EQ (target.getDragMode(), p.mode) << p.at.toString();
        target.mouseUp (event);
    }
}

// Where an envelope handle lies under the cutoff handle (the release handle in the corner where the
// cutoff handle rests at 20 kHz without resonance), the first movement of the press chooses.
TEST (FilterResponseStrip, StackedHandlesAreBothReachable)
{
    // In these presets the cutoff handle rests on top of the release handle.
    const auto& presets = vorrels::test::factoryPresets();
    for (const char* name : { "init clean", "init shape", "init sub" })
    {
        SCOPED_TRACE (name);
        StripRig rig;
        const auto preset = std::find_if (presets.begin(), presets.end(),
                                          [name] (const auto& p) { return p.entry->displayName == name; });
        ASSERT_NE (preset, presets.end());
        ASSERT_TRUE (vorrels::test::loadFactoryPreset (rig.bench.processor, *preset));
        rig.strip.refresh();

        const auto c = rig.strip.cutoffHandlePosition();
        // The two handles lie less than 1 px apart.
        ASSERT_LT (rig.strip.envelopeHandlePositions()[3].getDistanceFrom (c), 1.0f); // the stack itself

        auto& release = rig.bench.parameter ("filterRelease");
        auto& cutoff = rig.bench.parameter ("filterCutoff");
        GestureLog log;
        release.addListener (&log);
        cutoff.addListener (&log);

        // Up from the stack: the release handle, 50 px = a quarter of the range, one gesture.
        const float releaseBefore = release.getValue(), cutoffBefore = cutoff.getValue();
        // A vertical first movement picks the release handle and leaves cutoff alone.
        UiTestBench::drag (rig.strip, c, c.translated (0.0f, -50.0f), 5);
        // The release value is held at 1 if a quarter more would pass it.
        EXPECT_NEAR (release.getValue(), std::min (1.0f, releaseBefore + 0.25f), 0.001f);
        EXPECT_EQ (cutoff.getValue(), cutoffBefore);
        EXPECT_EQ (log.begun[release.getParameterIndex()], 1);
        EXPECT_EQ (log.ended[release.getParameterIndex()], 1);
        EXPECT_EQ (log.begun[cutoff.getParameterIndex()], 0);
        rig.strip.refresh();

        // Sideways from the stack: the cutoff handle, which then takes resonance up and down too.
        const float releaseAfter = release.getValue();
        const auto from = rig.strip.cutoffHandlePosition();
        // A 10 px sideways first step picks the cutoff handle. The end at x 300 is 292 px into the
        // plot, and y 44 gives resonance 1 − 36/72 = 0.5.
        UiTestBench::dragThrough (rig.strip, { { from, UiTestBench::leftButton() }, { from.translated (-10.0f, 0.0f), UiTestBench::leftButton() },
                                               { { 300.0f, 44.0f }, UiTestBench::leftButton() } });
        const float wantHz = std::pow (10.0f, std::log10 (20.0f) + 3.0f * 292.0f / 564.0f);
        EXPECT_NEAR (rig.bench.value ("filterCutoff"), wantHz, 0.01f * wantHz);
        EXPECT_NEAR (rig.bench.value ("filterReso"), 0.5f, 0.01f);
        EXPECT_EQ (release.getValue(), releaseAfter);
        EXPECT_EQ (log.begun[cutoff.getParameterIndex()], 1);
        EXPECT_EQ (log.ended[cutoff.getParameterIndex()], 1);

        // A press on the stack that never moves far enough changes nothing and leaves no gesture open.
        rig.strip.refresh();
        // Restoring 20 kHz and resonance 0 brings the cutoff handle back onto the stack at c.
        rig.bench.setValue ("filterCutoff", 20000.0f);
        rig.bench.setValue ("filterReso", 0.0f);
        rig.strip.refresh();
        // A nudge of (1, -2) is too small to pick either handle.
        UiTestBench::nudge (rig.strip, c, c.translated (1.0f, -2.0f));
        EXPECT_EQ (release.getValue(), releaseAfter);
        EXPECT_EQ (log.begun[release.getParameterIndex()], log.ended[release.getParameterIndex()]);
        EXPECT_EQ (rig.strip.getDragMode(), FilterResponseStrip::noDrag);

        release.removeListener (&log);
        cutoff.removeListener (&log);
    }
}

TEST (FilterResponseStrip, RefreshRepaintsOnlyOnChange)
{
    StripRig rig;
    // The rig's constructor already refreshed, so a refresh with no change reports false.
    EXPECT_FALSE (rig.strip.refresh());
    rig.bench.setValue ("filterDecay", 1.0f);
    // A change makes refresh report true once, then false.
    EXPECT_TRUE (rig.strip.refresh());
    EXPECT_FALSE (rig.strip.refresh());

    // A parameter change posts a refresh through the message loop.
    const auto before = UiTestBench::paint (rig.strip);
    rig.bench.setValue ("filterModel", 3.0f);
    // The parameter listener posts a refresh, and delivering it updates the strip, so the direct
    // refresh finds nothing new.
    UiTestBench::deliverPendingMessages();
    EXPECT_FALSE (rig.strip.refresh()) << "already refreshed by the listener";
    EXPECT_GT (UiTestBench::differingPixels (before, UiTestBench::paint (rig.strip)), 50);
}

TEST (FilterResponseStrip, EnvelopeAmountAddsTheSecondCurveFourOctavesAway)
{
    StripRig rig;
    rig.set ("filterCutoff", 500.0f);
    const auto alone = UiTestBench::paint (rig.strip);
    // The second curve sits four octaves away: 500 × 2⁴ = 8000 Hz.
    rig.set ("filterEnvAmount", 48.0f);
    const auto both = UiTestBench::paint (rig.strip);

    // The second curve's -3 dB point sits at 8 kHz, drawn in the modulation colour.
    const int x = juce::roundToInt (rig.strip.frequencyToX (8000.0f));
    const int y = juce::roundToInt (rig.strip.dbToY (-3.01f));
    int gained = 0;
    for (int row = y - 1; row <= y + 1; ++row)
        gained = std::max (gained, (int) both.getPixelAt (x, row).getBlue() - (int) alone.getPixelAt (x, row).getBlue());
    EXPECT_GT (gained, 60);
}

TEST (FilterResponseStrip, TooSmallStripDrawsOnlyItsFrameAndIgnoresDrags)
{
    StripRig rig;
    // At 16 px wide the 8 px insets leave no plot at all.
    rig.strip.setSize (16, 100);
    rig.strip.refresh();
    const float before = rig.bench.value ("filterCutoff");
    UiTestBench::drag (rig.strip, { 0.0f, 0.0f }, { 10.0f, 50.0f });
    EXPECT_EQ (rig.bench.value ("filterCutoff"), before);

    const auto image = UiTestBench::paint (rig.strip);
    for (int y = 2; y < 98; ++y)
        for (int x = 2; x < 14; ++x)
            ASSERT_LE (UiTestBench::colourDistance (image.getPixelAt (x, y), vorrels::ui::theme::well), 2);
}

TEST (FilterResponseStrip, IdleStripRepaintsNothing)
{
    UiTestBench bench;
    FilterResponseStrip strip (bench.processor.apvts);
    strip.setBounds (0, 0, 580, 100);
    vorrels::test::RepaintProbe probe (strip);
    EXPECT_EQ (probe.runTicks (20, 66), 0);

    // A change while the window runs is drawn through its posted refresh, once.
    const auto before = UiTestBench::paint (strip);
    // during() counts repaints while the setter runs: the posted refresh must draw exactly once.
    EXPECT_EQ (probe.during ([&] { bench.setValue ("filterReso", 0.7f); }), 1);
    EXPECT_GT (UiTestBench::differingPixels (before, UiTestBench::paint (strip)), 50);
    // After that change the strip is idle again and does not repaint.
    EXPECT_EQ (probe.runTicks (10, 66), 0);
}

TEST (FilterResponseStrip, EnvelopeHandlesWithEveryValueAtZero)
{
    StripRig rig;
    for (auto* id : { "filterAttack", "filterDecay", "filterSustain", "filterRelease" })
        rig.bench.parameter (id).setValueNotifyingHost (0.0f);

    const auto h = rig.strip.envelopeHandlePositions();
    // With every stage at zero, attack sits at the top left, decay at the bottom left, and sustain
    // and release both at the bottom right.
    EXPECT_EQ (h[0], juce::Point<float> (8.0f, 8.0f));
    EXPECT_EQ (h[1], juce::Point<float> (8.0f, 80.0f));
    EXPECT_EQ (h[2], juce::Point<float> (572.0f, 80.0f));
    EXPECT_EQ (h[3], juce::Point<float> (572.0f, 80.0f));
}

// Each frequency label shows whole at every display scale, also where the round cutoff handle sits
// right above it at resonance 0 (at 20 kHz in the start-up sound): inside the label's ink, the strip
// paints exactly the label drawn uncurtailed on the plain well.
TEST (FilterResponseStrip, FrequencyLabelsShowWholeAtEveryDisplayScale)
{
    using namespace vorrels::ui::theme;
    StripRig rig;
    rig.set ("filterReso", 0.0f);

    // 20 kHz comes first because at resonance 0 the cutoff handle sits right above the last label
    // there.
    for (const float cutoff : { 20000.0f, 20.0f, 100.0f, 1000.0f, 10000.0f })
    {
        rig.set ("filterCutoff", cutoff);
        for (const auto& label : rig.strip.frequencyLabels())
        {
            for (const float scale : { 0.75f, 1.0f, 1.25f, 1.5f })
            {
                SCOPED_TRACE (juce::String (cutoff) + " Hz, " + label.text + " at " + juce::String (scale));
                // Every label box must lie within the strip.
                EXPECT_TRUE (rig.strip.getLocalBounds().contains (label.box)) << label.box.toString();

                const int w = juce::roundToInt (580.0f * scale), h = juce::roundToInt (100.0f * scale);
                // Paints the whole strip under the scale transform into an image of the scaled
                // size.
                const auto painted = UiTestBench::paint (w, h, [&] (juce::Graphics& g)
                {
                    g.addTransform (juce::AffineTransform::scale (scale));
                    rig.strip.paintEntireComponent (g, true);
                });
                // The reference is the plain well with only the label, drawn in a 200 px wide box
                // centred on the label box so the text is never cut short.
                const auto whole = UiTestBench::paint (w, h, [&] (juce::Graphics& g)
                {
                    g.addTransform (juce::AffineTransform::scale (scale));
                    g.setColour (well);
                    g.fillRect (rig.strip.getLocalBounds());
                    g.setColour (textMuted);
                    g.setFont (makeRoleFont (Caption));
                    g.drawText (label.text, label.box.withSizeKeepingCentre (200, label.box.getHeight()),
                                juce::Justification::centred, false);
                });

                // Every pixel in the reference's ink bounds, grown by 1 px, must match the strip
                // within a distance of 8.
                const auto ink = UiTestBench::inkBounds (whole, well).expanded (1);
                ASSERT_FALSE (ink.isEmpty());
                int differing = 0;
                for (int y = ink.getY(); y < ink.getBottom(); ++y)
                    for (int x = ink.getX(); x < ink.getRight(); ++x)
                        if (UiTestBench::colourDistance (painted.getPixelAt (x, y), whole.getPixelAt (x, y)) > 8)
                            ++differing;
                EXPECT_EQ (differing, 0) << ink.toString();
            }
        }
    }
}
