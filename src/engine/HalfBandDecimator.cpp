#include "engine/HalfBandDecimator.h"

#include <juce_dsp/juce_dsp.h>

namespace vorrels
{
namespace
{
using Design = juce::dsp::FilterDesign<float>;

// The framework's maximum-quality first 2x stage: transition widths 0.1 (up) and 0.12 (down),
// halved for the first stage; stop bands -90 and -75 dB.
constexpr float upTransition = 0.10f * 0.5f, upStopband = -90.0f;
constexpr float downTransition = 0.12f * 0.5f, downStopband = -75.0f;

/** Phase delay at a very low frequency of a polyphase all-pass structure, in oversampled samples:
    the structure multiplied out into one transfer function, as the framework reports it. */
float lowFrequencyDelay (Design::IIRPolyphaseAllpassStructure& structure)
{
    using Polynomial = juce::dsp::Polynomial<float>;
    constexpr float one = 1.0f;
    Polynomial numerators[2] { Polynomial ({ one }), Polynomial ({ one }) };
    Polynomial denominators[2] { Polynomial ({ one }), Polynomial ({ one }) };
    juce::ReferenceCountedArray<juce::dsp::IIR::Coefficients<float>>* paths[2] { &structure.directPath,
                                                                                 &structure.delayedPath };

    for (int p = 0; p < 2; ++p)
    {
        for (auto* section : *paths[p])
        {
            const auto* c = section->getRawCoefficients();

            if (section->getFilterOrder() == 1)
            {
                numerators[p] = numerators[p].getProductWith (Polynomial ({ c[0], c[1] }));
                denominators[p] = denominators[p].getProductWith (Polynomial ({ one, c[2] }));
            }
            else
            {
                numerators[p] = numerators[p].getProductWith (Polynomial ({ c[0], c[1], c[2] }));
                denominators[p] = denominators[p].getProductWith (Polynomial ({ one, c[3], c[4] }));
            }
        }
    }

    auto numerator = numerators[0].getProductWith (denominators[1])
                               .getSumWith (numerators[1].getProductWith (denominators[0]));
    auto denominator = denominators[0].getProductWith (denominators[1]);

    juce::dsp::IIR::Coefficients<float> combined;
    combined.coefficients.clear();
    const float inversion = one / denominator[0];

    for (int i = 0; i <= numerator.getOrder(); ++i)
        combined.coefficients.add (numerator[i] * inversion);

    for (int i = 1; i <= denominator.getOrder(); ++i)
        combined.coefficients.add (denominator[i] * inversion);

    constexpr double probe = 0.0001;
    return static_cast<float> (-combined.getPhaseForFrequency (probe, 1.0) / (probe * juce::MathConstants<double>::twoPi));
}
} // namespace

HalfBandDecimator::HalfBandDecimator()
{
    auto up = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (upTransition, upStopband);
    auto down = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (downTransition, downStopband);

    // The host has always been told the delay of the full up-and-down pair; it is kept as it was.
    const float oversampledDelay = lowFrequencyDelay (up) + lowFrequencyDelay (down);
    latency = oversampledDelay / 2.0f;

    // Each section is (alpha + z^-2)/(1 + alpha·z^-2): its first coefficient is alpha. The delayed
    // chain starts with the plain one-sample delay, which the processing does itself.
    for (auto* section : down.directPath)
        coefficients.push_back (section->coefficients[0]);

    directStages = static_cast<int> (coefficients.size());

    for (int i = 1; i < down.delayedPath.size(); ++i)
        coefficients.push_back (down.delayedPath.getObjectPointer (i)->coefficients[0]);

    for (auto& m : memories)
        m.assign (coefficients.size(), 0.0f);
}

void HalfBandDecimator::reset() noexcept
{
    for (auto& m : memories)
        std::fill (m.begin(), m.end(), 0.0f);

    delayed.fill (0.0f);
}

inline float HalfBandDecimator::step (float* memory, float& delay, float even, float odd) const noexcept
{
    const float* alpha = coefficients.data();
    const int numStages = static_cast<int> (coefficients.size());
    float input = even;

    for (int s = 0; s < directStages; ++s)
    {
        const float out = alpha[s] * input + memory[s];
        memory[s] = input - alpha[s] * out;
        input = out;
    }

    const float direct = input;
    input = odd;

    for (int s = directStages; s < numStages; ++s)
    {
        const float out = alpha[s] * input + memory[s];
        memory[s] = input - alpha[s] * out;
        input = out;
    }

    const float output = (delay + direct) * 0.5f;
    delay = input;
    return output;
}

void HalfBandDecimator::snapMemories (int channel) noexcept
{
    // Memories that decay on silence are snapped to zero once per call (NaN too).
    for (auto& m : memories[(size_t) channel])
        if (! (m < -1.0e-8f || m > 1.0e-8f))
            m = 0.0f;
}

void HalfBandDecimator::process (int channel, const float* oversampled, float* output, int n) noexcept
{
    float* memory = memories[(size_t) channel].data();
    float delay = delayed[(size_t) channel];

    for (int i = 0; i < n; ++i)
        output[i] = step (memory, delay, oversampled[2 * i], oversampled[2 * i + 1]);

    delayed[(size_t) channel] = delay;
    snapMemories (channel);
}

void HalfBandDecimator::processBoth (const float* left, const float* right, float* leftOutput, float* rightOutput,
                                     int n) noexcept
{
    // Each channel's filters form one long chain from sample to sample: side by side, one
    // channel's steps fill the other's waits.
    float* leftMemory = memories[0].data();
    float* rightMemory = memories[1].data();
    float leftDelay = delayed[0], rightDelay = delayed[1];

    for (int i = 0; i < n; ++i)
    {
        leftOutput[i] = step (leftMemory, leftDelay, left[2 * i], left[2 * i + 1]);
        rightOutput[i] = step (rightMemory, rightDelay, right[2 * i], right[2 * i + 1]);
    }

    delayed[0] = leftDelay;
    delayed[1] = rightDelay;
    snapMemories (0);
    snapMemories (1);
}

void HalfBandDecimator::copyLeftToRight() noexcept
{
    std::copy (memories[0].begin(), memories[0].end(), memories[1].begin());
    delayed[1] = delayed[0];
}
} // namespace vorrels
