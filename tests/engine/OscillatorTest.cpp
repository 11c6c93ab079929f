#include "engine/Oscillator.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using namespace vorrels;

constexpr double oversampledRate = 88200.0;

// A prepared oscillator at its waveform's gain whose DCW envelope sits at 1 from the first sample
// (or stays idle, giving DCW 0).
Oscillator makeOscillator (int waveform, float frequency, bool fullDcw = true, double rate = oversampledRate)
{
    Oscillator osc;
    osc.prepare (rate);
    osc.waveform = waveform;
    osc.frequency = frequency;
    osc.level = waveformNormalisationGains()[waveform];

    if (fullDcw)
    {
        osc.dcwEnvelope.setParameters ({ 0.0f, 0.0f, 1.0f, 0.0f });
        osc.dcwEnvelope.noteOn();
    }

    return osc;
}

float wrapped (float p)
{
    return p - std::floor (p);
}

// Share of a signal's energy that lies off the harmonics of a fundamental centred on FFT bin
// `fundamentalBin`: for a periodic wave that is what folding above Nyquist put there.
double aliasedEnergyShare (const std::vector<float>& signal, int fftOrder, int fundamentalBin)
{
    const int size = 1 << fftOrder;
    std::vector<float> data ((size_t) size * 2, 0.0f);

    for (int i = 0; i < size; ++i)
    {
        const float window = 0.5f - 0.5f * std::cos (waveformMaths::twoPi * (float) i / (float) size);
        data[(size_t) i] = signal[(size_t) i] * window;
    }

    juce::dsp::FFT (fftOrder).performFrequencyOnlyForwardTransform (data.data());

    double total = 0.0, aliased = 0.0;

    for (int bin = 4; bin <= size / 2; ++bin) // above DC and its window spread
    {
        const double energy = (double) data[(size_t) bin] * (double) data[(size_t) bin];
        total += energy;

        const int nearest = (bin + fundamentalBin / 2) / fundamentalBin * fundamentalBin;

        if (nearest == 0 || std::abs (bin - nearest) > 3) // a harmonic's main lobe is ±2 bins
            aliased += energy;
    }

    return aliased / total;
}

//==============================================================================
TEST (Oscillator, StartsWithItsDefaults)
{
    const Oscillator osc;

    EXPECT_EQ (osc.sampleRate, 44100.0);
    EXPECT_FLOAT_EQ (osc.inverseSampleRate, 1.0f / 44100.0f);
    EXPECT_EQ (osc.phase, 0.0f);
    EXPECT_EQ (osc.dcwDepth, 1.0f);
    EXPECT_EQ (osc.level, 1.0f);
    EXPECT_EQ (osc.waveform, 0);
    EXPECT_EQ (osc.driftRandomState, 24301u);
    EXPECT_EQ (osc.pulseWidth, 0.5f);
    EXPECT_EQ (osc.syncPartner, nullptr);
    EXPECT_FALSE (osc.syncEnabled);

    const auto& envelope = osc.dcwEnvelope.getParameters();
    EXPECT_EQ (envelope.attack, 0.1f);
    EXPECT_EQ (envelope.decay, 0.1f);
    EXPECT_EQ (envelope.sustain, 1.0f);
    EXPECT_EQ (envelope.release, 0.1f);
}

TEST (Oscillator, PrepareRestartsThePhaseAndKeepsTheSettings)
{
    auto osc = makeOscillator (pwmWave, 440.0f);
    osc.driftAmount = 0.5f;

    for (int i = 0; i < 100; ++i)
        osc.renderSample();

    const auto generator = osc.driftRandomState;
    const auto dcw = osc.currentDcw;

    osc.prepare (48000.0);

    EXPECT_EQ (osc.sampleRate, 48000.0);
    EXPECT_FLOAT_EQ (osc.inverseSampleRate, 1.0f / 48000.0f);
    EXPECT_FLOAT_EQ (osc.driftCoefficient, 1.8849558f / 48000.0f);
    EXPECT_EQ (osc.phase, 0.0f);
    EXPECT_EQ (osc.phaseIncrement, 0.0f);
    EXPECT_EQ (osc.driftValue, 0.0f);
    EXPECT_FALSE (osc.wrappedThisSample);
    EXPECT_EQ (osc.wrapFraction, 0.0f);
    EXPECT_EQ (osc.driftRandomState, generator);
    EXPECT_EQ (osc.currentDcw, dcw);
    EXPECT_EQ (osc.waveform, (int) pwmWave);
    EXPECT_EQ (osc.frequency, 440.0f);
}

TEST (Oscillator, StandsStillWithoutAPositiveRate)
{
    for (double rate : { 0.0, -44100.0 })
    {
        auto osc = makeOscillator (sawWave, 440.0f, true, rate);
        osc.driftAmount = 1.0f;
        osc.phase = 0.3f;

        EXPECT_EQ (osc.inverseSampleRate, 0.0f);
        EXPECT_EQ (osc.driftCoefficient, 0.0f);

        for (int i = 0; i < 64; ++i)
        {
            EXPECT_TRUE (std::isfinite (osc.renderSample()));
            EXPECT_EQ (osc.phase, 0.3f);
        }
    }
}

TEST (Oscillator, PlaysTheShapedWaveformAtItsDcw)
{
    // DCW follows the depth (changing every sample), the waveform changes mid-run: every sample is
    // the pure shape function at the oscillator's own phase and DCW.
    auto osc = makeOscillator (sawWave, 97.0f);
    osc.level = 0.8f;

    for (int i = 0; i < 20000; ++i)
    {
        if (i % 2500 == 0)
            osc.waveform = (i / 2500) % pwmWave;

        osc.dcwDepth = i < 10000 ? (float) i / 10000.0f : 0.6f;

        const float phase = osc.phase;
        const float value = osc.renderSample();
        const float dcw = std::min (osc.dcwDepth, 1.0f - 60.0f * osc.phaseIncrement);

        ASSERT_EQ (osc.currentDcw, dcw);
        ASSERT_FLOAT_EQ (value, 0.8f * shapeWaveform (osc.waveform, phase, dcw, 16.0f)) << i;
    }
}

TEST (Oscillator, DcwLimitGivesHighNotesAPlainCosine)
{
    struct Case
    {
        float increment, expectedDcw;
    };

    const Case cases[] = {
        { 1.0f / 600.0f, 0.9f },
        { 1.0f / 120.0f, 0.5f },
        { 1.0f / 60.0f, 0.0f },
        { 0.05f, 0.0f },
        { 0.4f, 0.0f },
        { 1.3f, 0.0f },
    };

    for (const auto& c : cases)
    {
        for (int w : { sawWave, squareWave, pulseWave, sinePulseWave, halfSineWave })
        {
            auto osc = makeOscillator (w, c.increment * (float) oversampledRate);
            osc.level = 1.0f;

            for (int i = 0; i < 200; ++i)
            {
                const float phase = osc.phase;
                const float value = osc.renderSample();

                ASSERT_NEAR (osc.currentDcw, c.expectedDcw, 1.0e-5f);

                if (c.expectedDcw == 0.0f)
                {
                    const float cycles = w == sinePulseWave ? 2.0f : 1.0f;
                    ASSERT_NEAR (value, std::cos (waveformMaths::twoPi * cycles * phase), 1.0e-5f) << w << " " << c.increment;
                }
            }
        }
    }
}

TEST (Oscillator, DcwLimitFollowsTheDriftedIncrement)
{
    // Around the note where the limit meets the target, drift moves the increment to either side
    // of it from sample to sample: the DCW is the lower of the two for the increment each sample
    // really got, however far the drift goes.
    const float target = 0.7f;
    const float meetingIncrement = (1.0f - target) / 60.0f;
    for (const float drift : { 1.0f, 3.0f })
    {
        for (const float ratio : { 0.98f, 0.995f, 1.0f, 1.004f, 1.02f })
        {
            auto osc = makeOscillator (sawWave, meetingIncrement * ratio * (float) oversampledRate);
            osc.dcwDepth = target;
            osc.driftAmount = drift;
            int limited = 0;
            for (int i = 0; i < 400000; ++i) // seconds: the drift wanders slowly
            {
                osc.renderSample();
                const float limit = waveformMaths::clampUnit (1.0f - 60.0f * osc.phaseIncrement);
                ASSERT_EQ (osc.currentDcw, waveformMaths::minOf (limit, target)) << drift << " " << ratio << " " << i;
                limited += osc.currentDcw < target;
            }
            if (ratio == 1.0f)
            {
                EXPECT_GT (limited, 0) << drift; // the drifted increment did cross the meeting point
            }
        }
    }
}

//==============================================================================
TEST (OscillatorDrift, GeneratorStandsStillWithoutDrift)
{
    auto osc = makeOscillator (sawWave, 440.0f);

    for (int i = 0; i < 1000; ++i)
    {
        osc.renderSample();
        ASSERT_EQ (osc.phaseIncrement, 440.0f * osc.inverseSampleRate);
    }

    EXPECT_EQ (osc.driftRandomState, 24301u);
    EXPECT_EQ (osc.driftValue, 0.0f);
}

TEST (OscillatorDrift, FollowsThe48BitGeneratorFromItsSeed)
{
    auto osc = makeOscillator (sawWave, 440.0f);
    osc.driftRandomState = 0xA1A1A1A1;
    osc.driftAmount = 1.0f;

    // The state modulo 2^48 after each step, and bits 16..47 of it.
    const std::uint64_t states[] = { 0xE4CBA7747798, 0x183500297BC3, 0x7716889EE412, 0x23F2C92747B5 };
    const std::uint32_t bits[] = { 3838551924u, 406126633u, 1997965470u, 603113767u };

    double drift = 0.0;

    for (int i = 0; i < 4; ++i)
    {
        osc.renderSample();
        EXPECT_EQ (osc.driftRandomState, states[i]);

        const double white = 2.0 * bits[i] / 4294967296.0 - 1.0;
        drift += (white - drift) * (double) osc.driftCoefficient;
        EXPECT_NEAR (osc.driftValue, drift, 1.0e-7);

        const double wander = std::clamp (drift * (double) osc.driftScale, -1.0, 1.0);
        const double ratio = std::exp2 (wander * 15.0 / 1200.0);
        EXPECT_NEAR (osc.phaseIncrement / (440.0f * osc.inverseSampleRate), ratio, 1.0e-6);
    }
}

TEST (OscillatorDrift, SameSeedSameSoundWithinFifteenCents)
{
    auto a = makeOscillator (halfSineWave, 220.0f);
    auto b = makeOscillator (halfSineWave, 220.0f);
    auto c = makeOscillator (halfSineWave, 220.0f);
    a.driftAmount = b.driftAmount = c.driftAmount = 1.0f;
    a.driftRandomState = b.driftRandomState = 0xB1B1B1B1;
    c.driftRandomState = 0xB2B2B2B2;

    const float base = 220.0f / (float) oversampledRate;
    const float lowest = std::exp2 (-15.0f / 1200.0f), highest = std::exp2 (15.0f / 1200.0f);
    float minRatio = 2.0f, maxRatio = 0.0f, largestStep = 0.0f, previousDrift = 0.0f;
    bool differs = false;

    for (int i = 0; i < (int) oversampledRate * 10; ++i)
    {
        const float va = a.renderSample();
        ASSERT_EQ (va, b.renderSample());
        differs = differs || va != c.renderSample();

        const float ratio = a.phaseIncrement / base;
        minRatio = std::min (minRatio, ratio);
        maxRatio = std::max (maxRatio, ratio);
        largestStep = std::max (largestStep, std::abs (a.driftValue - previousDrift));
        previousDrift = a.driftValue;
    }

    EXPECT_TRUE (differs);
    EXPECT_GE (minRatio, lowest * 0.999999f);
    EXPECT_LE (maxRatio, highest * 1.000001f);
    // It wanders audibly: a few cents either way over ten seconds.
    EXPECT_GT (1200.0f * std::log2 (maxRatio / minRatio), 4.0f);
    EXPECT_LE (largestStep, 2.0f * a.driftCoefficient); // slowly: a 0.3 Hz low-pass of ±1 noise
}

//==============================================================================
TEST (OscillatorPhase, NegativeFrequencyRunsBackwardsWithinOneCycle)
{
    // Hz detune can take oscillator 2 below 0 Hz: the phase must wrap, not run off.
    auto osc = makeOscillator (sawWave, -12.0f);
    int wraps = 0;
    float previous = osc.phase;

    for (int i = 0; i < (int) (oversampledRate * 2.1); ++i)
    {
        const float value = osc.renderSample();
        ASSERT_TRUE (osc.phase >= 0.0f && osc.phase < 1.0f) << osc.phase;
        ASSERT_LE (std::abs (value), 1.0f);

        if (osc.wrappedThisSample)
        {
            ++wraps;
            ASSERT_GT (osc.phase, 0.99f);
            // The part of the sample before the wrap is where phase 0 was passed.
            ASSERT_NEAR (osc.wrapFraction, previous / -osc.phaseIncrement, 1.0e-3f);
        }
        else
        {
            ASSERT_LT (osc.phase, previous);
        }

        previous = osc.phase;
    }

    EXPECT_EQ (wraps, 26); // one on leaving phase 0, then every 1/12 s
}

TEST (OscillatorPhase, BoundedAtEveryFrequencyWaveformAndDcw)
{
    const float frequencies[] = { -1.0e6f, -50000.0f, -20.0f, -1.0e-3f, 0.0f, 1.0e-3f, 20.0f,
                                  3000.0f, 44099.0f, 60000.0f, 150000.0f, 1.0e6f };

    for (int w = 0; w < numWaveforms; ++w)
    {
        for (float f : frequencies)
        {
            for (float depth : { 0.0f, 0.5f, 1.0f })
            {
                auto osc = makeOscillator (w, f);
                auto partner = makeOscillator (sawWave, 1337.0f - 0.3f * f);
                osc.dcwDepth = depth;
                osc.driftAmount = 1.0f;
                osc.pulseWidth = 0.05f;
                osc.syncEnabled = true;
                osc.syncPartner = &partner;

                for (int i = 0; i < 2000; ++i)
                {
                    partner.renderSample();
                    const float value = osc.renderSample();
                    ASSERT_TRUE (std::isfinite (value));
                    // Shaped waves and a half-step correction; the pulse's levels and its edges.
                    const float bound = w == pwmWave ? 8.0f : 2.0f;
                    ASSERT_LE (std::abs (value), bound * osc.level) << w << " " << f << " " << depth;
                    ASSERT_TRUE (osc.phase >= 0.0f && osc.phase < 1.0f) << w << " " << f;
                }
            }
        }
    }
}

//==============================================================================
TEST (OscillatorPwm, WidthShiftsTheLevelsAndEachEdgeIsHalfwayAtItsPhase)
{
    struct Case
    {
        float width, phase, expected;
    };

    // At an increment of 0.01: away from the edges the naive levels shifted by -(1 - 2·width);
    // exactly on an edge, halfway between the levels on either side.
    const Case cases[] = {
        { 0.5f, 0.25f, 1.0f },
        { 0.5f, 0.75f, -1.0f },
        { 0.25f, 0.125f, 0.5f },
        { 0.25f, 0.6f, -1.5f },
        { 0.5f, 0.0f, 0.0f },
        { 0.5f, 0.5f, 0.0f },
        { 0.25f, 0.0f, -0.5f },
        { 0.25f, 0.25f, -0.5f },
        { 0.25f, 0.005f, 0.5f - 0.25f }, // half a sample after the rising edge
        { 0.25f, 0.995f, -1.5f + 0.25f }, // half a sample before it
    };

    for (const auto& c : cases)
    {
        auto osc = makeOscillator (pwmWave, 0.01f * (float) oversampledRate);
        osc.level = 1.0f;
        osc.pulseWidth = c.width;
        osc.phase = c.phase;
        EXPECT_NEAR (osc.renderSample(), c.expected, 1.0e-4f) << c.width << " " << c.phase;
    }
}

TEST (OscillatorPwm, HighNotesAliasFarLessThanTheNaivePulse)
{
    struct Case
    {
        int fundamentalBin;
        float width;
    };

    constexpr int fftOrder = 14;
    constexpr int size = 1 << fftOrder;
    const Case cases[] = { { 1001, 0.5f }, { 1001, 0.3f }, { 1503, 0.2f }, { 601, 0.65f } };

    for (const auto& c : cases)
    {
        // Bin-centred, so every true harmonic falls on a multiple of the fundamental's bin.
        const float frequency = (float) c.fundamentalBin * (float) oversampledRate / (float) size;
        auto osc = makeOscillator (pwmWave, frequency);
        osc.pulseWidth = c.width;

        std::vector<float> bandLimited, naive;

        for (int i = 0; i < size; ++i)
        {
            const float phase = osc.phase;
            naive.push_back (osc.level * ((phase < c.width ? 1.0f : -1.0f) - (1.0f - 2.0f * c.width)));
            bandLimited.push_back (osc.renderSample());
        }

        const double withCorrection = aliasedEnergyShare (bandLimited, fftOrder, c.fundamentalBin);
        const double without = aliasedEnergyShare (naive, fftOrder, c.fundamentalBin);

        EXPECT_LT (withCorrection, 0.1 * without) << frequency << " Hz, width " << c.width;
    }
}

//==============================================================================
TEST (OscillatorSync, CorrectsTheRealJumpOnTheResetSampleOnly)
{
    struct Case
    {
        int waveform;
        float level, phaseBefore, partnerFraction;
    };

    const Case cases[] = {
        { sawWave, 1.0f, 0.3f, 0.6f },
        { sawWave, 0.5f, 0.3f, 0.6f },
        { halfSineWave, 0.82f, 0.71f, 0.1f },
        { resSawWave, 1.0f, 0.5f, 0.95f },
        { pwmWave, 0.7f, 0.8f, 0.3f },  // low before the reset: the pulse's own edge is the jump
        { pwmWave, 0.7f, 0.3f, 0.3f },  // high before and after: no jump at all
    };

    constexpr float increment = 0.01f;

    for (const auto& c : cases)
    {
        Oscillator partner;
        partner.wrappedThisSample = true;
        partner.wrapFraction = c.partnerFraction;

        auto osc = makeOscillator (c.waveform, increment * (float) oversampledRate, false);
        osc.level = c.level;
        osc.phase = c.phaseBefore + increment; // where it would be now without the reset
        osc.syncEnabled = true;
        osc.syncPartner = &partner;

        // Unsynced twin, restarted by hand where the reset puts the synced one.
        auto twin = osc;
        twin.syncEnabled = false;
        const float sinceReset = (1.0f - c.partnerFraction) * increment;
        twin.phase = sinceReset;

        const auto valueAt = [&c] (float p)
        {
            return c.waveform == pwmWave ? (p < 0.5f ? 1.0f : -1.0f) : shapeWaveform (c.waveform, p, 0.0f, 16.0f);
        };
        const float levelAfter = c.waveform == pwmWave ? -1.0f : valueAt (0.0f);
        const float jump = c.level * (levelAfter - valueAt (c.phaseBefore + increment - sinceReset));

        // Half of polyBlep is the unit-step residual; the reset lay sinceReset / increment ago.
        const float d = sinceReset / increment;
        const float expected = twin.renderSample() - 0.5f * jump * (1.0f - d) * (1.0f - d);

        EXPECT_NEAR (osc.renderSample(), expected, 1.0e-5f) << c.waveform << " " << c.phaseBefore;

        partner.wrappedThisSample = false;
        EXPECT_EQ (osc.renderSample(), twin.renderSample()) << "no correction on the next sample";
        EXPECT_EQ (osc.pendingStepCorrection, 0.0f);
    }
}

TEST (OscillatorSync, PulseKeepsTheEdgesItPassedJustBeforeTheReset)
{
    struct Case
    {
        float width, phaseWithoutReset, expected;
    };

    // Increment 0.01, the reset 0.2 samples ago (restart phase 0.002), level 1. Worked by hand:
    // naive level after the reset, minus the shift 1 - 2·width, plus each real edge's residual.
    const Case cases[] = {
        { 0.5f, 0.004f, 1.0f - 0.36f },        // rose 0.4 samples ago, then reset from high: one rise
        { 0.3f, 0.304f, 0.6f + 0.36f - 0.64f }, // fell 0.4 samples ago, then reset rises again
        { 0.5f, 0.001f, 1.0f - 0.64f },        // reset from low before reaching its edge: one rise
        { 0.5f, 0.3f, 1.0f },                   // reset from high, no edge at all
    };

    for (const auto& c : cases)
    {
        Oscillator partner;
        partner.wrappedThisSample = true;
        partner.wrapFraction = 0.8f;

        auto osc = makeOscillator (pwmWave, 0.01f * (float) oversampledRate, false);
        osc.level = 1.0f;
        osc.pulseWidth = c.width;
        osc.phase = c.phaseWithoutReset;
        osc.syncPartner = &partner;
        osc.syncEnabled = true;

        EXPECT_NEAR (osc.renderSample(), c.expected, 1.0e-4f) << c.width << " " << c.phaseWithoutReset;
    }
}

TEST (OscillatorSync, NoJumpNoCorrection)
{
    // Slave and master in lockstep, the slave rendering first (oscillator 1 following oscillator 2,
    // which restarts exactly at the master's wrap): each reset lands where the slave already is.
    for (int w = 0; w < numWaveforms; ++w)
    {
        auto master = makeOscillator (sawWave, 441.0f);
        auto slave = makeOscillator (w, 441.0f);
        auto free = slave;
        slave.syncPartner = &master;
        slave.syncEnabled = true;
        int resets = 0;

        for (int i = 0; i < 5100; ++i)
        {
            resets += master.wrappedThisSample ? 1 : 0;
            ASSERT_NEAR (slave.renderSample(), free.renderSample(), 1.0e-5f) << w << " " << i;
            master.renderSample();
        }

        EXPECT_EQ (resets, 25);
    }
}

TEST (OscillatorSync, FollowerRestartsWhereTheMastersWrapFell)
{
    // Oscillator 2 renders after oscillator 1 and follows its wrap in the same sample, also when
    // the master runs backwards.
    for (float masterFrequency : { 301.0f, -301.0f })
    {
        auto master = makeOscillator (sawWave, masterFrequency);
        auto slave = makeOscillator (pulseWave, 777.0f);
        slave.syncPartner = &master;
        slave.syncEnabled = true;
        int resets = 0;

        for (int i = 0; i < (int) oversampledRate; ++i)
        {
            master.renderSample();
            slave.renderSample();

            if (master.wrappedThisSample)
            {
                ++resets;
                const float restart = (1.0f - master.wrapFraction) * slave.phaseIncrement;
                ASSERT_NEAR (slave.phase, restart + slave.phaseIncrement, 1.0e-6f);
            }
        }

        EXPECT_NEAR (resets, 301, 1);
    }
}

TEST (OscillatorSync, SyncedPeakStaysWithinTheFreePeak)
{
    struct Case
    {
        float masterFrequency, ratio;
        bool followerRendersFirst; // oscillator 1 following oscillator 2 reacts one sample late
    };

    const Case cases[] = {
        { 110.0f, 1.37f, false }, { 110.0f, 2.71f, true }, { 1300.0f, 0.61f, false },
        { 1300.0f, 1.93f, true }, { 523.0f, 5.3f, false }, { 2900.0f, 1.41f, false },
    };

    for (int w = 0; w < numWaveforms; ++w)
    {
        for (const auto& c : cases)
        {
            auto master = makeOscillator (sawWave, c.masterFrequency);
            auto synced = makeOscillator (w, c.masterFrequency * c.ratio);
            auto free = synced;
            synced.pulseWidth = free.pulseWidth = 0.3f;
            synced.syncPartner = &master;
            synced.syncEnabled = true;

            float syncedPeak = 0.0f, freePeak = 0.0f;

            for (int i = 0; i < (int) oversampledRate / 2; ++i)
            {
                float value;

                if (c.followerRendersFirst)
                {
                    value = synced.renderSample();
                    master.renderSample();
                }
                else
                {
                    master.renderSample();
                    value = synced.renderSample();
                }

                syncedPeak = std::max (syncedPeak, std::abs (value));
                freePeak = std::max (freePeak, std::abs (free.renderSample()));
            }

            EXPECT_LE (syncedPeak, 1.03f * freePeak)
                << "waveform " << w << ", master " << c.masterFrequency << " Hz, ratio " << c.ratio;
        }
    }
}

//==============================================================================
TEST (SubOscillator, PlaysASineOrTheShapedWaveformAtItsGain)
{
    const float* gains = waveformNormalisationGains();

    for (int w = -1; w < numWaveforms; ++w)
    {
        SubOscillator sub;
        sub.pdShape = w >= 0;
        sub.waveform = w;
        sub.dcw = 0.7f;
        sub.normalisationGain = w >= 0 ? gains[w] : 1.0f;
        sub.phaseIncrement = 0.0123f;

        float expectedPhase = 0.0f;

        for (int i = 0; i < 500; ++i)
        {
            const float expected = sub.pdShape ? shapeWaveform (w, expectedPhase, 0.7f, 16.0f) * sub.normalisationGain
                                               : std::sin (waveformMaths::twoPi * expectedPhase);
            ASSERT_FLOAT_EQ (sub.renderSample(), expected) << w << " " << i;

            expectedPhase += 0.0123f;

            if (expectedPhase >= 1.0f)
                expectedPhase = wrapped (expectedPhase);

            ASSERT_EQ (sub.phase, expectedPhase);
        }
    }
}
} // namespace
