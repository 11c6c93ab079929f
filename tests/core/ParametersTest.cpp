/*
 * Pins the processor's parameter layout to a table. For each of the 82 parameters, in creation
 * order, it checks the id, display name, parameter class, range, default, version hint and
 * automation flag. It also checks that the state tree holds each default in real units. Further
 * tests check that log-skewed ranges put the geometric mean of their ends at mid travel, and that
 * the choice lists have their exact items, with sizes matching the modulation enums.
 */
#include "core/Parameters.h"
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One row per parameter. For choices, min and max are the first and last item index, so osc1Wave's
// 0..8 covers the nine wave names. For bools they are 0 and 1, and def 1 means on.
struct Row
{
    const char* id;
    const char* name;
    char kind; // f float, c choice, b bool
    float min, max, def;
};

// The whole parameter set in its order of creation.
const Row table[] = {
    { "osc1Wave", "osc 1 wave", 'c', 0, 8, 0 },
    { "osc1DcwDepth", "osc 1 dcw", 'f', 0, 1, 0 },
    { "osc1DcwAttack", "osc 1 dcw attack", 'f', 0.001f, 4, 0.005f },
    { "osc1DcwDecay", "osc 1 dcw decay", 'f', 0.001f, 4, 0.5f },
    { "osc1DcwSustain", "osc 1 dcw sustain", 'f', 0, 1, 0.8f },
    { "osc1DcwRelease", "osc 1 dcw release", 'f', 0.001f, 4, 0.3f },
    { "osc1Level", "osc 1 level", 'f', -60, 6, 0 },
    { "osc1PulseWidth", "osc 1 pw", 'f', 0.05f, 0.95f, 0.5f },
    { "syncOsc1", "osc 1 sync", 'b', 0, 1, 0 },
    { "osc2Wave", "osc 2 wave", 'c', 0, 8, 0 },
    { "osc2DcwDepth", "osc 2 dcw", 'f', 0, 1, 0 },
    { "osc2DcwAttack", "osc 2 dcw attack", 'f', 0.001f, 4, 0.005f },
    { "osc2DcwDecay", "osc 2 dcw decay", 'f', 0.001f, 4, 0.5f },
    { "osc2DcwSustain", "osc 2 dcw sustain", 'f', 0, 1, 0.8f },
    { "osc2DcwRelease", "osc 2 dcw release", 'f', 0.001f, 4, 0.3f },
    { "osc2Level", "osc 2 level", 'f', -60, 6, -60 },
    { "osc2Detune", "osc 2 detune", 'f', -100, 100, 0 },
    { "osc2DetuneHz", "osc 2 detune hz", 'f', -20, 20, 0 },
    { "detuneMode", "detune mode", 'c', 0, 1, 0 },
    { "osc2PhaseOffset", "osc 2 phase", 'f', -180, 180, 0 },
    { "osc2PulseWidth", "osc 2 pw", 'f', 0.05f, 0.95f, 0.5f },
    { "syncOsc2", "osc 2 sync", 'b', 0, 1, 0 },
    { "oscDrift", "drift", 'f', 0, 1, 0 },
    { "subMode", "sub mode", 'c', 0, 1, 0 },
    { "subWave", "sub wave", 'c', 0, 8, 0 },
    { "subDcwDepth", "sub dcw", 'f', 0, 1, 0 },
    { "subLevel", "sub", 'f', -120, 0, -90 },
    { "subRouting", "sub routing", 'c', 0, 1, 0 },
    { "noiseLevel", "noise level", 'f', -90, 0, -90 },
    { "noiseColour", "noise colour", 'c', 0, 2, 0 },
    { "noiseRouting", "noise routing", 'f', 0, 1, 0 },
    { "mode", "mode", 'c', 0, 1, 0 },
    { "driveEnabled", "drive enabled", 'b', 0, 1, 1 },
    { "drive", "drive", 'f', 0, 24, 0 },
    { "velToDrive", "vel\xe2\x86\x92" "drive", 'f', 0, 1, 0 },
    { "driveGain", "drive makeup", 'f', -12, 24, 0 },
    { "driveAutoMakeup", "auto makeup", 'b', 0, 1, 0 },
    { "driveMode", "drive mode", 'c', 0, 2, 0 },
    { "drivePosition", "drive position", 'c', 0, 1, 0 },
    { "filterEnabled", "filter enabled", 'b', 0, 1, 1 },
    { "filterCutoff", "cutoff", 'f', 20, 20000, 20000 },
    { "filterReso", "resonance", 'f', 0, 1, 0 },
    { "filterEnvAmount", "env amount", 'f', -48, 48, 0 },
    { "velToFilterEnv", "vel\xe2\x86\x92" "filter", 'f', 0, 1, 0 },
    { "filterModel", "filter model", 'c', 0, 3, 0 },
    { "filterAttack", "filter attack", 'f', 0.001f, 4, 0.005f },
    { "filterDecay", "filter decay", 'f', 0.001f, 4, 0.5f },
    { "filterSustain", "filter sustain", 'f', 0, 1, 0.6f },
    { "filterRelease", "filter release", 'f', 0.001f, 4, 0.3f },
    { "ampAttack", "amp attack", 'f', 0.001f, 4, 0.005f },
    { "ampDecay", "amp decay", 'f', 0.001f, 4, 0.1f },
    { "ampSustain", "amp sustain", 'f', 0, 1, 1 },
    { "ampRelease", "amp release", 'f', 0.001f, 4, 0.2f },
    { "glideTime", "glide", 'f', 0, 2, 0 },
    { "legato", "legato", 'b', 0, 1, 0 },
    { "phaseMode", "phase", 'c', 0, 2, 2 },
    { "stereoMode", "stereo", 'c', 0, 1, 1 },
    { "octave", "octave", 'c', 0, 4, 2 },
    { "outputGain", "output", 'f', -60, 6, -6 },
    { "lfo1Rate", "lfo 1 rate", 'f', 0.05f, 20, 1 },
    { "lfo1Depth", "lfo 1 depth", 'f', 0, 1, 0 },
    { "lfo1Shape", "lfo 1 shape", 'c', 0, 3, 0 },
    { "lfo1Sync", "lfo 1 sync", 'c', 0, 1, 0 },
    { "lfoSyncBpm", "sync bpm", 'f', 40, 240, 120 },
    { "lfo1Phase", "lfo 1 phase", 'f', -180, 180, 0 },
    { "lfo1Retrig", "lfo 1 retrig", 'c', 0, 1, 0 },
    { "mod1Source", "mod 1 src", 'c', 0, 7, 1 },
    { "mod1Dest", "mod 1 dst", 'c', 0, 22, 3 },
    { "mod1Amount", "mod 1 amt", 'f', -1, 1, 0.5f },
    { "matrix1Curve", "mod 1 curve", 'c', 0, 1, 0 },
    { "mod2Source", "mod 2 src", 'c', 0, 7, 0 },
    { "mod2Dest", "mod 2 dst", 'c', 0, 22, 0 },
    { "mod2Amount", "mod 2 amt", 'f', -1, 1, 0 },
    { "matrix2Curve", "mod 2 curve", 'c', 0, 1, 0 },
    { "mod3Source", "mod 3 src", 'c', 0, 7, 0 },
    { "mod3Dest", "mod 3 dst", 'c', 0, 22, 0 },
    { "mod3Amount", "mod 3 amt", 'f', -1, 1, 0 },
    { "matrix3Curve", "mod 3 curve", 'c', 0, 1, 0 },
    { "mod4Source", "mod 4 src", 'c', 0, 7, 0 },
    { "mod4Dest", "mod 4 dst", 'c', 0, 22, 0 },
    { "mod4Amount", "mod 4 amt", 'f', -1, 1, 0 },
    { "matrix4Curve", "mod 4 curve", 'c', 0, 1, 0 },
};
} // namespace

TEST (Parameters, TableOfIdsNamesKindsRangesAndDefaultsInOrder)
{
    VorrelsAudioProcessor processor;
    const auto& params = processor.getParameters();
    // The table and the layout must both hold exactly 82 entries before the rows are walked index
    // by index.
    ASSERT_EQ (params.size(), 82);
    ASSERT_EQ (std::size (table), (size_t) 82);

    for (int i = 0; i < 82; ++i)
    {
        const auto& row = table[i];
        SCOPED_TRACE (row.id);
        // Ranges and normalised defaults are read through this class, so every parameter must be
        // one. A failed cast ends the test rather than dereferencing null.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, row.id);
        // Names are compared after UTF-8 decoding, so rows written with escaped bytes match. Those
        // rows split the literal after the escape because a hex escape would otherwise run on into
        // the hex letters that begin "drive" and "filter".
        EXPECT_EQ (p->getName (100), juce::String::fromUTF8 (row.name));
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_TRUE (p->isAutomatable());

        switch (row.kind)
        {
            case 'f': EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr); break;
            case 'c': EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (p), nullptr); break;
            case 'b': EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr); break;
            default: FAIL();
        }

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.min);
        EXPECT_FLOAT_EQ (range.end, row.max);
        // The default comes back normalised and is converted to real units before comparing.
        // filterCutoff's 20000, for example, is the top of its 20..20000 range, normalised 1.
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), row.def, 1e-4f);

        // The state tree holds the default in real units.
        auto child = processor.apvts.state.getChildWithProperty ("id", row.id);
        ASSERT_TRUE (child.isValid());
        EXPECT_NEAR ((float) child.getProperty ("value"), row.def, 1e-4f);
    }

    EXPECT_EQ (processor.apvts.state.getType().toString(), "PARAMS");
    // The tree holds nothing but the parameters: its type is PARAMS and it has one child per row.
    EXPECT_EQ (processor.apvts.state.getNumChildren(), 82);
}

TEST (Parameters, LogSkewRangesPutTheGeometricMeanAtMidTravel)
{
    struct Case { float min, max, skew, mid; };
    // Each mid is sqrt(min * max): sqrt(20 * 20000) = 632.46, sqrt(0.05 * 20) = 1 and sqrt(0.001 *
    // 4) = 0.0632. A range starting at 0 has no such mean; its row expects skew 0.4, which puts
    // mid travel at 2 * 0.5^(1 / 0.4) = 0.354.
    const Case cases[] = {
        { 20.0f, 20000.0f, 0.19889f, 632.46f },
        { 0.05f, 20.0f, 0.22767f, 1.0f },
        { 0.001f, 4.0f, 0.16651f, 0.0632f },
        { 0.0f, 2.0f, 0.4f, 0.354f },
    };

    for (const auto& c : cases)
    {
        const auto range = vorrels::makeLogSkewRange (c.min, c.max);
        EXPECT_NEAR (range.skew, c.skew, 1e-4f);
        // The tolerance is relative, 0.2% of the expected midpoint, so the small attack range is
        // held as tightly as the cutoff. Interval 0 means the range does not snap to steps.
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), c.mid, c.mid * 2e-3f);
        EXPECT_EQ (range.interval, 0.0f);
    }

    VorrelsAudioProcessor processor;
    // The same midpoints must hold on the live parameters, so these four ids are built with these
    // ranges.
    EXPECT_NEAR (processor.apvts.getParameter ("filterCutoff")->convertFrom0to1 (0.5f), 632.46f, 0.1f);
    EXPECT_NEAR (processor.apvts.getParameter ("glideTime")->convertFrom0to1 (0.5f), 0.354f, 1e-3f);
    EXPECT_NEAR (processor.apvts.getParameter ("lfo1Rate")->convertFrom0to1 (0.5f), 1.0f, 1e-3f);
    EXPECT_NEAR (processor.apvts.getParameter ("ampAttack")->convertFrom0to1 (0.5f), 0.0632f, 1e-4f);
}

TEST (Parameters, ChoiceListsAndIndexTypes)
{
    EXPECT_EQ (vorrels::waveChoices().joinIntoString (","),
               "saw,square,pulse,sinepulse,halfsine,ressaw,restriangle,restrapezoid,pwm");
    EXPECT_EQ (vorrels::lfoShapeChoices().joinIntoString (","), "sine,tri,sqr,s&h");
    EXPECT_EQ (vorrels::octaveChoices().joinIntoString (","), "-2,-1,0,+1,+2");
    // The modulation lists are indexed by the enums. Their sizes must equal the enum counts, and
    // named entries must sit at their enum's index.
    EXPECT_EQ (vorrels::modSourceChoices().size(), (int) vorrels::ModSource::count);
    EXPECT_EQ (vorrels::modDestChoices().size(), (int) vorrels::ModDestination::count);
    EXPECT_EQ (vorrels::modSourceChoices()[(int) vorrels::ModSource::dcwEnv2], "dcw env osc 2");
    EXPECT_EQ (vorrels::modDestChoices()[(int) vorrels::ModDestination::osc2Pw], "osc2 pw");
    EXPECT_EQ (vorrels::modDestChoices()[(int) vorrels::ModDestination::lfo1Rate], "lfo1 rate");

    // The three wave parameters share one list.
    VorrelsAudioProcessor processor;
    // Each is compared by value with waveChoices(), so all three show the same items in the same
    // order.
    for (auto* id : { "osc1Wave", "osc2Wave", "subWave" })
        EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter (id))->choices,
                   vorrels::waveChoices());
}
