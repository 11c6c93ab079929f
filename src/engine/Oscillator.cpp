#include "engine/Oscillator.h"

namespace vorrels
{
Oscillator::Oscillator()
{
    // The voice reads the gain table on the audio thread: make sure it exists before then.
    waveformNormalisationGains();
}

void Oscillator::prepare (double newSampleRate)
{
    const bool rateValid = newSampleRate > 0.0;

    sampleRate = newSampleRate;
    inverseSampleRate = rateValid ? 1.0f / (float) newSampleRate : 0.0f;
    phase = 0.0f;
    phaseIncrement = 0.0f;
    driftValue = 0.0f;

    // The envelope only accepts a positive rate; with none the oscillator stands still anyway.
    if (rateValid)
        dcwEnvelope.setSampleRate (newSampleRate);

    // One-pole low-pass at 0.3 Hz (2π · 0.3).
    driftCoefficient = rateValid ? waveformMaths::clampUnit (1.8849558f * inverseSampleRate) : 0.0f;

    // So slow a low-pass leaves uniform noise (variance 1/3) with a spread of only
    // sqrt(c / (3 (2 - c))), a few thousandths: full drift would move the pitch by hundredths of a
    // cent. Scale it to a spread of 1/3, so drift wanders a few cents and reaches ±15 at the extremes.
    driftScale = driftCoefficient > 0.0f ? std::sqrt ((2.0f - driftCoefficient) / (3.0f * driftCoefficient)) : 0.0f;

    wrappedThisSample = false;
    wrapFraction = 0.0f;

    waveformNormalisationGains();
}
} // namespace vorrels
