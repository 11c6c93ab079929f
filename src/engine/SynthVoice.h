#pragma once

#include "engine/Adsr.h"
#include "engine/DcBlocker.h"
#include "engine/HalfBandDecimator.h"
#include "engine/LastResult.h"
#include "engine/Lfo.h"
#include "engine/ModulationMatrix.h"
#include "engine/NoiseGenerator.h"
#include "engine/Oscillator.h"
#include "engine/Saturator.h"
#include "engine/VoiceFilter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vorrels
{
/**
    The single monophonic voice: two phase-distortion oscillators per channel, sub oscillators, noise,
    drive and filter at twice the device rate, then envelopes, modulation and the output stage.

    Audio thread only, after prepare(). Parameters are found by id in prepare() and read through
    their raw values; nothing under render() allocates, locks or waits.
*/
class SynthVoice
{
public:
    explicit SynthVoice (juce::AudioProcessorValueTreeState& state);

    void prepare (double newSampleRate, int maximumBlockSize);

    /** The oversampling's latency in whole device samples. */
    int latencySamples() const noexcept;

    /** note 0..127 as received (the octave is applied here), velocity 0..1. */
    void noteOn (int note, float noteVelocity, bool legato) noexcept;
    void releaseAll() noexcept;

    /** Adds the voice's output to buffer from startSample for numSamples. */
    void render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    /** Stops at once and clears every memory of the signal path (the processor's last resort when
        a block came out non-finite). Audio thread; allocates nothing. */
    void silence() noexcept;

    /** Every parameter id prepare() looks up, for the check that the layout holds each. */
    static juce::StringArray boundParameterIds();

    // Inputs written by the processor on the audio thread.
    std::atomic<float> modWheel { 0.0f };
    std::atomic<float> aftertouch { 0.0f };
    float pitchBendSemitones = 0.0f;
    float tempoBpm = 0.0f;

    /** Note of the last noteOn (before the octave offset), -1 after releaseAll. */
    int soundingNote = -1;

    /** False while the voice is at rest: render() then writes nothing and does no arithmetic. */
    bool isSounding() const noexcept { return ampEnvelope.isActive(); }

    // Read-only views for tests and tools.
    float getCurrentPitch() const noexcept { return currentPitch; }
    float getTargetPitch() const noexcept { return targetPitch; }
    float getGlideCoefficient() const noexcept { return glideCoefficient; }

private:
    enum Smoother
    {
        osc1Gain, osc2Gain, subGain, driveDb, detuneCents, detuneHz, osc1DcwDepth, osc2DcwDepth, drift, subDcw,
        resonance, filterEnvAmount, outputGain, wheel, pressure, pitchBend, lfoRate, lfoDepth, lfoPhase,
        noiseLevel, noiseRouting, osc1PulseWidth, osc2PulseWidth, driveMakeup,
        filterAttack, filterDecay, filterSustain, filterRelease, driveEnabled, filterEnabled,
        numSmoothers
    };

    /** Raw parameter values, bound by id in prepare(); null reads as 0. */
    struct Bound
    {
        std::atomic<float>* phaseMode = nullptr;
        std::atomic<float>* mixMode = nullptr;
        std::atomic<float>* detuneMode = nullptr;
        std::atomic<float>* stereoMode = nullptr;
        std::atomic<float>* osc1Wave = nullptr;
        std::atomic<float>* osc2Wave = nullptr;
        std::atomic<float>* subWave = nullptr;
        std::atomic<float>* subMode = nullptr;
        std::atomic<float>* syncOsc1 = nullptr;
        std::atomic<float>* syncOsc2 = nullptr;
        std::atomic<float>* driveMode = nullptr;
        std::atomic<float>* drivePosition = nullptr;
        std::atomic<float>* driveAutoMakeup = nullptr;
        std::atomic<float>* filterModel = nullptr;
        std::atomic<float>* noiseColour = nullptr;
        std::atomic<float>* subRouting = nullptr;
        std::atomic<float>* velToFilterEnv = nullptr;
        std::atomic<float>* velToDrive = nullptr;
        std::atomic<float>* osc2PhaseOffset = nullptr;
        std::atomic<float>* lfo1Retrig = nullptr;
        std::atomic<float>* glideTime = nullptr;
        std::atomic<float>* octave = nullptr;
        std::atomic<float>* osc1Level = nullptr;
        std::atomic<float>* osc2Level = nullptr;
        std::atomic<float>* subLevel = nullptr;
        std::atomic<float>* drive = nullptr;
        std::atomic<float>* osc2Detune = nullptr;
        std::atomic<float>* osc2DetuneHz = nullptr;
        std::atomic<float>* osc1DcwDepth = nullptr;
        std::atomic<float>* osc2DcwDepth = nullptr;
        std::atomic<float>* oscDrift = nullptr;
        std::atomic<float>* subDcwDepth = nullptr;
        std::atomic<float>* filterCutoff = nullptr;
        std::atomic<float>* filterReso = nullptr;
        std::atomic<float>* filterEnvAmount = nullptr;
        std::atomic<float>* outputGain = nullptr;
        std::atomic<float>* lfo1Rate = nullptr;
        std::atomic<float>* lfo1Depth = nullptr;
        std::atomic<float>* lfo1Phase = nullptr;
        std::atomic<float>* noiseLevel = nullptr;
        std::atomic<float>* noiseRouting = nullptr;
        std::atomic<float>* osc1PulseWidth = nullptr;
        std::atomic<float>* osc2PulseWidth = nullptr;
        std::atomic<float>* driveGain = nullptr;
        std::atomic<float>* driveEnabled = nullptr;
        std::atomic<float>* filterEnabled = nullptr;
        std::atomic<float>* lfo1Shape = nullptr;
        std::atomic<float>* lfo1Sync = nullptr;

        struct Slot { std::atomic<float>* source = nullptr; std::atomic<float>* destination = nullptr;
                      std::atomic<float>* amount = nullptr; std::atomic<float>* curve = nullptr; };
        std::array<Slot, 4> slots;

        struct EnvelopeGroup { std::atomic<float>* attack = nullptr; std::atomic<float>* decay = nullptr;
                               std::atomic<float>* sustain = nullptr; std::atomic<float>* release = nullptr; };
        EnvelopeGroup amp, filter, osc1Dcw, osc2Dcw;
    };

    /** A raw parameter value; missing or non-finite (a host may send anything) reads as 0. */
    static float read (const std::atomic<float>* value) noexcept
    {
        const float v = value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
        return std::isfinite (v) ? v : 0.0f;
    }
    static int readInt (const std::atomic<float>* value) noexcept { return (int) read (value); }

    void bindParameters();

    /** Calls bind (id, value) for every raw value of b, in one fixed order: the one table of the voice's ids. */
    template <typename Bind>
    static void forEachBinding (Bound& b, Bind&& bind);

    void updateSmootherTargets() noexcept;
    void snapshotModSlots() noexcept;
    void updateEnvelopeSettings() noexcept;
    void retuneToOctave() noexcept;
    void updateSourceSettings() noexcept;
    void updateModes() noexcept;
    void applyAllParametersNow() noexcept;
    void updateGlideCoefficient() noexcept;
    void updateVelocityFactors() noexcept;
    void updateLfo (float rateHz, float divisionSource, float phaseDegrees) noexcept;
    void resetPhases() noexcept;
    void setOsc2StartPhase (float modulationDegrees) noexcept;
    std::array<Adsr*, 8> envelopes() noexcept;
    void restWhenSilent() noexcept;
    void clearSignalMemories() noexcept;
    void snapSmoothers() noexcept;

    void renderBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    /** What the device-rate control hands the oversampled loop. */
    struct ControlValues
    {
        float g1 = 0.0f, g2 = 0.0f, gs = 0.0f; // oscillator 1, 2 and sub levels
        float preGain = 0.0f;                  // noise into the mix
        float makeup = 1.0f, driveMix = 0.0f, filterMix = 0.0f;
        bool ring = false;
    };

    /** The parts of a device sample's control values, by what a modulation destination reaches. */
    enum ControlGroup : unsigned
    {
        pitchGroup = 1,   // oscillator and sub frequencies
        shapeGroup = 2,   // DCW depths, drift, pulse widths
        levelGroup = 4,   // oscillator and sub levels
        driveGroup = 8,
        filterGroup = 16, // cutoff
        resonanceGroup = 32,
        outputGroup = 64, // output gain after the amplitude envelope
        noiseGroup = 128,
        allControlGroups = 255
    };
    static unsigned controlGroupOf (ModDestination destination) noexcept;

    /** Settings read once per piece. */
    struct PieceSettings
    {
        bool ring = false, hzDetune = false, monoDetune = false, autoMakeup = false;
        bool lfoHeard = false; // a slot reads the LFO
        // For each source that moves on its own (the LFO, DCW envelopes 1 and 2): the groups the
        // slots reading it reach, and whether one of them feeds the LFO's own rate or depth.
        unsigned lfoGroups = 0, env1Groups = 0, env2Groups = 0;
        bool lfoSteersLfo = false, env1SteersLfo = false, env2SteersLfo = false;
    };
    PieceSettings pieceSettings;

    /** A device sample's inputs to its control values besides the modulation: what its envelopes,
        smoothers and glide gave. */
    struct ControlInputs
    {
        float filterEnvelope = 0.0f, wheel = 0.0f, pressure = 0.0f, e1 = 0.0f, e2 = 0.0f;
        float lfoScale = 0.0f; // the LFO's depth with its modulation, 0..1
        float bend = 0.0f, detuneCents = 0.0f, detuneHz = 0.0f;
        float osc1Dcw = 0.0f, osc2Dcw = 0.0f, drift = 0.0f, subDcw = 0.0f, osc1PulseWidth = 0.0f, osc2PulseWidth = 0.0f;
        float g1 = 0.0f, g2 = 0.0f, gs = 0.0f;
        float driveDb = 0.0f, makeup = 0.0f, driveEnabled = 0.0f, filterEnabled = 0.0f;
        float cutoff = 0.0f, filterEnvAmount = 0.0f, resonance = 0.0f;
        float amp = 0.0f, output = 0.0f, noiseRouting = 0.0f, noiseLevel = 0.0f;
    };

    /** The last device sample's control values. While valid, every smoother has settled, the blocks
        already hold the values, and only what moves on its own is moved: the LFO, a glide, envelopes
        on their way, and the values those reach. */
    struct HeldControl
    {
        ControlValues values;
        ControlInputs inputs;
        ModulationSums sums;
        float lfoSource = 0.0f; // the LFO as the slots read it
        bool gliding = false, envelopesMove = false;
        float gain = 0.0f;      // output gain after the amplitude envelope
        float postGain = 0.0f;  // noise after the filter
        bool valid = false;
    };
    HeldControl heldControl;

    /** Reads every setting the voice takes once per piece, passing them on to the blocks. */
    void setUpPiece() noexcept;

    /** Takes a fresh look at every raw input setUpPiece reads; true when any differs from the last
        look, bit for bit. */
    bool readPieceInputs() noexcept;

    // Those inputs: every bound parameter and the performance inputs, as last seen.
    static constexpr size_t maxWatchedInputs = 96;
    std::array<const std::atomic<float>*, maxWatchedInputs> watchedInputs {};
    std::array<std::uint32_t, maxWatchedInputs> watchedBits {};
    size_t numWatchedInputs = 0;
    std::array<float, 2> seenPlainInputs {}; // pitch bend and tempo

    // Set where the voice changes outside a piece (note on and off, silence, prepare), and while the
    // filter envelope's times ramp: the next piece sets up whatever its inputs.
    bool setUpDue = true;

    /** Device sample j's control: smoothers, envelopes, modulation, and every value the blocks read. */
    void updateControl (int j, PieceSettings piece) noexcept;
    /** Device sample j while the control holds. */
    void advanceHeldControl (int j, PieceSettings piece) noexcept;
    /** The LFO's value for this sample, taken ahead by the last held sample or worked out now. */
    float nextLfoValue() noexcept;
    /** True while the next glide step would still change the pitch. */
    bool glideMoves() const noexcept;
    /** True when all four envelopes hold their value. */
    bool envelopesHold() const noexcept;
    /** Device sample j's output gain and its noise after the filter, from the held values. */
    void writeSampleGains (int j) noexcept;
    /** The cutoff in Hz for these inputs and sums. */
    float cutoffFor (const ControlInputs& in, const ModulationSums& sums) noexcept;
    ModSourceValues sourcesFor (const ControlInputs& in, float lfoSource) const noexcept;
    /** Works out the control values of the given groups from inputs and modulation sums. */
    void applyControl (const ControlInputs& in, const ModulationSums& sums, PieceSettings piece, unsigned groups) noexcept;
    /** Notes whether both channels now get the same input; the right channel catches up if not. */
    void noteWhetherInputsAlike() noexcept;

    /** One oversampled sample of both channels through mix, drive and filter. */
    void renderOversampledPair (const ControlValues& control, float* left, float* right) noexcept;

    /** renderOversampledPair while both channels render and nothing fades. */
    void renderChannelsSideBySide (const ControlValues& control, float* left, float* right) noexcept;

    /** One channel's blocks, for the per-channel part of an oversampled sample. */
    struct Channel
    {
        Oscillator& osc1;
        Oscillator& osc2;
        SubOscillator& sub;
        NoiseGenerator& noise;
        DcBlocker& mixDc;
        Saturator& saturator;
        VoiceFilter& filter;
        Saturator& spareSaturator;
        VoiceFilter& spareFilter;
    };

    /** While the drive position fades: the weights of the old order's chain and the new one's. */
    struct ChainFade
    {
        bool active = false;
        float oldWeight = 1.0f, newWeight = 0.0f;
    };

    /** Mix, drive and filter of one channel for one oversampled sample. */
    float renderChannelSample (const Channel& ch, const ControlValues& control, float pre, float post,
                               const ChainFade& fade) noexcept;

    /** Oscillators, noise and the mix's DC blocker of one channel with its sub sample (at its
        level): the chain's input. */
    float renderChannelSource (const Channel& ch, const ControlValues& control, float pre, float sub) noexcept;

    /** Drive and filter of one channel in the present order, or in both orders while the drive
        position fades. */
    float renderChannelChain (const Channel& ch, const ControlValues& control, float x, const ChainFade& fade) noexcept;

    /** True when the right channel's blocks hold exactly the left channel's state. */
    bool channelsMatch() const noexcept;

    /** Ends a stretch where the left channel stood for both: the right blocks take its state. */
    void catchUpRightChannel() noexcept;
    void finishDrivePositionFade() noexcept;

    juce::AudioProcessorValueTreeState& parameters;

    Oscillator osc1L, osc1R, osc2L, osc2R;
    SubOscillator subL, subR;
    DcBlocker mixDcL, mixDcR, outDcL, outDcR;
    Saturator saturatorL, saturatorR;
    VoiceFilter filterL, filterR;
    NoiseGenerator noiseL, noiseR;
    Saturator spareSaturatorL, spareSaturatorR;
    VoiceFilter spareFilterL, spareFilterR;
    Adsr ampEnvelope, filterEnvelope, dcwEnvelope1, dcwEnvelope2;
    Lfo lfo;
    Lfo lfoBeforeLookahead;          // the LFO before the lookahead moved it on
    float lfoLookahead = 0.0f;       // the value for the next sample, while valid
    bool lfoLookaheadValid = false;  // only ever within a block
    ModulationSums sumsAhead;        // the sums for that value where it moves the cutoff, while valid
    float sumsAheadSource = 0.0f;
    bool sumsAheadValid = false;     // only ever within a block
    HalfBandDecimator decimator;

    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, numSmoothers> smoothers;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> cutoffSmoother { 1.0f };

    Bound bound;

    double sampleRate = 44100.0;
    bool prepared = false;
    float currentPitch = 0.0f, targetPitch = 0.0f;
    float glideCoefficient = 1.0f;
    float velocity = 1.0f;
    float keyTrack = 0.5f;
    float filterEnvVelocityFactor = 1.0f, driveVelocityFactor = 1.0f;
    int drivePosition = 0, previousDrivePosition = 0;
    int subRouting = 0, previousSubRouting = 0;
    int drivePositionFadeRemaining = 0, drivePositionFadeLength = 1;
    int subRoutingFadeRemaining = 0, subRoutingFadeLength = 1;
    int outputFadeLength = 1, outputFadeRemaining = 0;

    // While the two channels hold the same state and get the same input (mono detune or none, no
    // drift, no noise before the filter) they give the same samples: the left channel is rendered
    // alone and stands for both, and the right channel's blocks are left behind until that ends.
    bool rightFollowsLeft = false;
    bool lastSampleAlike = false; // the previous device sample gave both channels the same input
    std::array<ModSlot, 4> modSlots {};
    std::array<ModSlot, 4> activeSlots {}; // the slots that sum anything, in order
    size_t numActiveSlots = 0;
    juce::NormalisableRange<float> lfoRateRange { 0.05f, 20.0f };
    float lfoRateModulation = 0.0f, lfoDepthModulation = 0.0f;

    // Set by a phase reset: the next device sample gives oscillator 2 its start phase from that
    // sample's own "osc2 phase" routing, so the note's velocity and key count, not the last note's.
    bool osc2PhasePending = false;

    /** The most a modulated level may reach: the linear gain of its parameter's maximum. */
    struct LevelCeilings
    {
        float osc1 = 1.9952623f, osc2 = 1.9952623f, sub = 1.0f, noise = 1.0f, output = 1.9952623f;
    };
    LevelCeilings levelCeilings;
    float lastDivisionSource = -1.0f, lastDivisionNormalised = 0.0f;

    // Costly conversions of inputs that hold still for most of a note, worked out on change only.
    LastResult bendFactor, pitchFrequency, detuneRatio, driveGainOf, cutoffRatio;

    // The auto makeup of the last mode and drive: a held drive works its curve out once.
    float cachedAutoMakeup (int mode, float clampedDriveDb) noexcept;
    int autoMakeupMode = -1;
    float autoMakeupDrive = std::numeric_limits<float>::quiet_NaN();
    float autoMakeupValue = 1.0f;
    LastResult glideCoefficientOf;
    LastResult osc1LevelGain, osc2LevelGain, subLevelGain, outputLevelGain, noiseLevelGain, makeupLevelGain;
    struct LfoSettings
    {
        float rateHz, divisionSource, phaseDegrees;
        int shape;
        bool synced;
        bool operator== (const LfoSettings& o) const noexcept
        {
            return rateHz == o.rateHz && divisionSource == o.divisionSource && phaseDegrees == o.phaseDegrees
                   && shape == o.shape && synced == o.synced;
        }
    };
    LfoSettings lastLfoSettings {};
    bool lfoSettingsKnown = false; // lastLfoSettings holds what the LFO was last given

    juce::AudioBuffer<float> workBuffer;
    std::vector<float> oversampledLeft, oversampledRight; // two samples per device sample
    std::vector<float> gainBuffer, postNoiseL, postNoiseR;
    int pieceLength = 64;
};
} // namespace vorrels
