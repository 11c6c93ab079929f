/*
 * Turns the voice's four modulation slots into per-destination offsets for one device sample. The
 * voice copies each slot into a ModSlot and fills a ModSourceValues array indexed by ModSource.
 * evaluateModulation then folds every active slot into one fresh ModulationSums, which the voice
 * applies in each destination's unit. Nothing is kept between calls, so the result depends only on
 * the slots and source values passed in.
 */
#pragma once

#include "core/Parameters.h"
#include "engine/HotInline.h"

#include <array>
#include <cmath>

namespace vorrels
{
/** The voice's per-block copy of one modulation slot. */
struct ModSlot
{
    int source = 0;      // ModSource
    int destination = 0; // ModDestination
    float amount = 0.0f; // -1..1
    int curve = 0;       // 0 "lin", 1 "exp"

    /** False for a slot that adds nothing anywhere: no source, no destination or no amount. */
    bool isActive() const noexcept { return source != 0 && destination != 0 && amount != 0.0f; }
};

/** What the four slots add to each destination for one device sample, in the destination's unit. */
struct ModulationSums
{
    float cutoffSemitones = 0.0f;
    float driveDb = 0.0f;
    // Starts at 1, not 0: amp slots multiply into this factor rather than adding, so several amp
    // slots compound.
    float ampFactor = 1.0f;
    float osc1Dcw = 0.0f;
    float osc2Dcw = 0.0f;
    float subLevelDb = 0.0f;
    float pitchSemitones = 0.0f;
    float osc1LevelDb = 0.0f;
    float osc2LevelDb = 0.0f;
    float detuneCents = 0.0f;
    float detuneHz = 0.0f;
    float osc2PhaseDegrees = 0.0f;
    float subDcw = 0.0f;
    float resonance = 0.0f;
    float filterEnvSemitones = 0.0f;
    float drift = 0.0f;
    float lfoRateHz = 0.0f;
    float lfoDepth = 0.0f;
    float outputDb = 0.0f;
    float noiseLevelDb = 0.0f;
    float osc1PulseWidth = 0.0f;
    float osc2PulseWidth = 0.0f;
};

constexpr int numModSources = 8;
using ModSourceValues = std::array<float, numModSources>;

/** Sums the active slots among count slots: sources indexed by ModSource (index 0 is "off" and
    reads 0). Inline: the voice calls it every device sample. */
VORRELS_HOT_INLINE ModulationSums evaluateModulation (const ModSlot* slots, size_t count,
                                                   const ModSourceValues& sources) noexcept
{
    ModulationSums sums;

    for (size_t i = 0; i < count; ++i)
    {
        const auto& slot = slots[i];
        if (! slot.isActive())
            continue;

        // A negative or out-of-range source passes isActive but reads 0 here, so it adds nothing,
        // except that an amp slot still scales by 1 − |a| (or by 1 when a is negative, since v is
        // then 0).
        float v = (slot.source > 0 && slot.source < numModSources) ? sources[(size_t) slot.source] : 0.0f;
        // The "exp" curve squares the magnitude but keeps the sign: v = −0.5 becomes −0.25.
        if (slot.curve == 1)
            v *= std::abs (v);

        const float a = slot.amount;
        const float c = a * v;

        switch (static_cast<ModDestination> (slot.destination))
        {
            // A full amount (1) with a source at 1 moves the cutoff 48 semitones; each additive
            // destination has its own full-scale span like this.
            case ModDestination::cutoff:       sums.cutoffSemitones += 48.0f * c; break;
            case ModDestination::drive:        sums.driveDb += 24.0f * c; break;
            case ModDestination::amp:
                // Mixes unity with the source by |a|, inverting the source for negative amounts.
                // For a = 0.5, v = 0.2: 1 − 0.5 + 0.5·0.2 = 0.6. For a = −0.5, v = 0.2: 1 − 0.5 +
                // 0.5·0.8 = 0.9.
                sums.ampFactor *= 1.0f - std::abs (a) + std::abs (a) * (a >= 0.0f ? v : 1.0f - v);
                break;
            case ModDestination::osc1Dcw:      sums.osc1Dcw += c; break;
            case ModDestination::osc2Dcw:      sums.osc2Dcw += c; break;
            case ModDestination::subLevel:     sums.subLevelDb += 60.0f * c; break;
            case ModDestination::pitch:        sums.pitchSemitones += 48.0f * c; break;
            case ModDestination::osc1Level:    sums.osc1LevelDb += 60.0f * c; break;
            case ModDestination::osc2Level:    sums.osc2LevelDb += 60.0f * c; break;
            case ModDestination::osc2Detune:   sums.detuneCents += 100.0f * c; break;
            case ModDestination::osc2DetuneHz: sums.detuneHz += 20.0f * c; break;
            case ModDestination::osc2Phase:    sums.osc2PhaseDegrees += 180.0f * c; break;
            case ModDestination::subDcw:       sums.subDcw += c; break;
            case ModDestination::resonance:    sums.resonance += c; break;
            case ModDestination::filterEnv:    sums.filterEnvSemitones += 48.0f * c; break;
            case ModDestination::drift:        sums.drift += c; break;
            case ModDestination::lfo1Rate:     sums.lfoRateHz += 20.0f * c; break;
            case ModDestination::lfo1Depth:    sums.lfoDepth += c; break;
            case ModDestination::output:       sums.outputDb += 24.0f * c; break;
            case ModDestination::noiseLevel:   sums.noiseLevelDb += 60.0f * c; break;
            case ModDestination::osc1Pw:       sums.osc1PulseWidth += 0.45f * c; break;
            case ModDestination::osc2Pw:       sums.osc2PulseWidth += 0.45f * c; break;
            // Any destination outside the known set falls through here and adds nothing.
            case ModDestination::none:
            case ModDestination::count:
            default:
                break;
        }
    }

    return sums;
}

/** The same for all four slots. */
VORRELS_HOT_INLINE ModulationSums evaluateModulation (const std::array<ModSlot, 4>& slots,
                                                   const ModSourceValues& sources) noexcept
{
    // Forwards to the pointer form with a count of 4.
    return evaluateModulation (slots.data(), slots.size(), sources);
}
} // namespace vorrels
