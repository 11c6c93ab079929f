// The voice's render loop: per piece, per device sample, per oversampled sample.
#include "engine/SynthVoice.h"

#include "engine/DriveMakeup.h"
#include "engine/Waveforms.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vorrels
{
namespace
{
    constexpr float halfPi = 1.5707964f;

    std::uint32_t bitsOf (float value) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    bool sameBits (float a, float b) noexcept { return bitsOf (a) == bitsOf (b); }

    float dbFactor (float db) noexcept { return db > -90.0f ? std::pow (10.0f, db * 0.05f) : 0.0f; }

    /** Weights of the sub oscillator before the drive and after the filter for a routing value. */
    void subWeights (int routing, float& pre, float& post) noexcept
    {
        pre = routing == 0 ? 1.0f : 0.0f;
        post = routing == 1 ? 1.0f : 0.0f;
    }

    /** The drive stage with its mix: a = the saturated x; the result is x faded towards a·makeup. */
    forcedinline float driveStage (Saturator& saturator, float x, float makeup, float driveMix) noexcept
    {
        const float a = saturator.process (x);
        return x + (a * makeup - x) * driveMix;
    }

    /** The filter stage with its mix. */
    forcedinline float filterStage (VoiceFilter& filter, float x, float filterMix) noexcept
    {
        const float b = filter.process (x);
        return x + (b - x) * filterMix;
    }

    /** The first of the two stages in the given order (0: drive, then filter). */
    forcedinline float firstStage (int order, Saturator& saturator, VoiceFilter& filter, float x, float makeup,
                                   float driveMix, float filterMix) noexcept
    {
        return order == 0 ? driveStage (saturator, x, makeup, driveMix) : filterStage (filter, x, filterMix);
    }

    /** The second of the two stages in the given order. */
    forcedinline float secondStage (int order, Saturator& saturator, VoiceFilter& filter, float u, float makeup,
                                    float driveMix, float filterMix) noexcept
    {
        return order == 0 ? filterStage (filter, u, filterMix) : driveStage (saturator, u, makeup, driveMix);
    }

    /** One channel through drive and filter in the given order. */
    forcedinline float runChain (int order, Saturator& saturator, VoiceFilter& filter, float x, float makeup, float driveMix,
                                 float filterMix) noexcept
    {
        const float u = firstStage (order, saturator, filter, x, makeup, driveMix, filterMix);
        return secondStage (order, saturator, filter, u, makeup, driveMix, filterMix);
    }
} // namespace

void SynthVoice::renderBlock (juce::AudioBuffer<float>& buffer, int startSample, int n) noexcept
{
    if (n <= 0 || ! ampEnvelope.isActive())
        return;

    // A. Per piece. While no input moved and no note started or ended, the set-up would change
    // nothing (the same values in give the same settings): it is skipped, and control values that
    // held at the end of the last piece hold on.
    const bool inputsMoved = readPieceInputs();
    if (inputsMoved || setUpDue)
    {
        setUpPiece();
        heldControl.valid = false; // the first sample works its control values out afresh
    }

    // The left channel renders for both while their states match and their inputs stay alike.
    if (! rightFollowsLeft && lastSampleAlike && channelsMatch())
        rightFollowsLeft = true;

    float* overLeft = oversampledLeft.data();
    float* overRight = oversampledRight.data();

    // B. Per device sample.
    const PieceSettings piece = pieceSettings;
    for (int j = 0; j < n; ++j)
    {
        if (heldControl.valid)
            advanceHeldControl (j, piece);
        else
            updateControl (j, piece);

        renderOversampledPair (heldControl.values, overLeft + 2 * j, overRight + 2 * j);
    }

    // Whatever comes before the next block (settings, notes) sees the LFO where this block left it.
    if (lfoLookaheadValid)
    {
        lfo = lfoBeforeLookahead;
        lfoLookaheadValid = false;
    }
    sumsAheadValid = false;

    // D. Back to the device rate and the output stage.
    if (rightFollowsLeft)
    {
        decimator.process (0, overLeft, workBuffer.getWritePointer (0), n);
        workBuffer.copyFrom (1, 0, workBuffer, 0, 0, n);
    }
    else
    {
        decimator.processBoth (overLeft, overRight, workBuffer.getWritePointer (0), workBuffer.getWritePointer (1), n);
    }
    const float* left = workBuffer.getReadPointer (0);
    const float* right = workBuffer.getReadPointer (1);
    // A host may hand over a buffer without channels: the voice still runs, so what follows sounds
    // as it would have, but writes nowhere.
    const int channels = buffer.getNumChannels();
    float* outLeft = channels > 0 ? buffer.getWritePointer (0, startSample) : nullptr;
    float* outRight = channels > 1 ? buffer.getWritePointer (1, startSample) : nullptr;

    for (int j = 0; j < n; ++j)
    {
        float gain = gainBuffer[(size_t) j];
        if (outputFadeRemaining > 0)
        {
            const float x = 1.0f - (float) outputFadeRemaining / (float) outputFadeLength;
            gain *= (3.0f - 2.0f * x) * x * x;
            --outputFadeRemaining;
        }

        const float l = outDcL.process ((postNoiseL[(size_t) j] + left[j]) * gain);
        const float r = outDcR.process ((postNoiseR[(size_t) j] + right[j]) * gain);

        if (outRight != nullptr)
        {
            outLeft[j] += l;
            outRight[j] += r;
        }
        else if (outLeft != nullptr)
        {
            outLeft[j] += (l + r) * 0.7071068f;
        }
    }

    for (int index : { filterAttack, filterDecay, filterSustain, filterRelease })
        smoothers[(size_t) index].skip (n);
}

unsigned SynthVoice::controlGroupOf (ModDestination destination) noexcept
{
    switch (destination)
    {
        case ModDestination::pitch:
        case ModDestination::osc2Detune:
        case ModDestination::osc2DetuneHz: return pitchGroup;
        case ModDestination::osc1Dcw:
        case ModDestination::osc2Dcw:
        case ModDestination::subDcw:
        case ModDestination::drift:
        case ModDestination::osc1Pw:
        case ModDestination::osc2Pw:       return shapeGroup;
        case ModDestination::osc1Level:
        case ModDestination::osc2Level:
        case ModDestination::subLevel:     return levelGroup;
        case ModDestination::drive:        return driveGroup;
        case ModDestination::cutoff:
        case ModDestination::filterEnv:    return filterGroup;
        case ModDestination::resonance:    return resonanceGroup;
        case ModDestination::amp:
        case ModDestination::output:       return outputGroup;
        case ModDestination::noiseLevel:   return noiseGroup;
        // Read at a note's first sample only, or fed back into the LFO (which no hold follows).
        case ModDestination::osc2Phase:
        case ModDestination::lfo1Rate:
        case ModDestination::lfo1Depth:
        case ModDestination::none:
        case ModDestination::count:
        default:                           return 0;
    }
}

void SynthVoice::setUpPiece() noexcept
{
    updateSmootherTargets();
    snapshotModSlots();
    updateEnvelopeSettings();
    if (soundingNote >= 0)
        retuneToOctave();
    updateModes();

    lfo.setTempo (tempoBpm > 0.0f ? tempoBpm : 120.0f);
    updateLfo (smoothers[lfoRate].getCurrentValue(), smoothers[lfoRate].getCurrentValue(),
               smoothers[lfoPhase].getCurrentValue());

    pieceSettings.ring = readInt (bound.mixMode) == 1;
    pieceSettings.hzDetune = read (bound.detuneMode) != 0.0f;
    pieceSettings.monoDetune = readInt (bound.stereoMode) == 1;
    pieceSettings.autoMakeup = read (bound.driveAutoMakeup) > 0.5f;
    // What the slots reading a source that moves on its own (the LFO, the two DCW envelopes) reach:
    // a held control follows its moves there alone.
    pieceSettings.lfoHeard = false;
    pieceSettings.lfoGroups = pieceSettings.env1Groups = pieceSettings.env2Groups = 0;
    pieceSettings.lfoSteersLfo = pieceSettings.env1SteersLfo = pieceSettings.env2SteersLfo = false;
    numActiveSlots = 0;
    for (const auto& slot : modSlots)
    {
        if (slot.destination == 0 || slot.amount == 0.0f)
            continue;

        // Only these are summed each sample, in the same order.
        if (slot.isActive())
            activeSlots[numActiveSlots++] = slot;

        const auto destination = static_cast<ModDestination> (slot.destination);
        const unsigned groups = controlGroupOf (destination);
        const bool steers = destination == ModDestination::lfo1Rate || destination == ModDestination::lfo1Depth;
        switch (static_cast<ModSource> (slot.source))
        {
            case ModSource::lfo1:
                pieceSettings.lfoHeard = true;
                pieceSettings.lfoGroups |= groups;
                pieceSettings.lfoSteersLfo |= steers;
                break;
            case ModSource::dcwEnv1:
                pieceSettings.env1Groups |= groups;
                pieceSettings.env1SteersLfo |= steers;
                break;
            case ModSource::dcwEnv2:
                pieceSettings.env2Groups |= groups;
                pieceSettings.env2SteersLfo |= steers;
                break;
            case ModSource::none:
            case ModSource::velocity:
            case ModSource::key:
            case ModSource::modWheel:
            case ModSource::aftertouch:
            case ModSource::count:
            default:
                break;
        }
    }

    // The filter envelope takes its times from smoothers: while they ramp, every piece sets up.
    setUpDue = std::any_of (smoothers.begin() + filterAttack, smoothers.begin() + filterRelease + 1,
                            [] (const auto& s) { return s.isSmoothing(); });
}

bool SynthVoice::readPieceInputs() noexcept
{
    // Read before the set-up reads them: a value stored in between shows as a change next time.
    // Most pieces find nothing new, so the first pass only compares; a change is stored in a second.
    size_t first = 0;
    while (first < numWatchedInputs && bitsOf (watchedInputs[first]->load (std::memory_order_relaxed)) == watchedBits[first])
        ++first;

    for (size_t i = first; i < numWatchedInputs; ++i)
        watchedBits[i] = bitsOf (watchedInputs[i]->load (std::memory_order_relaxed));

    const bool plainChanged = ! sameBits (pitchBendSemitones, seenPlainInputs[0])
                              || ! sameBits (tempoBpm, seenPlainInputs[1]);
    seenPlainInputs = { pitchBendSemitones, tempoBpm };
    return first < numWatchedInputs || plainChanged;
}

forcedinline void SynthVoice::advanceHeldControl (int j, const PieceSettings piece) noexcept
{
    // What the full update would do with inputs that hold: the LFO and the noise move on, and so do
    // a glide and envelopes still on their way. Whatever of them moved reworks only what it reaches.
    auto& in = heldControl.inputs;
    unsigned groups = 0;
    bool envelopeSourcesMoved = false, lfoMoved = false;

    if (heldControl.gliding)
    {
        currentPitch += (targetPitch - currentPitch) * glideCoefficient;
        heldControl.gliding = glideMoves();
        groups |= pitchGroup;
    }

    if (heldControl.envelopesMove)
    {
        const auto follow = [&groups] (Adsr& envelope, float& value, unsigned reached) {
            const float next = envelope.getNextSample();
            if (sameBits (next, value))
                return false;

            value = next;
            groups |= reached;
            return reached != 0;
        };
        follow (filterEnvelope, in.filterEnvelope, filterGroup);
        envelopeSourcesMoved |= follow (dcwEnvelope1, in.e1, piece.env1Groups);
        envelopeSourcesMoved |= follow (dcwEnvelope2, in.e2, piece.env2Groups);
        follow (ampEnvelope, in.amp, outputGroup);
        heldControl.envelopesMove = ! envelopesHold();
    }

    if (piece.lfoHeard)
    {
        const float source = nextLfoValue() * in.lfoScale;
        if (! sameBits (source, heldControl.lfoSource))
        {
            heldControl.lfoSource = source;
            groups |= piece.lfoGroups;
            lfoMoved = true;
        }
    }
    else
    {
        lfo.advance();
    }

    if (groups != 0)
    {
        if (lfoMoved && ! envelopeSourcesMoved && sumsAheadValid && sameBits (heldControl.lfoSource, sumsAheadSource))
            heldControl.sums = sumsAhead;
        else if (lfoMoved || envelopeSourcesMoved)
            heldControl.sums = evaluateModulation (activeSlots.data(), numActiveSlots, sourcesFor (in, heldControl.lfoSource));
        sumsAheadValid = false;
        applyControl (in, heldControl.sums, piece, groups);
        noteWhetherInputsAlike();
    }

    writeSampleGains (j);

    // The next sample's LFO value, worked out now: its wait overlaps this sample's audio instead of
    // holding up the next sample's control. The block's end takes it back if no sample used it.
    if (piece.lfoHeard)
    {
        lfoBeforeLookahead = lfo;
        lfoLookahead = lfo.next();
        lfoLookaheadValid = true;

        // Where it moves the cutoff, so are its sums and the cutoff's conversion: the next sample's
        // long chain from LFO to filter coefficients then starts halfway.
        if ((piece.lfoGroups & filterGroup) != 0)
        {
            sumsAheadSource = lfoLookahead * in.lfoScale;
            sumsAhead = evaluateModulation (activeSlots.data(), numActiveSlots, sourcesFor (in, sumsAheadSource));
            sumsAheadValid = true;
            cutoffFor (in, sumsAhead);
        }
    }
}

forcedinline float SynthVoice::cutoffFor (const ControlInputs& in, const ModulationSums& sums) noexcept
{
    const float octaves = ((in.filterEnvAmount * filterEnvVelocityFactor + sums.filterEnvSemitones) * in.filterEnvelope
                           + sums.cutoffSemitones) / 12.0f;
    return juce::jlimit (20.0f, 20000.0f, cutoffRatio.of (octaves, [] (float x) { return std::exp2 (x); }) * in.cutoff);
}

forcedinline bool SynthVoice::glideMoves() const noexcept
{
    return ! sameBits (currentPitch + (targetPitch - currentPitch) * glideCoefficient, currentPitch);
}

forcedinline bool SynthVoice::envelopesHold() const noexcept
{
    return filterEnvelope.isHolding() && dcwEnvelope1.isHolding() && dcwEnvelope2.isHolding() && ampEnvelope.isHolding();
}

forcedinline void SynthVoice::writeSampleGains (int j) noexcept
{
    gainBuffer[(size_t) j] = heldControl.gain;
    postNoiseL[(size_t) j] = noiseL.next() * heldControl.postGain;
    postNoiseR[(size_t) j] = noiseR.next() * heldControl.postGain;
}

forcedinline float SynthVoice::nextLfoValue() noexcept
{
    if (! lfoLookaheadValid)
        return lfo.next();

    lfoLookaheadValid = false;
    return lfoLookahead;
}

forcedinline ModSourceValues SynthVoice::sourcesFor (const ControlInputs& in, float lfoSource) const noexcept
{
    return { 0.0f, velocity, keyTrack, in.wheel, in.pressure, lfoSource, in.e1, in.e2 };
}

forcedinline void SynthVoice::updateControl (int j, const PieceSettings piece) noexcept
{
    auto next = [this] (int index) { return smoothers[(size_t) index].getNextValue(); };
    const float rateModulation = lfoRateModulation, depthModulation = lfoDepthModulation;

    currentPitch += (targetPitch - currentPitch) * glideCoefficient;

    // 1. This sample's inputs: envelopes, smoothers and the LFO.
    auto& in = heldControl.inputs;
    in.filterEnvelope = filterEnvelope.getNextSample();
    in.wheel = next (wheel);
    in.pressure = next (pressure);
    in.e1 = dcwEnvelope1.getNextSample();
    in.e2 = dcwEnvelope2.getNextSample();

    const float rate = next (lfoRate);
    const float phaseDegrees = next (lfoPhase);
    const float lfoRateNow = juce::jlimit (0.001f, 200.0f, rate + rateModulation);
    // Shape and sync are read with the other settings at the top of the piece; while rate and
    // phase hold too, there is nothing to pass on.
    if (! (lfoSettingsKnown && lastLfoSettings.rateHz == lfoRateNow && lastLfoSettings.divisionSource == rate
           && lastLfoSettings.phaseDegrees == phaseDegrees))
        updateLfo (lfoRateNow, rate, phaseDegrees);
    in.lfoScale = juce::jlimit (0.0f, 1.0f, next (lfoDepth) + depthModulation);

    // Only a slot that reads the LFO needs its value; it moves on either way.
    float lfoOut = 0.0f;
    if (piece.lfoHeard)
        lfoOut = lfo.next();
    else
        lfo.advance();

    in.bend = next (pitchBend);
    in.detuneCents = next (detuneCents);
    in.detuneHz = next (detuneHz);
    in.osc1Dcw = next (osc1DcwDepth);
    in.osc2Dcw = next (osc2DcwDepth);
    in.drift = next (drift);
    in.subDcw = next (subDcw);
    in.osc1PulseWidth = next (osc1PulseWidth);
    in.osc2PulseWidth = next (osc2PulseWidth);
    in.g1 = next (osc1Gain);
    in.g2 = next (osc2Gain);
    in.gs = next (subGain);
    in.driveDb = next (driveDb);
    in.makeup = next (driveMakeup);
    in.driveEnabled = next (driveEnabled);
    in.filterEnabled = next (filterEnabled);
    in.cutoff = cutoffSmoother.getNextValue();
    in.filterEnvAmount = next (filterEnvAmount);
    in.resonance = next (resonance);
    in.amp = ampEnvelope.getNextSample();
    in.output = next (outputGain);
    in.noiseRouting = next (noiseRouting);
    in.noiseLevel = next (noiseLevel);

    // 2. The modulation, and every value the blocks read.
    heldControl.lfoSource = lfoOut * in.lfoScale;
    const auto sums = evaluateModulation (activeSlots.data(), numActiveSlots, sourcesFor (in, heldControl.lfoSource));
    if (osc2PhasePending)
    {
        setOsc2StartPhase (sums.osc2PhaseDegrees);
        osc2PhasePending = false;
    }

    heldControl.values.ring = piece.ring;
    applyControl (in, sums, piece, allControlGroups);
    writeSampleGains (j);

    lfoRateModulation = sums.lfoRateHz;
    lfoDepthModulation = sums.lfoDepth;
    noteWhetherInputsAlike();

    // 3. The next sample may reuse all of this when its settled inputs would come out the same bit
    // for bit: no smoother ramps, and the LFO settings and the modulation fed back to it stay as
    // they are. What still moves on its own (the LFO, a glide, envelopes) is followed, unless it
    // feeds the LFO's own rate or depth.
    heldControl.valid = false;
    if ((piece.lfoHeard && piece.lfoSteersLfo) || (piece.env1SteersLfo && ! dcwEnvelope1.isHolding())
        || (piece.env2SteersLfo && ! dcwEnvelope2.isHolding()))
        return;

    heldControl.sums = sums;
    heldControl.gliding = glideMoves();
    heldControl.envelopesMove = ! envelopesHold();
    heldControl.valid = sameBits (sums.lfoRateHz, rateModulation)
                        && sameBits (sums.lfoDepth, depthModulation)
                        && lastLfoSettings.rateHz == lfoRateNow && lastLfoSettings.divisionSource == rate
                        && lastLfoSettings.phaseDegrees == phaseDegrees && ! cutoffSmoother.isSmoothing()
                        && std::none_of (smoothers.begin(), smoothers.end(),
                                         [] (const auto& s) { return s.isSmoothing(); });
}

forcedinline void SynthVoice::applyControl (const ControlInputs& in, const ModulationSums& sums,
                                            const PieceSettings piece, unsigned groups) noexcept
{
    auto& control = heldControl.values;

    if ((groups & pitchGroup) != 0)
    {
        const float p = sums.pitchSemitones + in.bend;
        const float factor = bendFactor.of (p, [] (float x) { return x != 0.0f ? std::exp2 (x * 0.083333336f) : 1.0f; });
        const float f1 = pitchFrequency.of (currentPitch, [] (float x) { return std::exp2 ((x - 69.0f) / 12.0f) * 440.0f; })
                         * factor;

        float f2L, f2R;
        if (piece.hzDetune)
        {
            const float h = in.detuneHz + sums.detuneHz;
            f2L = f1 + h;
            f2R = piece.monoDetune ? f2L : f1 - h;
        }
        else
        {
            const float r = detuneRatio.of (in.detuneCents + sums.detuneCents,
                                            [] (float x) { return std::exp2 (x * 0.00083333335f); });
            f2L = f1 * r;
            f2R = piece.monoDetune ? f2L : f1 / r;
        }

        osc1L.frequency = osc1R.frequency = f1;
        osc2L.frequency = f2L;
        osc2R.frequency = f2R;
        subL.phaseIncrement = f1 * 0.5f * subL.inverseSampleRate;
        subR.phaseIncrement = f1 * 0.5f * subR.inverseSampleRate;
    }

    if ((groups & shapeGroup) != 0)
    {
        osc1L.dcwDepth = osc1R.dcwDepth = juce::jlimit (0.0f, 1.0f, in.osc1Dcw + sums.osc1Dcw);
        osc2L.dcwDepth = osc2R.dcwDepth = juce::jlimit (0.0f, 1.0f, in.osc2Dcw + sums.osc2Dcw);

        const float driftAmount = juce::jlimit (0.0f, 1.0f, in.drift + sums.drift);
        osc1L.driftAmount = osc1R.driftAmount = osc2L.driftAmount = osc2R.driftAmount = driftAmount;

        subL.dcw = subR.dcw = juce::jlimit (0.0f, 1.0f, in.subDcw + sums.subDcw);

        osc1L.pulseWidth = osc1R.pulseWidth = juce::jlimit (0.05f, 0.95f, in.osc1PulseWidth + sums.osc1PulseWidth);
        osc2L.pulseWidth = osc2R.pulseWidth = juce::jlimit (0.05f, 0.95f, in.osc2PulseWidth + sums.osc2PulseWidth);
    }

    if ((groups & levelGroup) != 0)
    {
        control.g1 = in.g1;
        control.g2 = in.g2;
        control.gs = in.gs;
        // A modulated level goes no higher than its knob can set.
        if (sums.osc1LevelDb != 0.0f) control.g1 = std::min (control.g1 * dbFactor (sums.osc1LevelDb), levelCeilings.osc1);
        if (sums.osc2LevelDb != 0.0f) control.g2 = std::min (control.g2 * dbFactor (sums.osc2LevelDb), levelCeilings.osc2);
        if (sums.subLevelDb != 0.0f) control.gs = std::min (control.gs * dbFactor (sums.subLevelDb), levelCeilings.sub);
    }

    if ((groups & driveGroup) != 0)
    {
        // Drive in dB; auto makeup follows the drive the saturator really gets, through its mode's curve.
        const float d = in.driveDb * driveVelocityFactor + sums.driveDb;
        const float clampedDrive = juce::jlimit (0.0f, 24.0f, d);
        const float autoGain = piece.autoMakeup && clampedDrive > 0.01f ? cachedAutoMakeup (saturatorL.mode, clampedDrive) : 1.0f;
        control.makeup = in.makeup * autoGain;
        control.driveMix = juce::jlimit (0.0f, 1.0f, in.driveEnabled);
        control.filterMix = juce::jlimit (0.0f, 1.0f, in.filterEnabled);

        const float driveGain = driveGainOf.of (clampedDrive / 20.0f, [] (float x) { return std::pow (10.0f, x); });
        saturatorL.drive = saturatorR.drive = spareSaturatorL.drive = spareSaturatorR.drive = driveGain;
    }

    if ((groups & filterGroup) != 0)
    {
        const float fc = cutoffFor (in, sums);
        // The spare chain sounds only while the drive position fades; a fade starts with a full
        // update, which brings its coefficients up to date before its first sample.
        if (drivePositionFadeRemaining > 0)
            VoiceFilter::setCutoffShared (fc, filterL, filterR, spareFilterL, spareFilterR);
        else
            VoiceFilter::setCutoffShared (fc, filterL, filterR);
    }

    if ((groups & resonanceGroup) != 0)
    {
        const float r = juce::jlimit (0.0f, 1.0f, in.resonance + sums.resonance);
        const auto setFeedback = [r] (VoiceFilter& f) {
            f.ladder.feedback = 3.95f * r;
            f.diode.feedback = 4.2f * r;
            f.state.feedback = 0.95f * r;
            f.phase.feedback = 0.95f * r;
        };
        setFeedback (filterL);
        setFeedback (filterR);
        if (drivePositionFadeRemaining > 0)
        {
            setFeedback (spareFilterL);
            setFeedback (spareFilterR);
        }
    }

    if ((groups & outputGroup) != 0)
    {
        float out = in.output;
        if (sums.outputDb != 0.0f)
            out = std::min (out * dbFactor (sums.outputDb), levelCeilings.output);
        heldControl.gain = out * in.amp * sums.ampFactor;
    }

    if ((groups & noiseGroup) != 0)
    {
        const float routing = juce::jlimit (0.0f, 1.0f, in.noiseRouting);
        float level = in.noiseLevel;
        if (sums.noiseLevelDb != 0.0f)
            level = std::min (level * dbFactor (sums.noiseLevelDb), levelCeilings.noise);
        control.preGain = (1.0f - routing) * level;
        heldControl.postGain = routing * level;
    }
}

void SynthVoice::noteWhetherInputsAlike() noexcept
{
    // Both channels get the same input when oscillator 2 has one frequency, drift is off and no
    // noise goes in before the filter.
    const float f2R = osc2R.frequency;
    const bool alike = osc2L.frequency == f2R && osc1L.driftAmount <= 0.0f && heldControl.values.preGain == 0.0f;
    if (! alike && rightFollowsLeft)
    {
        catchUpRightChannel();
        osc2R.frequency = f2R; // the only input the copy from the left took wrongly
    }
    lastSampleAlike = alike;
}

void SynthVoice::renderOversampledPair (const ControlValues& control, float* left, float* right) noexcept
{
    if (! rightFollowsLeft && subRoutingFadeRemaining <= 0 && drivePositionFadeRemaining < 1)
    {
        renderChannelsSideBySide (control, left, right);
        return;
    }

    const Channel leftChannel { osc1L, osc2L, subL, noiseL, mixDcL, saturatorL, filterL, spareSaturatorL, spareFilterL };
    const Channel rightChannel { osc1R, osc2R, subR, noiseR, mixDcR, saturatorR, filterR, spareSaturatorR, spareFilterR };

    for (int step = 0; step < 2; ++step)
    {
        float pre, post;
        subWeights (subRouting, pre, post);
        if (subRoutingFadeRemaining > 0)
        {
            float preOld, postOld;
            subWeights (previousSubRouting, preOld, postOld);
            const float theta = (1.0f - (float) subRoutingFadeRemaining / (float) subRoutingFadeLength) * halfPi;
            const float c = std::cos (theta), s = std::sin (theta);
            pre = preOld * c + pre * s;
            post = postOld * c + post * s;
            --subRoutingFadeRemaining;
        }

        // The drive-position fade weights of the two orders (old, new), or none.
        ChainFade fade;
        if (drivePositionFadeRemaining >= 1)
        {
            const float theta = (1.0f - (float) drivePositionFadeRemaining / (float) drivePositionFadeLength) * halfPi;
            fade = { true, std::cos (theta), std::sin (theta) };
        }

        left[step] = renderChannelSample (leftChannel, control, pre, post, fade);

        if (rightFollowsLeft)
        {
            // Same state, same input: the same sample. Its noise still moves on for later.
            noiseR.next();
            right[step] = left[step];
        }
        else
        {
            right[step] = renderChannelSample (rightChannel, control, pre, post, fade);
        }

        if (fade.active && --drivePositionFadeRemaining == 0)
            finishDrivePositionFade();
    }
}

// Both channels and no fade: the same calls on each block in the same order, but the channels side
// by side, so that one channel's long waits (cos, tanh, divisions) overlap the other's work. Kept
// out of renderOversampledPair, whose shared-channel path it would otherwise crowd.
VORRELS_OUT_OF_LINE void SynthVoice::renderChannelsSideBySide (const ControlValues& control, float* left,
                                                              float* right) noexcept
{
    const Channel leftChannel { osc1L, osc2L, subL, noiseL, mixDcL, saturatorL, filterL, spareSaturatorL, spareFilterL };
    const Channel rightChannel { osc1R, osc2R, subR, noiseR, mixDcR, saturatorR, filterR, spareSaturatorR, spareFilterR };

    float pre, post;
    subWeights (subRouting, pre, post);
    float subLeft[2], subRight[2];

    // The subs have no drift: in one state they give one sample, worked out once for both.
    const bool subsAlike = subL.hasSameStateAs (subR);
    for (int step = 0; step < 2; ++step)
    {
        subLeft[step] = subL.renderSample() * control.gs;
        subRight[step] = subsAlike ? subLeft[step] : subR.renderSample() * control.gs;
    }
    if (subsAlike)
        subR.phase = subL.phase;

    // Each step's sources, then its chains: a chain's long wait (tanh, the stages one after
    // another) then overlaps the next step's sources, which do not depend on it.
    const int order = drivePosition;
    const float makeup = control.makeup, driveMix = control.driveMix, filterMix = control.filterMix;

    for (int step = 0; step < 2; ++step)
    {
        const float inLeft = renderChannelSource (leftChannel, control, pre, subLeft[step]);
        const float inRight = renderChannelSource (rightChannel, control, pre, subRight[step]);

        const float u = firstStage (order, saturatorL, filterL, inLeft, makeup, driveMix, filterMix);
        const float v = firstStage (order, saturatorR, filterR, inRight, makeup, driveMix, filterMix);
        left[step] = secondStage (order, saturatorL, filterL, u, makeup, driveMix, filterMix) + post * subLeft[step];
        right[step] = secondStage (order, saturatorR, filterR, v, makeup, driveMix, filterMix) + post * subRight[step];
    }
}

forcedinline float SynthVoice::renderChannelSample (const Channel& ch, const ControlValues& control, float pre, float post,
                                                    const ChainFade& fade) noexcept
{
    const float sub = ch.sub.renderSample() * control.gs;
    const float x = renderChannelSource (ch, control, pre, sub);
    return renderChannelChain (ch, control, x, fade) + post * sub;
}

forcedinline float SynthVoice::renderChannelSource (const Channel& ch, const ControlValues& control, float pre,
                                                    float sub) noexcept
{
    const float o1 = ch.osc1.renderSample();
    const float o2 = ch.osc2.renderSample();
    const float noise = ch.noise.next();

    float m;
    if (control.ring)
        m = noise * control.preGain + (o1 * control.g1) * (o2 * control.g2);
    else
        m = noise * control.preGain + o1 * control.g1 + o2 * control.g2;

    return ch.mixDc.process (m) + pre * sub;
}

forcedinline float SynthVoice::renderChannelChain (const Channel& ch, const ControlValues& control, float x,
                                                   const ChainFade& fade) noexcept
{
    if (! fade.active)
        return runChain (drivePosition, ch.saturator, ch.filter, x, control.makeup, control.driveMix, control.filterMix);

    const float p = runChain (previousDrivePosition, ch.saturator, ch.filter, x, control.makeup, control.driveMix,
                              control.filterMix);
    const float q = runChain (drivePosition, ch.spareSaturator, ch.spareFilter, x, control.makeup, control.driveMix,
                              control.filterMix);
    return fade.oldWeight * p + fade.newWeight * q;
}

float SynthVoice::cachedAutoMakeup (int mode, float clampedDriveDb) noexcept
{
    if (mode != autoMakeupMode || ! (clampedDriveDb == autoMakeupDrive))
    {
        autoMakeupMode = mode;
        autoMakeupDrive = clampedDriveDb;
        autoMakeupValue = autoMakeupGain (mode, clampedDriveDb);
    }

    return autoMakeupValue;
}

bool SynthVoice::channelsMatch() const noexcept
{
    return osc1L.hasSameStateAs (osc1R) && osc2L.hasSameStateAs (osc2R) && subL.hasSameStateAs (subR)
           && mixDcL.hasSameStateAs (mixDcR) && saturatorL.hasSameStateAs (saturatorR)
           && filterL.hasSameStateAs (filterR) && spareSaturatorL.hasSameStateAs (spareSaturatorR)
           && spareFilterL.hasSameStateAs (spareFilterR) && decimator.channelsMatch();
}

void SynthVoice::catchUpRightChannel() noexcept
{
    if (! rightFollowsLeft)
        return;

    osc1R.takeStateOf (osc1L);
    osc2R.takeStateOf (osc2L);
    subR = subL;
    mixDcR = mixDcL;
    saturatorR = saturatorL;
    filterR = filterL;
    spareSaturatorR = spareSaturatorL;
    spareFilterR = spareFilterL;
    decimator.copyLeftToRight();
    rightFollowsLeft = false;
}

void SynthVoice::finishDrivePositionFade() noexcept
{
    // The chain that rendered the new order becomes the main one; the old one is cleared for next time.
    std::swap (saturatorL, spareSaturatorL);
    std::swap (saturatorR, spareSaturatorR);
    std::swap (filterL, spareFilterL);
    std::swap (filterR, spareFilterR);

    for (auto* s : { &spareSaturatorL, &spareSaturatorR })
        s->reset();
    for (auto* f : { &spareFilterL, &spareFilterR })
        f->reset();

    previousDrivePosition = drivePosition;
}
} // namespace vorrels
