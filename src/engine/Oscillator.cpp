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

    wrappedThisSample = false;
    wrapFraction = 0.0f;

    waveformNormalisationGains();
}
} // namespace vorrels
