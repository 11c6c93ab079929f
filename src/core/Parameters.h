#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorrels
{
// Choice lists, shared where parameters offer the same items. Item texts are the saved and shown names.
const juce::StringArray& waveChoices();
const juce::StringArray& mixModeChoices();
const juce::StringArray& phaseModeChoices();
const juce::StringArray& subModeChoices();
const juce::StringArray& detuneModeChoices();
const juce::StringArray& stereoModeChoices();
const juce::StringArray& octaveChoices();
const juce::StringArray& driveModeChoices();
const juce::StringArray& filterModelChoices();
const juce::StringArray& noiseColourChoices();
const juce::StringArray& drivePositionChoices();
const juce::StringArray& subRoutingChoices();
const juce::StringArray& lfoShapeChoices();
const juce::StringArray& lfoSyncChoices();
const juce::StringArray& lfoRetrigChoices();
const juce::StringArray& curveChoices();
const juce::StringArray& modSourceChoices();
const juce::StringArray& modDestChoices();

/** Index of a modulation source: the item index of "mod1Source".."mod4Source". */
enum class ModSource : int
{
    none = 0,
    velocity,
    key,
    modWheel,
    aftertouch,
    lfo1,
    dcwEnv1,
    dcwEnv2,
    count
};

/** Index of a modulation destination: the item index of "mod1Dest".."mod4Dest". */
enum class ModDestination : int
{
    none = 0,
    cutoff,
    drive,
    amp,
    osc1Dcw,
    osc2Dcw,
    subLevel,
    pitch,
    osc1Level,
    osc2Level,
    osc2Detune,
    osc2DetuneHz,
    osc2Phase,
    subDcw,
    resonance,
    filterEnv,
    drift,
    lfo1Rate,
    lfo1Depth,
    output,
    noiseLevel,
    osc1Pw,
    osc2Pw,
    count
};

constexpr int numParameters = 82;
constexpr int numModSlots = 4;

/** Range from min to max whose geometric mean sits at mid travel; skew 0.4 when a bound is not positive. */
juce::NormalisableRange<float> makeLogSkewRange (float min, float max);

/** The range of every attack, decay and release, in seconds. */
juce::NormalisableRange<float> makeTimeRange();

using ParameterVector = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

std::unique_ptr<juce::RangedAudioParameter> makeFloatParameter (const juce::String& id, const juce::String& name,
                                                                juce::NormalisableRange<float> range, float defaultValue);
std::unique_ptr<juce::RangedAudioParameter> makeChoiceParameter (const juce::String& id, const juce::String& name,
                                                                 const juce::StringArray& choices, int defaultIndex);
std::unique_ptr<juce::RangedAudioParameter> makeBoolParameter (const juce::String& id, const juce::String& name,
                                                               bool defaultValue);

/** Appends prefix + Attack, Decay, Sustain, Release, in that order. */
void addEnvelopeParameters (ParameterVector& parameters, const juce::String& idPrefix, const juce::String& namePrefix,
                            float attack, float decay, float sustain, float release);

/** The 82 parameters of the instrument, in their fixed order of creation. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace vorrels
