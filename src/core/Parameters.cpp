/*
 * Defines the instrument's parameter layout. Each choice list is built once as a function-local
 * static and shared by every parameter offering the same items. Range helpers give log-skewed
 * travel, and three factories wrap JUCE's float, choice and bool parameters with version 1 ids.
 * createParameterLayout appends them all in a fixed order, checked against numParameters. Item
 * order is the index other code reads: modSourceChoices and modDestChoices line up with ModSource
 * and ModDestination.
 */
#include "core/Parameters.h"

#include <cmath>

namespace vorrels
{
namespace
{
    // Items go through fromUTF8, so a literal holding UTF-8 bytes beyond ASCII becomes the
    // characters it encodes.
    juce::StringArray list (std::initializer_list<const char*> items)
    {
        juce::StringArray array;
        for (auto* item : items)
            array.add (juce::String::fromUTF8 (item));
        return array;
    }
} // namespace

// Each use defines a function whose list is built on its first call, an initialisation C++ makes
// thread-safe, and is returned by reference after that, so every caller shares one array.
#define VORRELS_CHOICES(fn, ...)                                      \
    const juce::StringArray& fn()                                     \
    {                                                                 \
        static const juce::StringArray items = list ({ __VA_ARGS__ }); \
        return items;                                                 \
    }

// Item order fixes each choice's index: the 8 modSourceChoices items and 23 modDestChoices items
// follow ModSource and ModDestination one for one, so an item added or moved must be matched in
// the enum.
VORRELS_CHOICES (waveChoices, "saw", "square", "pulse", "sinepulse", "halfsine", "ressaw", "restriangle", "restrapezoid", "pwm")
VORRELS_CHOICES (mixModeChoices, "mix", "ring")
VORRELS_CHOICES (phaseModeChoices, "free", "first", "per")
VORRELS_CHOICES (subModeChoices, "sine", "pd")
VORRELS_CHOICES (detuneModeChoices, "cents", "hz")
VORRELS_CHOICES (stereoModeChoices, "wide", "mono")
VORRELS_CHOICES (octaveChoices, "-2", "-1", "0", "+1", "+2")
VORRELS_CHOICES (driveModeChoices, "soft", "diode", "fold")
VORRELS_CHOICES (filterModelChoices, "ladder", "diode", "state", "phase")
VORRELS_CHOICES (noiseColourChoices, "white", "pink", "brown")
VORRELS_CHOICES (drivePositionChoices, "pre filter", "post filter")
VORRELS_CHOICES (subRoutingChoices, "pre drive", "post filter")
VORRELS_CHOICES (lfoShapeChoices, "sine", "tri", "sqr", "s&h")
VORRELS_CHOICES (lfoSyncChoices, "free", "sync")
VORRELS_CHOICES (lfoRetrigChoices, "free", "retrig")
VORRELS_CHOICES (curveChoices, "lin", "exp")
VORRELS_CHOICES (modSourceChoices, "off", "velocity", "key", "mod wheel", "aftertouch", "lfo 1", "dcw env osc 1", "dcw env osc 2")
VORRELS_CHOICES (modDestChoices, "off", "cutoff", "drive", "amp", "osc1 dcw", "osc2 dcw", "sub level", "pitch",
                 "osc1 level", "osc2 level", "osc2 detune", "osc2 detune hz", "osc2 phase", "sub dcw", "resonance",
                 "filter env", "drift", "lfo1 rate", "lfo1 depth", "output", "noise level", "osc1 pw", "osc2 pw")

#undef VORRELS_CHOICES

juce::NormalisableRange<float> makeLogSkewRange (float min, float max)
{
    juce::NormalisableRange<float> range (min, max);
    // The skew solves 0.5^(1/skew) = (sqrt(min*max) - min) / (max - min), JUCE's mapping of mid
    // travel, so half travel lands on the geometric mean. For example, 20 to 20000 gives a mean
    // near 632.5, a ratio near 0.0307 and a skew near 0.199.
    if (min > 0.0f && max > 0.0f)
        range.skew = (float) (std::log (0.5) / std::log ((std::sqrt ((double) min * (double) max) - min) / ((double) max - min)));
    else
        range.skew = 0.4f;
    return range;
}

juce::NormalisableRange<float> makeTimeRange()
{
    // For 0.001 to 4 s the skew is near 0.166, so mid travel sits near 63 ms.
    return makeLogSkewRange (0.001f, 4.0f);
}

std::unique_ptr<juce::RangedAudioParameter> makeFloatParameter (const juce::String& id, const juce::String& name,
                                                                juce::NormalisableRange<float> range, float defaultValue)
{
    // All three factories give ParameterID version hint 1, so every parameter of the layout
    // carries the same hint.
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range, defaultValue);
}

std::unique_ptr<juce::RangedAudioParameter> makeChoiceParameter (const juce::String& id, const juce::String& name,
                                                                 const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex);
}

std::unique_ptr<juce::RangedAudioParameter> makeBoolParameter (const juce::String& id, const juce::String& name,
                                                               bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue);
}

void addEnvelopeParameters (ParameterVector& parameters, const juce::String& idPrefix, const juce::String& namePrefix,
                            float attack, float decay, float sustain, float release)
{
    // Ids get a capitalised suffix (for example filterAttack or ampRelease) and names a lowercase
    // one; only sustain is linear, from 0 to 1.
    parameters.push_back (makeFloatParameter (idPrefix + "Attack", namePrefix + " attack", makeTimeRange(), attack));
    parameters.push_back (makeFloatParameter (idPrefix + "Decay", namePrefix + " decay", makeTimeRange(), decay));
    parameters.push_back (makeFloatParameter (idPrefix + "Sustain", namePrefix + " sustain", { 0.0f, 1.0f }, sustain));
    parameters.push_back (makeFloatParameter (idPrefix + "Release", namePrefix + " release", makeTimeRange(), release));
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    ParameterVector p;
    // Reserved to the expected count; the order of the push_back calls below is the order of the
    // layout.
    p.reserve (numParameters);

    const auto linear = [] (float a, float b) { return juce::NormalisableRange<float> (a, b); };

    // Oscillator 1
    p.push_back (makeChoiceParameter ("osc1Wave", "osc 1 wave", waveChoices(), 0));
    p.push_back (makeFloatParameter ("osc1DcwDepth", "osc 1 dcw", linear (0.0f, 1.0f), 0.0f));
    // Appends osc1DcwAttack, osc1DcwDecay, osc1DcwSustain and osc1DcwRelease.
    addEnvelopeParameters (p, "osc1Dcw", "osc 1 dcw", 0.005f, 0.5f, 0.8f, 0.3f);
    p.push_back (makeFloatParameter ("osc1Level", "osc 1 level", linear (-60.0f, 6.0f), 0.0f));
    p.push_back (makeFloatParameter ("osc1PulseWidth", "osc 1 pw", linear (0.05f, 0.95f), 0.5f));
    p.push_back (makeBoolParameter ("syncOsc1", "osc 1 sync", false));

    // Oscillator 2
    p.push_back (makeChoiceParameter ("osc2Wave", "osc 2 wave", waveChoices(), 0));
    p.push_back (makeFloatParameter ("osc2DcwDepth", "osc 2 dcw", linear (0.0f, 1.0f), 0.0f));
    addEnvelopeParameters (p, "osc2Dcw", "osc 2 dcw", 0.005f, 0.5f, 0.8f, 0.3f);
    p.push_back (makeFloatParameter ("osc2Level", "osc 2 level", linear (-60.0f, 6.0f), -60.0f));
    p.push_back (makeFloatParameter ("osc2Detune", "osc 2 detune", linear (-100.0f, 100.0f), 0.0f));
    p.push_back (makeFloatParameter ("osc2DetuneHz", "osc 2 detune hz", linear (-20.0f, 20.0f), 0.0f));
    p.push_back (makeChoiceParameter ("detuneMode", "detune mode", detuneModeChoices(), 0));
    p.push_back (makeFloatParameter ("osc2PhaseOffset", "osc 2 phase", linear (-180.0f, 180.0f), 0.0f));
    p.push_back (makeFloatParameter ("osc2PulseWidth", "osc 2 pw", linear (0.05f, 0.95f), 0.5f));
    p.push_back (makeBoolParameter ("syncOsc2", "osc 2 sync", false));
    p.push_back (makeFloatParameter ("oscDrift", "drift", linear (0.0f, 1.0f), 0.0f));

    // Sub oscillator and noise
    p.push_back (makeChoiceParameter ("subMode", "sub mode", subModeChoices(), 0));
    p.push_back (makeChoiceParameter ("subWave", "sub wave", waveChoices(), 0));
    p.push_back (makeFloatParameter ("subDcwDepth", "sub dcw", linear (0.0f, 1.0f), 0.0f));
    p.push_back (makeFloatParameter ("subLevel", "sub", linear (-120.0f, 0.0f), -90.0f));
    p.push_back (makeChoiceParameter ("subRouting", "sub routing", subRoutingChoices(), 0));
    p.push_back (makeFloatParameter ("noiseLevel", "noise level", linear (-90.0f, 0.0f), -90.0f));
    p.push_back (makeChoiceParameter ("noiseColour", "noise colour", noiseColourChoices(), 0));
    p.push_back (makeFloatParameter ("noiseRouting", "noise routing", linear (0.0f, 1.0f), 0.0f));
    p.push_back (makeChoiceParameter ("mode", "mode", mixModeChoices(), 0));

    // Drive
    p.push_back (makeBoolParameter ("driveEnabled", "drive enabled", true));
    p.push_back (makeFloatParameter ("drive", "drive", linear (0.0f, 24.0f), 0.0f));
    // The literal is split after the escaped bytes so that the next letter, d being a hex digit,
    // is not read as part of the escape; fromUTF8 reads the escaped bytes as UTF-8.
    p.push_back (makeFloatParameter ("velToDrive", juce::String::fromUTF8 ("vel\xe2\x86\x92" "drive"), linear (0.0f, 1.0f), 0.0f));
    p.push_back (makeFloatParameter ("driveGain", "drive makeup", linear (-12.0f, 24.0f), 0.0f));
    p.push_back (makeBoolParameter ("driveAutoMakeup", "auto makeup", false));
    p.push_back (makeChoiceParameter ("driveMode", "drive mode", driveModeChoices(), 0));
    p.push_back (makeChoiceParameter ("drivePosition", "drive position", drivePositionChoices(), 0));

    // Filter
    p.push_back (makeBoolParameter ("filterEnabled", "filter enabled", true));
    // Starts fully open at 20000 Hz; on this skewed range, mid travel is about 632 Hz.
    p.push_back (makeFloatParameter ("filterCutoff", "cutoff", makeLogSkewRange (20.0f, 20000.0f), 20000.0f));
    p.push_back (makeFloatParameter ("filterReso", "resonance", linear (0.0f, 1.0f), 0.0f));
    p.push_back (makeFloatParameter ("filterEnvAmount", "env amount", linear (-48.0f, 48.0f), 0.0f));
    // Split for the same reason: f is also a hex digit.
    p.push_back (makeFloatParameter ("velToFilterEnv", juce::String::fromUTF8 ("vel\xe2\x86\x92" "filter"), linear (0.0f, 1.0f), 0.0f));
    p.push_back (makeChoiceParameter ("filterModel", "filter model", filterModelChoices(), 0));
    addEnvelopeParameters (p, "filter", "filter", 0.005f, 0.5f, 0.6f, 0.3f);

    // Amplitude
    addEnvelopeParameters (p, "amp", "amp", 0.005f, 0.1f, 1.0f, 0.2f);

    // Voice and output
    p.push_back (makeFloatParameter ("glideTime", "glide", makeLogSkewRange (0.0f, 2.0f), 0.0f));
    // The id must stay "legato": MidiRouter::bind looks this raw value up by MidiRouter::legatoId.
    p.push_back (makeBoolParameter ("legato", "legato", false));
    // Index 2 is "per"; below, stereo index 1 is "mono" and octave index 2 is "0", no shift.
    p.push_back (makeChoiceParameter ("phaseMode", "phase", phaseModeChoices(), 2));
    p.push_back (makeChoiceParameter ("stereoMode", "stereo", stereoModeChoices(), 1));
    p.push_back (makeChoiceParameter ("octave", "octave", octaveChoices(), 2));
    p.push_back (makeFloatParameter ("outputGain", "output", linear (-60.0f, 6.0f), -6.0f));

    // LFO
    p.push_back (makeFloatParameter ("lfo1Rate", "lfo 1 rate", makeLogSkewRange (0.05f, 20.0f), 1.0f));
    p.push_back (makeFloatParameter ("lfo1Depth", "lfo 1 depth", linear (0.0f, 1.0f), 0.0f));
    p.push_back (makeChoiceParameter ("lfo1Shape", "lfo 1 shape", lfoShapeChoices(), 0));
    p.push_back (makeChoiceParameter ("lfo1Sync", "lfo 1 sync", lfoSyncChoices(), 0));
    p.push_back (makeFloatParameter ("lfoSyncBpm", "sync bpm", linear (40.0f, 240.0f), 120.0f));
    p.push_back (makeFloatParameter ("lfo1Phase", "lfo 1 phase", linear (-180.0f, 180.0f), 0.0f));
    p.push_back (makeChoiceParameter ("lfo1Retrig", "lfo 1 retrig", lfoRetrigChoices(), 0));

    // Modulation slots; slot 1 defaults to velocity on amp.
    for (int n = 1; n <= numModSlots; ++n)
    {
        // These ids spell the same strings as modSlotId, which the BoundParameterIds test holds
        // against this layout.
        const auto s = juce::String (n);
        const bool first = n == 1;
        // Casting the enums gives item indices: slot 1 defaults to velocity on amp at amount 0.5,
        // and the other slots to off, off and 0.
        p.push_back (makeChoiceParameter ("mod" + s + "Source", "mod " + s + " src", modSourceChoices(),
                                          first ? (int) ModSource::velocity : 0));
        p.push_back (makeChoiceParameter ("mod" + s + "Dest", "mod " + s + " dst", modDestChoices(),
                                          first ? (int) ModDestination::amp : 0));
        p.push_back (makeFloatParameter ("mod" + s + "Amount", "mod " + s + " amt", linear (-1.0f, 1.0f), first ? 0.5f : 0.0f));
        p.push_back (makeChoiceParameter ("matrix" + s + "Curve", "mod " + s + " curve", curveChoices(), 0));
    }

    // jassert fires only in debug builds; it catches a layout whose count differs from
    // numParameters, which is 82 here: 9 + 14 + 9 + 7 + 10 + 4 + 6 + 7 + 16.
    jassert (p.size() == (size_t) numParameters);
    return { p.begin(), p.end() };
}
} // namespace vorrels
