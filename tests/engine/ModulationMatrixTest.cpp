/*
 * Tests evaluateModulation, which folds four slots of source, destination, amount and curve, given
 * the current ModSourceValues, into one ModulationSums with a field per destination in its own
 * unit. Index 0 switches a slot's source or destination off, and indices past the known ones read
 * 0 or are ignored. Also checks that Adsr keeps a running release at its rate when its parameters
 * are set again, and how zero attack and release behave.
 */
#include "core/Parameters.h"
#include "engine/Adsr.h"
#include "engine/ModulationMatrix.h"

#include <gtest/gtest.h>

using namespace vorrels;

namespace
{
ModSourceValues sources (float velocity = 0.8f, float wheel = 1.0f, float lfo = -0.5f)
{
    // Positional values: velocity, wheel and lfo are the second, fourth and sixth, and the rest
    // stay fixed so each expected sum can be traced by hand.
    return { 0.0f, velocity, 0.5f, wheel, 0.25f, lfo, 0.6f, 0.3f };
}

// Slots store plain ints, so the enums are cast.
int src (ModSource s) { return (int) s; }
int dst (ModDestination d) { return (int) d; }
} // namespace

TEST (ModulationMatrix, SlotsSumPerDestination)
{
    using S = ModSource;
    using D = ModDestination;
    struct Case
    {
        const char* name;
        std::array<ModSlot, 4> slots;
        ModSourceValues values;
        // Member pointer choosing which field of the result the case checks, read through
        // sums.*c.field.
        float ModulationSums::*field;
        float expected;
    };

    // Worked sums: the wheel at 1 with cutoff amounts 0.5 + 0.25 gives 36 semitones, and with
    // pitch -0.25 it gives -12. The amp factors 0.5 (velocity 0.5 at amount 1) and 0.5 (wheel 0 at
    // amount 0.5) multiply to 0.25. With the exp curve the lfo's -0.5 becomes -0.25.
    const Case cases[] = {
        { "amount 0 does nothing", { { { src (S::velocity), dst (D::amp), 0.0f, 0 } } }, sources(), &ModulationSums::ampFactor, 1.0f },
        { "source off does nothing", { { { 0, dst (D::amp), 1.0f, 0 } } }, sources(), &ModulationSums::ampFactor, 1.0f },
        { "destination off does nothing", { { { src (S::velocity), 0, 1.0f, 0 } } }, sources(), &ModulationSums::ampFactor, 1.0f },
        { "amp +1 scales by velocity", { { { src (S::velocity), dst (D::amp), 1.0f, 0 } } }, sources(), &ModulationSums::ampFactor, 0.8f },
        { "amp -1 by 1 - velocity", { { { src (S::velocity), dst (D::amp), -1.0f, 0 } } }, sources(), &ModulationSums::ampFactor, 0.2f },
        { "amp 0.5 at velocity 0", { { { src (S::velocity), dst (D::amp), 0.5f, 0 } } }, sources (0.0f), &ModulationSums::ampFactor, 0.5f },
        { "amp factors multiply",
          { { { src (S::velocity), dst (D::amp), 1.0f, 0 }, { src (S::modWheel), dst (D::amp), 0.5f, 0 } } },
          sources (0.5f, 0.0f), &ModulationSums::ampFactor, 0.25f },
        { "exp curve keeps the sign", { { { src (S::lfo1), dst (D::osc1Dcw), 1.0f, 1 } } }, sources(), &ModulationSums::osc1Dcw, -0.25f },
        { "cutoff slots add", { { { src (S::modWheel), dst (D::cutoff), 0.5f, 0 }, { src (S::modWheel), dst (D::cutoff), 0.25f, 0 } } },
          sources(), &ModulationSums::cutoffSemitones, 36.0f },
        { "pitch in semitones", { { { src (S::modWheel), dst (D::pitch), -0.25f, 0 } } }, sources(), &ModulationSums::pitchSemitones, -12.0f },
        { "drive in dB", { { { src (S::key), dst (D::drive), 1.0f, 0 } } }, sources(), &ModulationSums::driveDb, 12.0f },
        { "detune cents", { { { src (S::modWheel), dst (D::osc2Detune), 0.1f, 0 } } }, sources(), &ModulationSums::detuneCents, 10.0f },
        { "detune hz", { { { src (S::modWheel), dst (D::osc2DetuneHz), 0.5f, 0 } } }, sources(), &ModulationSums::detuneHz, 10.0f },
        { "phase degrees", { { { src (S::modWheel), dst (D::osc2Phase), 0.5f, 0 } } }, sources(), &ModulationSums::osc2PhaseDegrees, 90.0f },
        { "pulse width", { { { src (S::aftertouch), dst (D::osc2Pw), 1.0f, 0 } } }, sources(), &ModulationSums::osc2PulseWidth, 0.1125f },
        { "lfo rate in Hz", { { { src (S::dcwEnv1), dst (D::lfo1Rate), 0.5f, 0 } } }, sources(), &ModulationSums::lfoRateHz, 6.0f },
        { "levels in dB", { { { src (S::dcwEnv2), dst (D::noiseLevel), -1.0f, 0 } } }, sources(), &ModulationSums::noiseLevelDb, -18.0f },
        { "unknown source reads 0", { { { 9, dst (D::cutoff), 1.0f, 0 } } }, sources(), &ModulationSums::cutoffSemitones, 0.0f },
        { "unknown destination ignored", { { { src (S::modWheel), 23, 1.0f, 0 } } }, sources(), &ModulationSums::cutoffSemitones, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto sums = evaluateModulation (c.slots, c.values);
        EXPECT_NEAR (sums.*c.field, c.expected, 1e-5f) << c.name;
    }
}

TEST (Adsr, ReleaseKeepsItsRateWhenSettingsChange)
{
    Adsr env;
    env.setSampleRate (1000.0);
    // At 1000 Hz the attack takes 10 samples, so after 21 samples the one-second decay has only
    // just begun and the level stays above 0.9.
    env.setParameters ({ 0.01f, 1.0f, 0.0f, 0.1f }); // sustain 0, long decay
    env.noteOn();
    for (int i = 0; i < 20; ++i)
        env.getNextSample();
    const float level = env.getNextSample();
    ASSERT_GT (level, 0.9f);

    env.noteOff();
    env.setParameters ({ 0.01f, 1.0f, 0.0f, 0.1f }); // refreshed every block by the voice
    env.setParameters ({ 0.02f, 0.5f, 0.2f, 0.1f });  // even a real change keeps the running release
    float value = level;
    for (int i = 0; i < 50; ++i)
        value = env.getNextSample();
    // The release of 0.1 s is 100 samples; after 50 of them the level has halved, so it falls
    // linearly from where noteOff found it.
    EXPECT_NEAR (value, level * 0.5f, 0.02f);
    for (int i = 0; i < 51; ++i)
        value = env.getNextSample();
    // By sample 101 it has reached exactly 0 and the envelope is idle.
    EXPECT_EQ (value, 0.0f);
    EXPECT_FALSE (env.isActive());

    // Release 0 stops at once; attack 0 jumps.
    env.setParameters ({ 0.0f, 0.0f, 1.0f, 0.0f });
    env.noteOn();
    // With attack 0 the first sample is already full level.
    EXPECT_EQ (env.getNextSample(), 1.0f);
    env.noteOff();
    EXPECT_FALSE (env.isActive());
}
