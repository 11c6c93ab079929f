#include "engine/VoiceFilter.h"

#include <algorithm>

namespace vorrels
{
namespace
{
constexpr float pi = 3.1415927f;

// Every corner frequency stays within 20 Hz..0.45·fs.
float clampCorner (float hz, float fs) noexcept
{
    const float top = 0.45f * fs;
    return hz > top ? top : (hz < 20.0f ? 20.0f : hz);
}

// The prewarped trapezoidal gain tan(π·fc/fs); 0 (a filter that stands still) without a rate.
float prewarpedGain (float hz, double rate) noexcept
{
    if (rate <= 0.0)
        return 0.0f;

    const auto fs = static_cast<float> (rate);
    return std::tan (pi * clampCorner (hz, fs) / fs);
}

// For any cutoff of 2 Hz or more the all-pass corners sit at h·base^i with base = 4^0.2 (h = c/2),
// so those six powers are the same on every call.
const float evenCornerBase = std::pow (4.0f, 0.2f);
const std::array<float, VoiceFilter::allpassStages> evenCornerRatios = []
{
    std::array<float, VoiceFilter::allpassStages> ratios {};

    for (size_t i = 0; i < ratios.size(); ++i)
        ratios[i] = std::pow (evenCornerBase, static_cast<float> (i));

    return ratios;
}();
} // namespace

void VoiceFilter::prepare (double oversampledRate, int newFadeLength) noexcept
{
    ladder.sampleRate = oversampledRate;
    diode.sampleRate = oversampledRate;
    state.sampleRate = oversampledRate;
    phase.sampleRate = oversampledRate;
    fadeLength = newFadeLength;
    coefficientsCutoff = phaseCoefficientsCutoff = std::numeric_limits<float>::quiet_NaN();
    reset();
}

void VoiceFilter::reset() noexcept
{
    ladder.s1 = ladder.s2 = ladder.s3 = ladder.s4 = 0.0f;
    diode.s1 = diode.s2 = diode.s3 = diode.s4 = 0.0f;
    diode.lowpass = 0.0f;
    state.s1 = state.s2 = state.s3 = state.s4 = 0.0f;
    phase.feedbackMemory = 0.0f;
    phase.memories.fill (0.0f);
    fadeRemaining = 0;
}

bool VoiceFilter::hasSameStateAs (const VoiceFilter& o) const noexcept
{
    const auto& a = ladder;
    const auto& b = o.ladder;
    const auto& c = diode;
    const auto& d = o.diode;
    const auto& e = state;
    const auto& f = o.state;

    return model == o.model && previousModel == o.previousModel && fadeLength == o.fadeLength
           && fadeRemaining == o.fadeRemaining
           && a.sampleRate == b.sampleRate && a.g == b.g && a.G == b.G && a.outputScale == b.outputScale
           && a.feedback == b.feedback && a.s1 == b.s1 && a.s2 == b.s2 && a.s3 == b.s3 && a.s4 == b.s4
           && c.sampleRate == d.sampleRate && c.g == d.g && c.G == d.G && c.outputScale == d.outputScale
           && c.feedback == d.feedback && c.s1 == d.s1 && c.s2 == d.s2 && c.s3 == d.s3 && c.s4 == d.s4
           && c.lowpass == d.lowpass && c.lowpassCoefficient == d.lowpassCoefficient
           && e.sampleRate == f.sampleRate && e.g == f.g && e.G == f.G && e.feedback == f.feedback
           && e.s1 == f.s1 && e.s2 == f.s2 && e.s3 == f.s3 && e.s4 == f.s4
           && phase.sampleRate == o.phase.sampleRate && phase.cutoff == o.phase.cutoff
           && phase.feedback == o.phase.feedback && phase.feedbackMemory == o.phase.feedbackMemory
           && phase.coefficients == o.phase.coefficients && phase.memories == o.phase.memories;
}

void VoiceFilter::changeModel (int newModel) noexcept
{
    if (newModel == model)
        return;

    previousModel = model;
    fadeRemaining = fadeLength;
    model = newModel;
}

void VoiceFilter::setModelNow (int newModel) noexcept
{
    model = newModel;
    previousModel = newModel;
    fadeRemaining = 0;
}

void VoiceFilter::setCutoff (float hz) noexcept
{
    applyCoefficients (computeCoefficients (hz, true));
}

VoiceFilter::Coefficients VoiceFilter::computeCoefficients (float hz, bool includePhase) const noexcept
{
    Coefficients c;
    c.cutoff = hz;

    // The three low-pass models share one tangent when they run at one rate (the voice's always do).
    c.ladderG = prewarpedGain (hz, ladder.sampleRate);
    c.diodeG = diode.sampleRate == ladder.sampleRate ? c.ladderG : prewarpedGain (hz, diode.sampleRate);
    c.stateG = state.sampleRate == ladder.sampleRate ? c.ladderG : prewarpedGain (hz, state.sampleRate);

    // The stage gains follow g exactly as each sample would work them out, once per change; models
    // with one g share them.
    c.ladderStageGain = c.ladderG / (1.0f + c.ladderG);
    c.ladderOutputScale = 1.0f / (1.0f + c.ladderG);
    const bool diodeShares = diode.sampleRate == ladder.sampleRate;
    c.diodeStageGain = diodeShares ? c.ladderStageGain : c.diodeG / (1.0f + c.diodeG);
    c.diodeOutputScale = diodeShares ? c.ladderOutputScale : 1.0f / (1.0f + c.diodeG);
    c.stateStageGain = state.sampleRate == ladder.sampleRate ? c.ladderStageGain : c.stateG / (1.0f + c.stateG);

    // A 30 Hz one-pole (2π·30).
    c.lowpassCoefficient = diode.sampleRate > 0.0
                               ? std::clamp (188.49556f / static_cast<float> (diode.sampleRate), 0.0f, 1.0f)
                               : 0.0f;

    if (! includePhase)
        return c;

    const auto fs = static_cast<float> (phase.sampleRate);
    const float cutoff = clampCorner (hz, fs);
    c.hasPhase = true;
    c.phaseCutoff = cutoff;

    if (phase.sampleRate <= 0.0)
    {
        // No rate: zero tangents, so each all-pass stage only inverts.
        c.allpass.fill (1.0f);
        return c;
    }

    const float half = 0.5f * cutoff;
    const float span = 2.0f * cutoff / std::max (1.0f, half);

    for (size_t i = 0; i < allpassStages; ++i)
    {
        const float ratio = span == 4.0f ? evenCornerRatios[i]
                                         : std::pow (std::pow (span, 0.2f), static_cast<float> (i));
        const float t = std::tan (pi * clampCorner (ratio * half, fs) / fs);
        c.allpass[i] = (1.0f - t) / (1.0f + t);
    }

    return c;
}
} // namespace vorrels
