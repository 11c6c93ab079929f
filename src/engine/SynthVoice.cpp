// Voice set-up, parameter binding, note start and release, glide and smoothing.
#include "engine/SynthVoice.h"

#include "core/ParameterIds.h"
#include "engine/DriveMakeup.h"
#include "engine/Waveforms.h"

#include <cmath>

namespace vorrels
{
namespace
{
    // Converts decibels to a linear gain as 10^(dB/20), so 6 dB gives about 1.995 and 0 dB gives
    // 1. At -90 dB or below it returns exactly 0, so the bottom of a level's range mutes instead
    // of leaving a tiny leftover gain.
    float gainFromDb (float db) noexcept { return db > -90.0f ? std::pow (10.0f, db * 0.05f) : 0.0f; }

    // Scales a pitch of 0..127 to a key-track value of 0..1. For example, pitch 60 gives about
    // 0.472 and pitch 127 gives 1.0.
    constexpr float semitonesPerKeyTrack = 0.007874016f; // 1/127
}

// Only a reference to the state is kept, so the state must outlive the voice. Parameters are
// looked up later, in prepare().
SynthVoice::SynthVoice (juce::AudioProcessorValueTreeState& state)
    : parameters (state)
{
    // The audio thread reads the makeup tables: build them now.
    autoMakeupGain (0, 0.0f);
}

int SynthVoice::latencySamples() const noexcept
{
    return (int) decimator.latencyInSamples();
}

void SynthVoice::prepare (double newSampleRate, int maximumBlockSize)
{
    // Runs before any block is reset or re-rated, so that a stretch where the left channel stood
    // for both ends with the right blocks holding its state. Clearing lastSampleAlike then makes
    // the next sample decide afresh whether the channels match.
    catchUpRightChannel();
    lastSampleAlike = false;
    sampleRate = newSampleRate;
    // The oscillators, subs, saturators, filters and mix DC blockers run at twice the device rate.
    // Noise, output DC blockers, envelopes and the LFO stay at the device rate. At 48 kHz that is
    // 96 kHz.
    const double fs2 = 2.0 * newSampleRate;

    for (auto* osc : { &osc1L, &osc1R, &osc2L, &osc2R })
        osc->prepare (fs2);

    for (auto* sub : { &subL, &subR })
    {
        sub->sampleRate = fs2;
        // A rate of zero gives an inverse of 0 rather than a division by zero.
        sub->inverseSampleRate = fs2 > 0.0 ? 1.0f / (float) fs2 : 0.0f;
        sub->phase = 0.0f;
        sub->phaseIncrement = 0.0f;
    }

    // Each oscillator gets its own fixed drift seed, so left and right drift apart, and a second
    // prepare starts the same sequences again.
    osc1L.driftRandomState = 0xA1A1A1A1u;
    osc1R.driftRandomState = 0xA2A2A2A2u;
    osc2L.driftRandomState = 0xB1B1B1B1u;
    osc2R.driftRandomState = 0xB2B2B2B2u;

    // Every mode switch crossfades over 5 ms at the oversampled rate.
    const int fadeLength = juce::jmax (1, (int) (fs2 * 0.005 + 0.5));
    // The fade length is rounded to whole oversampled samples, with at least 1. At 48 kHz: 96000 ×
    // 0.005 + 0.5 = 480.5, which truncates to 480. The spare saturators and filters get the same
    // length as the main ones, since the drive-position fade swaps them.
    for (auto* s : { &saturatorL, &saturatorR, &spareSaturatorL, &spareSaturatorR })
        s->prepare (fadeLength);
    for (auto* f : { &filterL, &filterR, &spareFilterL, &spareFilterR })
        f->prepare (fs2, fadeLength);
    // The drive-position and sub-routing fades share this length. A remaining count of 0 means no
    // fade is under way.
    drivePositionFadeLength = subRoutingFadeLength = fadeLength;
    drivePositionFadeRemaining = subRoutingFadeRemaining = 0;

    noiseL.prepare (newSampleRate, 0xA1B2C3D4u);
    noiseR.prepare (newSampleRate, 0xD4C3B2A1u);

    // Sync pairs oscillator 1 with oscillator 2 within one channel, never across channels. These
    // are pointers into this voice, so they are set again on every prepare.
    osc1L.syncPartner = &osc2L;
    osc2L.syncPartner = &osc1L;
    osc1R.syncPartner = &osc2R;
    osc2R.syncPartner = &osc1R;

    mixDcL.prepare (fs2, 15.0f);
    mixDcR.prepare (fs2, 15.0f);
    outDcL.prepare (newSampleRate, 10.0f);
    outDcR.prepare (newSampleRate, 10.0f);

    for (auto* env : { &ampEnvelope, &filterEnvelope, &dcwEnvelope1, &dcwEnvelope2 })
        env->setSampleRate (newSampleRate);

    // A second prepare renders exactly what the first did: every envelope, performance input and
    // note memory starts from rest, as at construction.
    for (auto* env : envelopes())
        env->reset();
    modWheel.store (0.0f);
    aftertouch.store (0.0f);
    pitchBendSemitones = 0.0f;
    currentPitch = targetPitch = 0.0f;
    glideCoefficient = 1.0f;
    velocity = 1.0f;
    keyTrack = 0.5f;
    filterEnvVelocityFactor = driveVelocityFactor = 1.0f;

    lfo.prepare (newSampleRate, 0x010F010Fu);

    // render() cuts calls into pieces no longer than this. Every scratch buffer is sized from it:
    // two oversampled floats per device sample, one for the gain and post-noise buffers. A maximum
    // block of 512 gives 512 and 1024 floats; a maximum block of 32 still gives 64.
    pieceLength = juce::jmax (maximumBlockSize, 64);
    decimator.reset();
    oversampledLeft.assign ((size_t) (2 * pieceLength), 0.0f);
    oversampledRight.assign ((size_t) (2 * pieceLength), 0.0f);

    gainBuffer.assign ((size_t) pieceLength, 0.0f);
    postNoiseL.assign ((size_t) pieceLength, 0.0f);
    postNoiseR.assign ((size_t) pieceLength, 0.0f);

    // This is the fade-in a note gets when it starts from rest, 3 ms at the device rate. At 48
    // kHz, 144 + 0.5 truncates to 144 samples.
    outputFadeLength = juce::jmax (1, (int) (newSampleRate * 0.003 + 0.5));
    outputFadeRemaining = 0;

    // The buffer is resized only when its shape differs, so a repeated prepare with the same sizes
    // does not reallocate.
    if (workBuffer.getNumChannels() != 2 || workBuffer.getNumSamples() != pieceLength)
        workBuffer.setSize (2, pieceLength);

    // Binding must come before the smoother, slot and LFO set-up below, because those read the
    // bound pointers. Until bound they are null and read as 0.
    bindParameters();

    // This is a 5 ms linear ramp in device samples, rounded down: floor(48000 × 0.005) = 240
    // steps.
    const int rampSteps = (int) std::floor (newSampleRate * 0.005);
    for (auto& s : smoothers)
        s.reset (rampSteps);
    cutoffSmoother.reset (rampSteps);

    // Targets are taken from the current parameters, the slots are copied, and then the smoothers
    // jump to their targets. Without the jump, the first note would ramp up from the zeroed values
    // left by reset.
    updateSmootherTargets();
    snapshotModSlots();
    snapSmoothers();

    // The smoothed LFO rate serves both as the rate in Hz and as the source of the tempo-sync
    // division.
    updateLfo (smoothers[lfoRate].getCurrentValue(), smoothers[lfoRate].getCurrentValue(),
               smoothers[lfoPhase].getCurrentValue());

    soundingNote = -1;
    lfoRateModulation = lfoDepthModulation = 0.0f;
    osc2PhasePending = false;
    // setUpDue makes the first piece read every setting. A non-positive rate leaves the voice
    // unprepared, so noteOn() and render() do nothing.
    setUpDue = true;
    prepared = newSampleRate > 0.0;
}

// This one list feeds both bindParameters() and boundParameterIds(). A parameter added here is
// therefore both bound and checked. The call order is also the order of watchedInputs after the
// two performance inputs.
template <typename Bind>
void SynthVoice::forEachBinding (Bound& b, Bind&& bind)
{
    bind ("phaseMode", b.phaseMode);
    bind ("mode", b.mixMode);
    bind ("detuneMode", b.detuneMode);
    bind ("stereoMode", b.stereoMode);
    bind ("osc1Wave", b.osc1Wave);
    bind ("osc2Wave", b.osc2Wave);
    bind ("subWave", b.subWave);
    bind ("subMode", b.subMode);
    bind ("syncOsc1", b.syncOsc1);
    bind ("syncOsc2", b.syncOsc2);
    bind ("driveMode", b.driveMode);
    bind ("drivePosition", b.drivePosition);
    bind ("driveAutoMakeup", b.driveAutoMakeup);
    bind ("filterModel", b.filterModel);
    bind ("noiseColour", b.noiseColour);
    bind ("subRouting", b.subRouting);
    bind ("velToFilterEnv", b.velToFilterEnv);
    bind ("velToDrive", b.velToDrive);
    bind ("osc2PhaseOffset", b.osc2PhaseOffset);
    bind ("lfo1Retrig", b.lfo1Retrig);
    bind ("glideTime", b.glideTime);
    bind ("octave", b.octave);
    bind ("osc1Level", b.osc1Level);
    bind ("osc2Level", b.osc2Level);
    bind ("subLevel", b.subLevel);
    bind ("drive", b.drive);
    bind ("osc2Detune", b.osc2Detune);
    bind ("osc2DetuneHz", b.osc2DetuneHz);
    bind ("osc1DcwDepth", b.osc1DcwDepth);
    bind ("osc2DcwDepth", b.osc2DcwDepth);
    bind ("oscDrift", b.oscDrift);
    bind ("subDcwDepth", b.subDcwDepth);
    bind ("filterCutoff", b.filterCutoff);
    bind ("filterReso", b.filterReso);
    bind ("filterEnvAmount", b.filterEnvAmount);
    bind ("outputGain", b.outputGain);
    bind ("lfo1Rate", b.lfo1Rate);
    bind ("lfo1Depth", b.lfo1Depth);
    bind ("lfo1Phase", b.lfo1Phase);
    bind ("noiseLevel", b.noiseLevel);
    bind ("noiseRouting", b.noiseRouting);
    bind ("osc1PulseWidth", b.osc1PulseWidth);
    bind ("osc2PulseWidth", b.osc2PulseWidth);
    bind ("driveGain", b.driveGain);
    bind ("driveEnabled", b.driveEnabled);
    bind ("filterEnabled", b.filterEnabled);
    bind ("lfo1Shape", b.lfo1Shape);
    bind ("lfo1Sync", b.lfo1Sync);

    // Slot ids count from 1. Four slots give 16 ids.
    for (int n = 0; n < (int) b.slots.size(); ++n)
    {
        auto& slot = b.slots[(size_t) n];
        bind (modSlotId (n + 1, ModSlotPart::source), slot.source);
        bind (modSlotId (n + 1, ModSlotPart::destination), slot.destination);
        bind (modSlotId (n + 1, ModSlotPart::amount), slot.amount);
        bind (modSlotId (n + 1, ModSlotPart::curve), slot.curve);
    }

    // Each id is the prefix plus a stage name, for example "amp" + "Attack" gives "ampAttack".
    const auto group = [&bind] (const juce::String& prefix, Bound::EnvelopeGroup& envelope) {
        bind (prefix + "Attack", envelope.attack);
        bind (prefix + "Decay", envelope.decay);
        bind (prefix + "Sustain", envelope.sustain);
        bind (prefix + "Release", envelope.release);
    };
    group ("amp", b.amp);
    group ("filter", b.filter);
    group ("osc1Dcw", b.osc1Dcw);
    group ("osc2Dcw", b.osc2Dcw);
}

namespace
{
    // The parameters whose range the voice reads: the LFO rate's, and the tops of the levels.
    constexpr const char* lfoRateId = "lfo1Rate";
    // The order here must match the order of the fields in the levelCeilings initialiser in
    // bindParameters(): osc1, osc2, sub, noise, output.
    constexpr const char* ceilingIds[] = { "osc1Level", "osc2Level", "subLevel", "noiseLevel", "outputGain" };
} // namespace

// A default Bound serves only to walk the ids, and the lambda ignores its pointers. The LFO-rate
// and ceiling ids are then added again even though forEachBinding already lists them, so the
// result holds them twice.
juce::StringArray SynthVoice::boundParameterIds()
{
    juce::StringArray ids;
    Bound unbound;
    forEachBinding (unbound, [&ids] (const juce::String& id, std::atomic<float>*&) { ids.add (id); });
    ids.add (lfoRateId);
    for (auto* id : ceilingIds)
        ids.add (id);
    return ids;
}

// The static_assert works because Bound holds only pointers: 48 single values, 16 slot values and
// 16 envelope values make 80, plus the two performance inputs makes 82, which fits within 96.
void SynthVoice::bindParameters()
{
    // Every bound value is watched for changes between pieces, with the performance inputs.
    static_assert (maxWatchedInputs >= sizeof (Bound) / sizeof (std::atomic<float>*) + 2);
    // The count starts from 0 so that a second prepare overwrites the list rather than appending
    // past it.
    numWatchedInputs = 0;
    const auto watch = [this] (const std::atomic<float>* value) {
        // An id the layout lacks binds null. It is not watched, and read() gives 0 for it.
        if (value != nullptr)
            watchedInputs[numWatchedInputs++] = value;
    };
    watch (&modWheel);
    watch (&aftertouch);
    forEachBinding (bound, [this, &watch] (const juce::String& id, std::atomic<float>*& value) {
        value = parameters.getRawParameterValue (id);
        watch (value);
    });

    // If the rate parameter is missing, the range keeps its default of 0.05..20.
    if (auto* rate = parameters.getParameter (lfoRateId))
        lfoRateRange = rate->getNormalisableRange();
    // No clamped rate equals -1, so the next updateLfo() converts the division again under the new
    // range.
    lastDivisionSource = -1.0f;

    const auto ceiling = [this] (const char* id, float fallback) {
        auto* parameter = parameters.getParameter (id);
        // A ceiling is the linear gain of its parameter's maximum, for example 6 dB gives about
        // 1.995. If the parameter is missing, the previous ceiling is kept.
        return parameter != nullptr ? gainFromDb (parameter->getNormalisableRange().end) : fallback;
    };
    levelCeilings = { ceiling (ceilingIds[0], levelCeilings.osc1), ceiling (ceilingIds[1], levelCeilings.osc2),
                      ceiling (ceilingIds[2], levelCeilings.sub), ceiling (ceilingIds[3], levelCeilings.noise),
                      ceiling (ceilingIds[4], levelCeilings.output) };
    // Both caches are dropped so the next update works its values out again with the new rate and
    // bindings.
    lfoSettingsKnown = false;
    glideCoefficientOf.forget();
}

void SynthVoice::updateSmootherTargets() noexcept
{
    auto& b = bound;
    auto set = [this] (int index, float target) { smoothers[(size_t) index].setTargetValue (target); };
    // Unlike read(), a missing filter-envelope time falls back to a usable default rather than 0.
    const auto orDefault = [] (const std::atomic<float>* p, float fallback) { return p != nullptr ? read (p) : fallback; };

    // Level gains go through their LastResult caches, so pow runs only when the dB value changes.
    set (osc1Gain, osc1LevelGain.of (read (b.osc1Level), gainFromDb));
    set (osc2Gain, osc2LevelGain.of (read (b.osc2Level), gainFromDb));
    // The sub level mutes only at -110 dB or below. For example, -100 dB gives 1e-5 here, where
    // gainFromDb would give 0.
    set (subGain, subLevelGain.of (read (b.subLevel), [] (float db) {
             return db > -110.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
         }));
    set (driveDb, read (b.drive));
    set (detuneCents, read (b.osc2Detune));
    set (detuneHz, read (b.osc2DetuneHz));
    set (osc1DcwDepth, juce::jlimit (0.0f, 1.0f, read (b.osc1DcwDepth)));
    set (osc2DcwDepth, juce::jlimit (0.0f, 1.0f, read (b.osc2DcwDepth)));
    set (drift, juce::jlimit (0.0f, 1.0f, read (b.oscDrift)));
    set (subDcw, juce::jlimit (0.0f, 1.0f, read (b.subDcwDepth)));
    set (resonance, juce::jlimit (0.0f, 1.0f, read (b.filterReso)));
    set (filterEnvAmount, read (b.filterEnvAmount));
    set (outputGain, outputLevelGain.of (read (b.outputGain), gainFromDb));
    set (wheel, modWheel.load (std::memory_order_relaxed));
    set (pressure, aftertouch.load (std::memory_order_relaxed));
    set (pitchBend, pitchBendSemitones);
    set (lfoRate, juce::jlimit (0.05f, 20.0f, read (b.lfo1Rate)));
    set (lfoDepth, juce::jlimit (0.0f, 1.0f, read (b.lfo1Depth)));
    set (lfoPhase, juce::jlimit (-180.0f, 180.0f, read (b.lfo1Phase)));
    set (noiseLevel, noiseLevelGain.of (read (b.noiseLevel), gainFromDb));
    set (noiseRouting, juce::jlimit (0.0f, 1.0f, read (b.noiseRouting)));
    set (osc1PulseWidth, juce::jlimit (0.05f, 0.95f, read (b.osc1PulseWidth)));
    set (osc2PulseWidth, juce::jlimit (0.05f, 0.95f, read (b.osc2PulseWidth)));
    set (driveMakeup, makeupLevelGain.of (read (b.driveGain), gainFromDb));
    set (filterAttack, juce::jlimit (0.0f, 4.0f, orDefault (b.filter.attack, 0.005f)));
    set (filterDecay, juce::jlimit (0.0f, 4.0f, orDefault (b.filter.decay, 0.5f)));
    set (filterSustain, juce::jlimit (0.0f, 1.0f, orDefault (b.filter.sustain, 0.6f)));
    set (filterRelease, juce::jlimit (0.0f, 4.0f, orDefault (b.filter.release, 0.3f)));
    // The switches become 0 or 1 targets, so turning drive or the filter on or off ramps over the
    // smoother steps rather than clicking.
    set (driveEnabled, read (b.driveEnabled) > 0.5f ? 1.0f : 0.0f);
    set (filterEnabled, read (b.filterEnabled) > 0.5f ? 1.0f : 0.0f);

    // The multiplicative ramp ignores a target it already has.
    const float cutoff = juce::jlimit (20.0f, 20000.0f, read (b.filterCutoff));
    if (! juce::approximatelyEqual (cutoff, cutoffSmoother.getTargetValue()))
        cutoffSmoother.setTargetValue (cutoff);
}

// Every smoother jumps to its target with no ramp. This is used at prepare and when a note starts
// from rest.
void SynthVoice::snapSmoothers() noexcept
{
    for (auto& s : smoothers)
        s.setCurrentAndTargetValue (s.getTargetValue());
    cutoffSmoother.setCurrentAndTargetValue (cutoffSmoother.getTargetValue());
}

// The four slots are copied in order. Their ints truncate, so 2.7 gives 2, and the amount is
// clamped to -1..1.
void SynthVoice::snapshotModSlots() noexcept
{
    for (size_t n = 0; n < modSlots.size(); ++n)
    {
        const auto& s = bound.slots[n];
        modSlots[n] = { readInt (s.source), readInt (s.destination), juce::jlimit (-1.0f, 1.0f, read (s.amount)),
                        readInt (s.curve) };
    }
}

// The amplitude and DCW envelopes take raw parameter values. The filter envelope takes the
// smoothed current times, so its settings move gradually while those smoothers ramp. Each
// per-oscillator DCW envelope and its shared dcwEnvelope get the same settings so they stay in
// step.
void SynthVoice::updateEnvelopeSettings() noexcept
{
    const auto settings = [] (const Bound::EnvelopeGroup& g) {
        return Adsr::Parameters { read (g.attack), read (g.decay), read (g.sustain), read (g.release) };
    };

    ampEnvelope.setParameters (settings (bound.amp));
    filterEnvelope.setParameters ({ smoothers[filterAttack].getCurrentValue(), smoothers[filterDecay].getCurrentValue(),
                                    smoothers[filterSustain].getCurrentValue(), smoothers[filterRelease].getCurrentValue() });

    const auto dcw1 = settings (bound.osc1Dcw);
    const auto dcw2 = settings (bound.osc2Dcw);
    osc1L.dcwEnvelope.setParameters (dcw1);
    osc1R.dcwEnvelope.setParameters (dcw1);
    dcwEnvelope1.setParameters (dcw1);
    osc2L.dcwEnvelope.setParameters (dcw2);
    osc2R.dcwEnvelope.setParameters (dcw2);
    dcwEnvelope2.setParameters (dcw2);
}

void SynthVoice::updateGlideCoefficient() noexcept
{
    // Worked out again only when the time changes (prepare forgets it with the rate).
    glideCoefficient = glideCoefficientOf.of (read (bound.glideTime), [this] (float t) {
        // The time is capped at 2 s. At 48 kHz and 0.1 s the coefficient is 1 - exp(-1/4800),
        // about 0.000208 per sample. A time of 0 or less, or a zero rate, gives 1, which means
        // jump to the target at once.
        if (t >= 0.0f && juce::jmin (t, 2.0f) > 0.0f && sampleRate > 0.0)
            return 1.0f - std::exp (-1.0f / ((float) sampleRate * juce::jmin (t, 2.0f)));
        return 1.0f;
    });
}

void SynthVoice::retuneToOctave() noexcept
{
    // With no note held there is nothing to retune.
    if (soundingNote < 0)
        return;

    // Octave value 2 leaves the note as received; each step away moves it 12. For example, note 60
    // at octave 3 gives 72, and at octave 0 gives 36, clamped to 0..127. currentPitch is left
    // alone, so the change glides.
    targetPitch = (float) juce::jlimit (0, 127, soundingNote + 12 * (readInt (bound.octave) - 2));
    keyTrack = targetPitch * semitonesPerKeyTrack;
    updateGlideCoefficient();
}

void SynthVoice::updateSourceSettings() noexcept
{
    const auto* gains = waveformNormalisationGains();
    // Waveforms 0..8 take their normalisation gain from the table; any other value gets 1.
    const auto gainOf = [gains] (int waveform) { return juce::isPositiveAndBelow (waveform, 9) ? gains[waveform] : 1.0f; };

    const int wave1 = readInt (bound.osc1Wave);
    const int wave2 = readInt (bound.osc2Wave);
    for (auto* osc : { &osc1L, &osc1R })
    {
        osc->waveform = wave1;
        osc->level = gainOf (wave1);
    }
    for (auto* osc : { &osc2L, &osc2R })
    {
        osc->waveform = wave2;
        osc->level = gainOf (wave2);
    }

    const int subWave = readInt (bound.subWave);
    for (auto* sub : { &subL, &subR })
    {
        // Any non-zero sub mode selects the phase-distortion shape.
        sub->pdShape = readInt (bound.subMode) != 0;
        sub->waveform = subWave;
        sub->normalisationGain = gainOf (subWave);
    }

    noiseL.colour = noiseR.colour = readInt (bound.noiseColour);
}

void SynthVoice::updateModes() noexcept
{
    updateSourceSettings();

    // changeMode and changeModel are given every chain, spare included, so a later drive-position
    // swap never brings in a stale mode.
    const int driveMode = readInt (bound.driveMode);
    for (auto* s : { &saturatorL, &saturatorR, &spareSaturatorL, &spareSaturatorR })
        s->changeMode (driveMode);

    const int model = readInt (bound.filterModel);
    for (auto* f : { &filterL, &filterR, &spareFilterL, &spareFilterR })
        f->changeModel (model);

    const int position = readInt (bound.drivePosition);
    if (position != drivePosition)
    {
        // For example, with a fade length of 480, switching back when 380 samples remain leaves
        // 480 - 380 = 100 samples after the swap. The jmax keeps at least one sample of fade.
        if (drivePositionFadeRemaining > 0 && position == previousDrivePosition)
        {
            // Switched back mid-fade: the spare chain already runs the order being left, the main one
            // the order wanted. Exchange them and mirror the fade so the mix goes on without a jump.
            std::swap (saturatorL, spareSaturatorL);
            std::swap (saturatorR, spareSaturatorR);
            std::swap (filterL, spareFilterL);
            std::swap (filterR, spareFilterR);
            drivePositionFadeRemaining = juce::jmax (1, drivePositionFadeLength - drivePositionFadeRemaining);
        }
        else
        {
            drivePositionFadeRemaining = drivePositionFadeLength;
        }
        previousDrivePosition = drivePosition;
        drivePosition = position;
    }

    const int routing = readInt (bound.subRouting);
    if (routing != subRouting)
    {
        // This follows the same mirroring as the drive position, but there is no spare chain to
        // exchange: only the count is mirrored.
        subRoutingFadeRemaining = (subRoutingFadeRemaining > 0 && routing == previousSubRouting)
                                      ? juce::jmax (1, subRoutingFadeLength - subRoutingFadeRemaining)
                                      : subRoutingFadeLength;
        previousSubRouting = subRouting;
        subRouting = routing;
    }
}

// Runs at each note start. Modes and models are set without a crossfade, any running fade is
// cancelled, and each previous value is made equal to the current one, so the note begins in a
// settled state.
void SynthVoice::applyAllParametersNow() noexcept
{
    updateSourceSettings();
    updateEnvelopeSettings();

    // The sync switches take effect only here, at a note start.
    const bool sync1 = read (bound.syncOsc1) > 0.5f;
    const bool sync2 = read (bound.syncOsc2) > 0.5f;
    osc1L.syncEnabled = osc1R.syncEnabled = sync1;
    osc2L.syncEnabled = osc2R.syncEnabled = sync2;

    const int driveMode = readInt (bound.driveMode);
    for (auto* s : { &saturatorL, &saturatorR, &spareSaturatorL, &spareSaturatorR })
        s->setModeNow (driveMode);

    const int model = readInt (bound.filterModel);
    for (auto* f : { &filterL, &filterR, &spareFilterL, &spareFilterR })
        f->setModelNow (model);

    drivePosition = previousDrivePosition = readInt (bound.drivePosition);
    subRouting = previousSubRouting = readInt (bound.subRouting);
    drivePositionFadeRemaining = subRoutingFadeRemaining = 0;
}

void SynthVoice::updateVelocityFactors() noexcept
{
    // A depth of 0 gives 1 whatever the velocity; a depth of 1 gives the velocity itself. For
    // example, velocity 0.5 with depth 0.4 gives 1 + (-0.5 × 0.4) = 0.8.
    driveVelocityFactor = 1.0f + (velocity - 1.0f) * juce::jlimit (0.0f, 1.0f, read (bound.velToDrive));
    filterEnvVelocityFactor = 1.0f + (velocity - 1.0f) * juce::jlimit (0.0f, 1.0f, read (bound.velToFilterEnv));
}

void SynthVoice::updateLfo (float rateHz, float divisionSource, float phaseDegrees) noexcept
{
    // The rate range's conversion is costly and its input only moves while the rate knob ramps.
    if (divisionSource != lastDivisionSource)
    {
        lastDivisionSource = divisionSource;
        lastDivisionNormalised = lfoRateRange.convertTo0to1 (divisionSource);
    }

    // The shape is clamped to 0..3. Sync is on only when the value reads exactly 1.
    const int shape = juce::jlimit (0, 3, readInt (bound.lfo1Shape));
    const LfoSettings settings { rateHz, divisionSource, phaseDegrees, shape, readInt (bound.lfo1Sync) == 1 };

    // The same settings again change nothing in the LFO: skip the work (once per device sample).
    if (lfoSettingsKnown && settings == lastLfoSettings)
        return;

    lastLfoSettings = settings;
    lfoSettingsKnown = true;
    lfo.update (rateHz, lastDivisionNormalised, shape, settings.synced, phaseDegrees);
}

void SynthVoice::resetPhases() noexcept
{
    osc1L.phase = osc1R.phase = 0.0f;
    setOsc2StartPhase (0.0f);
    // The offset set just above ignores modulation. This flag has it set again on the next device
    // sample.
    osc2PhasePending = true;
    subL.phase = subR.phase = 0.0f;
    lfo.setPhase (0.0f);
}

void SynthVoice::setOsc2StartPhase (float modulationDegrees) noexcept
{
    // Only the fractional part of the cycle is kept. For example, 450° gives 1.25, which becomes
    // 0.25; -90° gives -0.25 - (-1) = 0.75.
    const float p = (read (bound.osc2PhaseOffset) + modulationDegrees) * 0.0027777778f; // degrees to cycles
    osc2L.phase = osc2R.phase = p - std::floor (p);
}

void SynthVoice::noteOn (int note, float noteVelocity, bool legato) noexcept
{
    if (! prepared)
        return;

    // This is read before anything changes. A voice still releasing counts as sounding, so its
    // pitch glides and its phases are kept.
    const bool wasSounding = ampEnvelope.isActive();
    soundingNote = note;
    setUpDue = true;

    const float pitch = (float) juce::jlimit (0, 127, note + 12 * (readInt (bound.octave) - 2));
    targetPitch = pitch;
    if (! wasSounding)
        currentPitch = pitch;

    velocity = juce::jlimit (0.0f, 1.0f, noteVelocity);
    keyTrack = pitch * semitonesPerKeyTrack;

    applyAllParametersNow();
    updateVelocityFactors();
    updateGlideCoefficient();

    if (! legato)
    {
        const int phaseMode = readInt (bound.phaseMode);
        // Phase mode 2 always resets the phases, mode 1 resets them only from rest, and any other
        // value never does.
        if (phaseMode == 2 || (phaseMode == 1 && ! wasSounding))
            resetPhases();
        if (readInt (bound.lfo1Retrig) == 1)
            lfo.setPhase (0.0f);
    }

    if (! wasSounding)
    {
        // Only from rest are the smoothers snapped and the fade-in started. A note that overlaps
        // the last one keeps ramping from where it is.
        updateSmootherTargets();
        snapSmoothers();
        outputFadeRemaining = outputFadeLength;
    }

    // A legato note keeps every envelope where it is and changes only pitch and settings.
    if (! legato)
        for (auto* env : envelopes())
            env->noteOn();
}

void SynthVoice::releaseAll() noexcept
{
    // This is read before noteOff, so a voice already at rest is not reset again.
    const bool wasSounding = ampEnvelope.isActive();

    for (auto* env : envelopes())
        env->noteOff();

    soundingNote = -1;
    setUpDue = true;

    if (wasSounding)
        restWhenSilent(); // an amplitude release of 0 ends the voice here
}

void SynthVoice::restWhenSilent() noexcept
{
    // The amplitude envelope decides when the voice falls silent. Everything else stops with it at
    // rest: the other envelopes (often slower) and the filters' and blockers' memories would
    // otherwise freeze part-way and colour the start of the next note.
    if (ampEnvelope.isActive())
        return;

    for (auto* env : envelopes())
        env->reset();
    clearSignalMemories();
}

// The spare chains are cleared too, since a later drive-position swap would bring their state into
// the signal. Oscillator phases and envelopes are not touched here.
void SynthVoice::clearSignalMemories() noexcept
{
    for (auto* s : { &saturatorL, &saturatorR, &spareSaturatorL, &spareSaturatorR })
        s->reset();
    for (auto* f : { &filterL, &filterR, &spareFilterL, &spareFilterR })
        f->reset();
    for (auto* dc : { &mixDcL, &mixDcR, &outDcL, &outDcR })
        dc->reset();
    decimator.reset();
}

std::array<Adsr*, 8> SynthVoice::envelopes() noexcept
{
    // The order in which a note starts and releases them.
    return { &osc1L.dcwEnvelope, &osc1R.dcwEnvelope, &osc2L.dcwEnvelope, &osc2R.dcwEnvelope,
             &ampEnvelope, &filterEnvelope, &dcwEnvelope1, &dcwEnvelope2 };
}

// This also resets oscillator phases, drift and step corrections, and sets currentPitch to
// targetPitch so that no glide remains. Smoother values and parameter bindings are left as they
// are.
void SynthVoice::silence() noexcept
{
    catchUpRightChannel();
    for (auto* env : envelopes())
        env->reset();

    for (auto* osc : { &osc1L, &osc1R, &osc2L, &osc2R })
    {
        osc->phase = 0.0f;
        osc->driftValue = 0.0f;
        osc->pendingStepCorrection = 0.0f;
    }
    subL.phase = subR.phase = 0.0f;

    clearSignalMemories();
    lfo.setPhase (0.0f);
    drivePositionFadeRemaining = subRoutingFadeRemaining = outputFadeRemaining = 0;
    previousDrivePosition = drivePosition;
    previousSubRouting = subRouting;
    lfoRateModulation = lfoDepthModulation = 0.0f;
    osc2PhasePending = false;
    currentPitch = targetPitch;
    soundingNote = -1;
    setUpDue = true;
}

void SynthVoice::render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    // The count is cut at the buffer's end. For example, a 512-sample buffer with a start of 500
    // and a request of 64 renders 12 samples.
    numSamples = juce::jmin (numSamples, buffer.getNumSamples() - startSample);
    if (! prepared || sampleRate <= 0.0 || startSample < 0 || numSamples <= 0 || ! ampEnvelope.isActive())
        return;

    while (numSamples > 0)
    {
        // Pieces never exceed pieceLength, so the buffers sized in prepare() suffice. For example,
        // 1000 samples with pieces of 512 render as 512 then 488.
        const int piece = juce::jmin (numSamples, pieceLength);
        renderBlock (buffer, startSample, piece);
        startSample += piece;
        numSamples -= piece;
    }

    // This runs once after the last piece, so a voice whose amplitude envelope ended within this
    // call is put at rest before the next one.
    restWhenSilent();
}
} // namespace vorrels
