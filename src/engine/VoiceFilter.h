#pragma once

#include "engine/FastMath.h"
#include "engine/HotInline.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace vorrels
{
/**
    The voice's filter: four models kept ready side by side, each with its own coefficients and
    memories, and an equal-power crossfade when the model changes.

    "ladder", "diode" and "state" are four cascaded trapezoidal one-pole low-pass stages with a
    non-linear feedback path; "phase" is six first-order all-passes with feedback, mixed half and
    half with the input. Runs at the oversampled rate on the audio thread. A plain value type: the
    voice swaps whole filters when it exchanges its two chains.

    Coefficients change only through setCutoff (one filter, every model) or setCutoffShared (several
    filters at the same rates: one computation for all, the "phase" model's only while it is heard).
*/
class VoiceFilter
{
public:
    static constexpr int ladderModel = 0;
    static constexpr int diodeModel = 1;
    static constexpr int stateModel = 2;
    static constexpr int phaseModel = 3;

    static constexpr size_t allpassStages = 6;

    struct Ladder
    {
        double sampleRate = 44100.0;
        float g = 0.0f;        // tan(π·fc/fs); set through setCutoff, which derives the two below
        float G = 0.0f;        // g/(1 + g), the stage gain
        float outputScale = 1.0f; // 1/(1 + g)
        float feedback = 0.0f; // 3.95·resonance
        float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
    };

    struct Diode
    {
        double sampleRate = 44100.0;
        float g = 0.0f;
        float G = 0.0f;
        float outputScale = 1.0f;
        float feedback = 0.0f; // 4.2·resonance
        float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
        float lowpass = 0.0f;  // 30 Hz one-pole of the output, subtracted to thin the lows
        float lowpassCoefficient = 0.0f;
    };

    struct State
    {
        double sampleRate = 44100.0;
        float g = 0.0f;
        float G = 0.0f;
        float feedback = 0.0f; // 0.95·resonance
        float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
    };

    struct Phase
    {
        double sampleRate = 44100.0;
        float cutoff = 1000.0f; // Hz, the centre of the all-pass corners
        float feedback = 0.0f;  // 0.95·resonance
        float feedbackMemory = 0.0f;
        std::array<float, allpassStages> coefficients {};
        std::array<float, allpassStages> memories {};
    };

    int model = ladderModel;         // item index of "filterModel"
    int previousModel = ladderModel; // the model being faded out
    Ladder ladder;
    Diode diode;
    State state;
    Phase phase;
    int fadeLength = 1; // model crossfade length in oversampled samples
    int fadeRemaining = 0;

    // The cutoffs (Hz) the present coefficients were computed for; NaN until the first setCutoff
    // after prepare, so they never match.
    float coefficientsCutoff = std::numeric_limits<float>::quiet_NaN();
    float phaseCoefficientsCutoff = std::numeric_limits<float>::quiet_NaN();

    /** Everything setCutoff computes, for sharing between filters at the same rates. */
    struct Coefficients
    {
        float cutoff = 0.0f; // Hz as asked, before any clamping
        float ladderG = 0.0f;
        float diodeG = 0.0f;
        float stateG = 0.0f;
        float lowpassCoefficient = 0.0f;
        // Derived from the gains above, once for every filter that shares them.
        float ladderStageGain = 0.0f, ladderOutputScale = 1.0f;
        float diodeStageGain = 0.0f, diodeOutputScale = 1.0f;
        float stateStageGain = 0.0f;
        bool hasPhase = false; // the three fields below are valid
        float phaseCutoff = 1000.0f;
        std::array<float, allpassStages> allpass {};
    };

    /** Sets every model's rate (the oversampled rate) and the crossfade length, and clears all
        memories; the coefficients wait for the next setCutoff. */
    void prepare (double oversampledRate, int newFadeLength) noexcept;

    /** Clears every model's memories and cancels a fade in progress. */
    void reset() noexcept;

    /** True when both would give the same samples from here on (coefficients, memories, fade). */
    bool hasSameStateAs (const VoiceFilter& o) const noexcept;

    /** Switches to newModel over fadeLength samples; does nothing when the model is already newModel. */
    void changeModel (int newModel) noexcept;

    /** Switches to newModel at once, cancelling any fade. */
    void setModelNow (int newModel) noexcept;

    /** Recomputes the coefficients of all four models for a cutoff in Hz (each clamped to
        20 Hz..0.45·rate). */
    void setCutoff (float hz) noexcept;

    /**
        Gives several filters the coefficients of one cutoff, computed once: the voice calls this with
        its four filters every device sample. The "phase" model's coefficients are computed only
        while one of the filters hears that model; otherwise they keep their last values, which no
        sample reads before the next call. A filter whose rates differ from the first's gets its own
        setCutoff.
    */
    template <typename... Others>
    static void setCutoffShared (float hz, VoiceFilter& first, Others&... others) noexcept
    {
        const bool phaseHeard = (first.hearsPhaseModel() || ... || others.hearsPhaseModel());

        // A held cutoff needs nothing: the same inputs give the same coefficients.
        if (first.hasCoefficientsFor (hz, phaseHeard) && (others.hasCoefficientsFor (hz, phaseHeard) && ...))
            return;

        const Coefficients shared = first.computeCoefficients (hz, phaseHeard);
        first.applyCoefficients (shared);
        ((others.hasSameRatesAs (first) ? others.applyCoefficients (shared) : others.setCutoff (hz)), ...);
    }

    /** The coefficients setCutoff would set for hz at this filter's rates; those of the "phase"
        model only when includePhase. */
    Coefficients computeCoefficients (float hz, bool includePhase) const noexcept;

    /** Takes coefficients computed by computeCoefficients (the phase model's only when present). */
    void applyCoefficients (const Coefficients& c) noexcept
    {
        ladder.g = c.ladderG;
        ladder.G = c.ladderStageGain;
        ladder.outputScale = c.ladderOutputScale;
        diode.g = c.diodeG;
        diode.G = c.diodeStageGain;
        diode.outputScale = c.diodeOutputScale;
        diode.lowpassCoefficient = c.lowpassCoefficient;
        state.g = c.stateG;
        state.G = c.stateStageGain;

        coefficientsCutoff = c.cutoff;

        if (c.hasPhase)
        {
            phase.cutoff = c.phaseCutoff;
            phase.coefficients = c.allpass;
            phaseCoefficientsCutoff = c.cutoff;
        }
    }

    /** True when the coefficients are those of cutoff hz (the "phase" model's too when withPhase). */
    bool hasCoefficientsFor (float hz, bool withPhase) const noexcept
    {
        return coefficientsCutoff == hz && (! withPhase || phaseCoefficientsCutoff == hz);
    }

    /** True while the "phase" model sounds or is being faded out. */
    bool hearsPhaseModel() const noexcept
    {
        return model == phaseModel || (fadeRemaining > 0 && previousModel == phaseModel);
    }

    bool hasSameRatesAs (const VoiceFilter& other) const noexcept
    {
        return ladder.sampleRate == other.ladder.sampleRate && diode.sampleRate == other.diode.sampleRate
               && state.sampleRate == other.state.sampleRate && phase.sampleRate == other.phase.sampleRate;
    }

    /** One sample through one model, updating that model's memories only; any other index passes x. */
    VORRELS_HOT_INLINE float processModel (int modelIndex, float x) noexcept
    {
        switch (modelIndex)
        {
            case ladderModel: return processLadder (x);
            case diodeModel:  return processDiode (x);
            case stateModel:  return processState (x);
            case phaseModel:  return processPhase (x);
            default:          return x;
        }
    }

    /** One sample through the present model, crossfading from the previous one during a fade. */
    VORRELS_HOT_INLINE float process (float x) noexcept
    {
        if (fadeRemaining > 0)
        {
            if (fadeLength > 0)
            {
                const auto remaining = static_cast<float> (fadeRemaining);
                const float incoming = processModel (model, x);
                const float outgoing = processModel (previousModel, x);
                --fadeRemaining;
                const float theta = (1.0f - remaining / static_cast<float> (fadeLength)) * 1.5707964f;
                return std::cos (theta) * outgoing + std::sin (theta) * incoming;
            }

            // A zero-length fade switches at once (the weights would divide by zero).
            fadeRemaining = 0;
        }

        return processModel (model, x);
    }

private:
    // Memories decay forever on silence: snap them to zero before they turn denormal. Far below
    // any audible level, and high enough that products with the smallest coefficients stay normal.
    VORRELS_HOT_INLINE static void snap (float& v) noexcept
    {
        if (std::abs (v) < 1.0e-20f)
            v = 0.0f;
    }

    // One trapezoidal one-pole stage with G = g/(1 + g): returns the low-pass output.
    VORRELS_HOT_INLINE static float stage (float u, float& s, float G) noexcept
    {
        const float v = (u - s) * G;
        const float y = v + s;
        s = y + v;
        snap (s);
        return y;
    }

    // The four-stage output predicted from the memories alone, without the present input.
    template <typename Model>
    VORRELS_HOT_INLINE static float predictedOutput (const Model& m) noexcept
    {
        const float G = m.G;
        return (G * G * G * m.s1 + G * G * m.s2 + G * m.s3 + m.s4) * m.outputScale;
    }

    template <typename Model>
    VORRELS_HOT_INLINE static float fourStages (Model& m, float u, float G) noexcept
    {
        u = stage (u, m.s1, G);
        u = stage (u, m.s2, G);
        u = stage (u, m.s3, G);
        return stage (u, m.s4, G);
    }

    // Without resonance the feedback term is exactly 0 and the input gain exactly 1: the serial
    // tanh path is skipped, which changes no output bit.
    VORRELS_HOT_INLINE float processLadder (float x) noexcept
    {
        auto& m = ladder;

        if (m.feedback == 0.0f)
            return fourStages (m, x, m.G);

        // The input gain makes up part of the level the feedback takes away.
        const float u = (1.0f + 0.5f * m.feedback) * x - m.feedback * fastMath::tanh (predictedOutput (m));
        return fourStages (m, u, m.G);
    }

    VORRELS_HOT_INLINE float processDiode (float x) noexcept
    {
        auto& m = diode;
        float u = x;

        if (m.feedback != 0.0f)
        {
            // Softer on the negative side: an asymmetric feedback clip.
            const float sigma = predictedOutput (m);
            const float clipped = sigma >= 0.0f ? fastMath::tanh (sigma) : 0.85f * fastMath::tanh (sigma / 0.85f);
            u = x - m.feedback * clipped;
        }

        const float y4 = fourStages (m, u, m.G);
        m.lowpass = m.lowpass + (y4 - m.lowpass) * m.lowpassCoefficient;
        snap (m.lowpass);
        return (y4 - 0.6f * m.lowpass) * 0.95f;
    }

    VORRELS_HOT_INLINE float processState (float x) noexcept
    {
        auto& m = state;
        // Feedback from the last stage's stored memory, before this sample's update.
        const float u = m.feedback != 0.0f ? x - m.feedback * fastMath::tanh (m.s4) : x;
        return 0.85f * fourStages (m, u, m.G);
    }

    VORRELS_HOT_INLINE float processPhase (float x) noexcept
    {
        auto& m = phase;
        float u = x - m.feedback * m.feedbackMemory;

        for (size_t i = 0; i < allpassStages; ++i)
        {
            const float y = m.memories[i] - m.coefficients[i] * u;
            m.memories[i] = y * m.coefficients[i] + u;
            snap (m.memories[i]);
            u = y;
        }

        snap (u);
        m.feedbackMemory = u;
        return (u + x) * 0.5f;
    }
};
} // namespace vorrels
