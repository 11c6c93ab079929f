/*
 * Tests VoiceFilter, a filter with four models: ladder, diode, state and phase. A model change is
 * crossfaded over a set number of samples. The tests recompute the cutoff coefficients with
 * formulas written here and compare them with setCutoff. They check measured gains against
 * transfer functions built from the filter's own coefficients. They also check that
 * setCutoffShared renders sample for sample like per-filter setCutoff. Every test builds its
 * filter by calling prepare and then setModelNow, and sets the cutoff before processing. The
 * measurement helpers settledOutput, sineGain and isSubnormal come from SignalProbes.
 */
#include "engine/VoiceFilter.h"

#include "engine/SignalProbes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <complex>
#include <random>

using vorrels::VoiceFilter;
using vorrels::test::isSubnormal;

namespace
{
// Twice 44.1 kHz: each device sample is two oversampled samples, and every measured frequency
// below is converted at this rate.
constexpr double oversampledRate = 88200.0;
constexpr int fadeSamples = 441; // 5 ms at the oversampled rate

using Complex = std::complex<double>;

// setModelNow selects the model without a fade, so every test starts from one sounding model with
// fadeRemaining 0.
VoiceFilter preparedFilter (int model, double rate = oversampledRate)
{
    VoiceFilter f;
    f.prepare (rate, fadeSamples);
    f.setModelNow (model);
    return f;
}

// Each model gets its own scale of the one resonance value, so whichever model is sounding or
// fading hears matching feedback. At r = 0.4 the ladder gets 1.58, the diode 1.68, and the state
// and phase models 0.38 each.
void setFeedbackFromResonance (VoiceFilter& f, float r)
{
    f.ladder.feedback = 3.95f * r;
    f.diode.feedback = 4.2f * r;
    f.state.feedback = 0.95f * r;
    f.phase.feedback = 0.95f * r;
}

//==============================================================================
// The coefficient formulas evaluated directly: every model its own tangent, every corner its own power.
struct DirectCoefficients
{
    // One value for each coefficient that setCutoff fills in, plus the six all-pass coefficients
    // of the phase model.
    float ladderG, diodeG, stateG, lowpassCoefficient, phaseCutoff;
    std::array<float, 6> allpass;
};

// Clamps to [20, 0.45·fs], testing the upper bound first. At fs = 8000 the range is [20, 3600]:
// 1e9 gives 3600 and -5 gives 20.
float clampFc (float f, float fs)
{
    return f > 0.45f * fs ? 0.45f * fs : (f < 20.0f ? 20.0f : f);
}

// Each of the three low-pass models is prewarped with g = tan(π·fc/fs) at its own rate. The phase
// corners run geometrically from h = c/2 up to h·base⁵. With h ≥ 1, base⁵ = 4, so the top corner
// lands on 2c. At c = 1000 the corners are about 500, 660, 871, 1149, 1516 and 2000 Hz.
DirectCoefficients directCoefficients (float hz, double ladderRate, double diodeRate, double stateRate, double phaseRate)
{
    const float pi = 3.1415927f;
    const auto tangent = [&] (double rate)
    {
        // Kept in float, like the stored coefficients, so only rounding separates these values
        // from the filter's.
        const auto fs = static_cast<float> (rate);
        return std::tan (pi * clampFc (hz, fs) / fs);
    };

    DirectCoefficients d {};
    d.ladderG = tangent (ladderRate);
    d.diodeG = tangent (diodeRate);
    d.stateG = tangent (stateRate);
    // Depends on the diode rate alone, not on the cutoff. At 88.2 kHz it is about 0.002137, and
    // the clamp caps it at 1 for very low rates.
    d.lowpassCoefficient = std::clamp (188.49556f / static_cast<float> (diodeRate), 0.0f, 1.0f);

    const auto fs = static_cast<float> (phaseRate);
    const float c = clampFc (hz, fs);
    const float h = 0.5f * c;
    // max(1, h) keeps the divisor nonzero when the half cutoff is below one.
    const float base = std::pow (2.0f * c / std::max (1.0f, h), 0.2f);
    d.phaseCutoff = c;

    for (size_t i = 0; i < 6; ++i)
    {
        // Each corner is clamped on its own, so near the top of the range the upper corners
        // collapse onto 0.45·fs.
        const float fi = clampFc (std::pow (base, static_cast<float> (i)) * h, fs);
        const float t = std::tan (pi * fi / fs);
        d.allpass[i] = (1.0f - t) / (1.0f + t);
    }

    return d;
}

// The tolerance is relative above magnitude 1 and absolute below it: ±2e-6 for an expected 0.5,
// ±0.04 for 20000.
void expectWithinRounding (float actual, float expected, const char* what, float hz)
{
    EXPECT_NEAR (actual, expected, 2.0e-6f * std::max (1.0f, std::abs (expected))) << what << " at " << hz << " Hz";
}

// Exact equality is required, because shared and per-filter updates are expected to produce
// identical floats. Pass includingPhase = false when the phase coefficients are meant to stay
// untouched.
void expectSameCoefficients (const VoiceFilter& a, const VoiceFilter& b, bool includingPhase)
{
    EXPECT_EQ (a.ladder.g, b.ladder.g);
    EXPECT_EQ (a.diode.g, b.diode.g);
    EXPECT_EQ (a.diode.lowpassCoefficient, b.diode.lowpassCoefficient);
    EXPECT_EQ (a.state.g, b.state.g);

    if (includingPhase)
    {
        EXPECT_EQ (a.phase.cutoff, b.phase.cutoff);
        EXPECT_EQ (a.phase.coefficients, b.phase.coefficients);
    }
}

//==============================================================================
// Transfer functions of the linear (feedback 0) models, for the measured gains.
Complex onePoleLowpass (float g, Complex zInverse)
{
    // Trapezoidal one-pole: g(1 + z⁻¹) / ((1 + g) + (g - 1)z⁻¹).
    return static_cast<double> (g) * (1.0 + zInverse) / ((1.0 + g) + (g - 1.0) * zInverse);
}

// Gives the complex response at feedback 0, evaluated on the unit circle. At DC z⁻¹ = 1, so each
// one-pole is 2g/2g = 1. That makes the ladder 1, the state model 0.85 and the diode 0.95·(1 −
// 0.6) = 0.38. Each all-pass is 1 at DC, so the phase model gives (1 + 1)/2 = 1. An unknown model
// passes the input unchanged, so its response is 1.
Complex expectedResponse (const VoiceFilter& f, int model, double hz, double rate)
{
    const Complex zInverse = std::polar (1.0, -vorrels::test::twoPi * hz / rate);

    switch (model)
    {
        case VoiceFilter::ladderModel:
            return std::pow (onePoleLowpass (f.ladder.g, zInverse), 4);

        case VoiceFilter::diodeModel:
        {
            const double a = f.diode.lowpassCoefficient;
            const Complex lowpass = a / (1.0 - (1.0 - a) * zInverse);
            return 0.95 * std::pow (onePoleLowpass (f.diode.g, zInverse), 4) * (1.0 - 0.6 * lowpass);
        }

        case VoiceFilter::stateModel:
            return 0.85 * std::pow (onePoleLowpass (f.state.g, zInverse), 4);

        case VoiceFilter::phaseModel:
        {
            Complex chain = 1.0;
            for (const float c : f.phase.coefficients)
                chain *= (zInverse - static_cast<double> (c)) / (1.0 - static_cast<double> (c) * zInverse);
            // At the cutoff the six-stage chain sits near −1, so mixing it half and half with the
            // dry input gives a notch.
            return (chain + 1.0) * 0.5;
        }

        default:
            return 1.0;
    }
}
} // namespace

//==============================================================================
TEST (VoiceFilter, SetCutoffMatchesTheFormulas)
{
    // Besides equal rates from 8 kHz to 384 kHz, the last set gives each model a different rate. A
    // coefficient computed from another model's rate would then fail.
    const std::array<double, 4> rateSets[] = {
        { 88200.0, 88200.0, 88200.0, 88200.0 },
        { 96000.0, 96000.0, 96000.0, 96000.0 },
        { 384000.0, 384000.0, 384000.0, 384000.0 },
        { 8000.0, 8000.0, 8000.0, 8000.0 },
        { 44100.0, 88200.0, 48000.0, 96000.0 }, // each model at its own rate
    };
    // The cutoffs cover the clamp edges: negative, zero and sub-20 Hz values clamp up. 39690 is
    // exactly 0.45·88200, and 1e9 lies above every rate's limit.
    const float cutoffs[] = { -5.0f, 0.0f, 10.0f, 20.0f, 97.3f, 440.0f, 1000.0f, 3333.3f, 12000.0f,
                              19999.0f, 20000.0f, 39690.0f, 50000.0f, 1.0e9f };

    for (const auto& rates : rateSets)
    {
        // The rates are written directly instead of through prepare, so that each model can have
        // its own.
        VoiceFilter f;
        f.ladder.sampleRate = rates[0];
        f.diode.sampleRate = rates[1];
        f.state.sampleRate = rates[2];
        f.phase.sampleRate = rates[3];

        for (const float hz : cutoffs)
        {
            // One filter is reused across all cutoffs, so each setCutoff call must rebuild every
            // coefficient from the new cutoff alone.
            f.setCutoff (hz);
            const auto d = directCoefficients (hz, rates[0], rates[1], rates[2], rates[3]);

            expectWithinRounding (f.ladder.g, d.ladderG, "ladder g", hz);
            expectWithinRounding (f.diode.g, d.diodeG, "diode g", hz);
            expectWithinRounding (f.state.g, d.stateG, "state g", hz);
            expectWithinRounding (f.diode.lowpassCoefficient, d.lowpassCoefficient, "diode low-pass", hz);
            expectWithinRounding (f.phase.cutoff, d.phaseCutoff, "phase cutoff", hz);

            for (size_t i = 0; i < 6; ++i)
                expectWithinRounding (f.phase.coefficients[i], d.allpass[i], "all-pass coefficient", hz);
        }
    }
}

TEST (VoiceFilter, CutoffIsClampedToTwentyHertzAndFortyFivePercentOfTheRate)
{
    // Copied before either cutoff is set, so both filters start alike. A 10 Hz cutoff must yield
    // exactly the 20 Hz coefficients, and phase.cutoff holds the clamped 20.
    auto low = preparedFilter (VoiceFilter::ladderModel);
    auto twenty = low;
    low.setCutoff (10.0f);
    twenty.setCutoff (20.0f);
    expectSameCoefficients (low, twenty, true);
    EXPECT_EQ (low.phase.cutoff, 20.0f);

    // At 88.2 kHz the ceiling is 39690 Hz, so 50000 must give exactly the 39690 coefficients.
    auto high = preparedFilter (VoiceFilter::ladderModel);
    auto top = high;
    high.setCutoff (50000.0f);
    top.setCutoff (39690.0f);
    expectSameCoefficients (high, top, true);
    EXPECT_FLOAT_EQ (high.phase.cutoff, 39690.0f);

    // The all-pass corners run from half to twice the cutoff, each clamped on its own.
    const float pi = 3.1415927f;
    // The top corner, 2·39690 = 79380 Hz, is clamped back to 39690, so coefficient 5 is the
    // all-pass at that frequency.
    const float topCorner = std::tan (pi * 39690.0f / 88200.0f);
    EXPECT_FLOAT_EQ (high.phase.coefficients[5], (1.0f - topCorner) / (1.0f + topCorner));
}

TEST (VoiceFilter, SharedCutoffGivesEveryFilterThePerFilterCoefficients)
{
    auto mainLeft = preparedFilter (VoiceFilter::ladderModel);
    auto mainRight = mainLeft, spareLeft = mainLeft, spareRight = mainLeft;
    auto reference = mainLeft;

    // Nobody hears the phase model: its coefficients are left as they were.
    mainLeft.setCutoff (500.0f);
    // The phase coefficients are recorded at 500 Hz to show that a shared update leaves them alone
    // while no filter hears the phase model.
    const auto phaseBefore = mainLeft.phase.coefficients;
    VoiceFilter::setCutoffShared (2500.0f, mainLeft);
    reference.setCutoff (2500.0f);
    expectSameCoefficients (mainLeft, reference, false);
    EXPECT_EQ (mainLeft.phase.coefficients, phaseBefore);

    // One filter that hears it (sounding, or fading out) brings the phase model's along for all.
    for (const bool fadingOut : { false, true })
    {
        // The second pass starts a fade from phase to state. A filter still fading out of the
        // phase model must count as hearing it.
        spareRight.setModelNow (VoiceFilter::phaseModel);

        if (fadingOut)
            spareRight.changeModel (VoiceFilter::stateModel);

        ASSERT_TRUE (spareRight.hearsPhaseModel());

        for (const float hz : { 20.0f, 733.0f, 20000.0f })
        {
            // The cutoffs cover the 20 Hz clamp, an arbitrary value and the top of the audio
            // range.
            VoiceFilter::setCutoffShared (hz, mainLeft, mainRight, spareLeft, spareRight);
            reference.setCutoff (hz);

            for (const auto* f : { &mainLeft, &mainRight, &spareLeft, &spareRight })
                expectSameCoefficients (*f, reference, true);
        }
    }

    // A filter at another rate gets its own coefficients.
    auto otherRate = preparedFilter (VoiceFilter::phaseModel, 96000.0);
    auto otherReference = otherRate;
    // One call mixes 88.2 kHz and 96 kHz filters. The 96 kHz filter must match a 96 kHz reference,
    // not take coefficients computed for the other rate.
    VoiceFilter::setCutoffShared (1234.0f, mainLeft, otherRate);
    otherReference.setCutoff (1234.0f);
    expectSameCoefficients (otherRate, otherReference, true);
}

TEST (VoiceFilter, SharedCutoffRendersExactlyAsPerFilterCutoff)
{
    // Two channels driven as the voice drives them: a new cutoff and resonance every device sample,
    // two oversampled samples each, model changes at block starts, through every model and fade.
    VoiceFilter perFilterLeft = preparedFilter (VoiceFilter::ladderModel);
    // Four identical filters: the left and right per-filter pair is the reference for the shared
    // pair.
    VoiceFilter perFilterRight = perFilterLeft;
    VoiceFilter sharedLeft = perFilterLeft;
    VoiceFilter sharedRight = perFilterLeft;

    // block / 2 holds each entry for two blocks, so every second changeModel repeats the current
    // model. The repeated entries 2, 2 and 3, 3 also ask for no change.
    const int modelSequence[] = { 3, 0, 1, 3, 2, 2, 3, 1, 0, 3, 3, 2, 0, 1 };
    // A fixed seed makes any divergence reproducible at the same sample.
    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::uniform_real_distribution<float> jump (0.0f, 1.0f);

    constexpr int blockLength = 96; // shorter than a fade, so fades overlap block changes
    size_t block = 0;

    // 30000 device samples make 60000 oversampled ones, enough to pass through every entry of the
    // sequence several times.
    for (int n = 0; n < 30000; ++n)
    {
        if (n % blockLength == 0)
        {
            const int model = modelSequence[(block++ / 2) % std::size (modelSequence)];

            for (auto* f : { &perFilterLeft, &perFilterRight, &sharedLeft, &sharedRight })
                f->changeModel (model);
        }

        // The exponent runs from 0 to 1, so the sweep spans 20 Hz to 20·1000 = 20 kHz.
        const float sweep = 20.0f * std::pow (1000.0f, 0.5f + 0.5f * std::sin (static_cast<float> (n) * 0.0007f));
        // For 5 of every 997 samples the cutoff jumps to a random value in [0, 20000), including
        // values under the 20 Hz clamp.
        const float hz = n % 997 < 5 ? 20000.0f * jump (random) : sweep;
        const float resonance = 0.5f + 0.5f * std::sin (static_cast<float> (n) * 0.0003f);

        perFilterLeft.setCutoff (hz);
        perFilterRight.setCutoff (hz);
        VoiceFilter::setCutoffShared (hz, sharedLeft, sharedRight);

        for (auto* f : { &perFilterLeft, &perFilterRight, &sharedLeft, &sharedRight })
            setFeedbackFromResonance (*f, resonance);

        for (int oversampled = 0; oversampled < 2; ++oversampled)
        {
            const float left = noise (random);
            const float right = noise (random);
            // Bitwise-equal outputs are required, and ASSERT stops at the first diverging sample.
            ASSERT_EQ (sharedLeft.process (left), perFilterLeft.process (left)) << "sample " << n;
            ASSERT_EQ (sharedRight.process (right), perFilterRight.process (right)) << "sample " << n;
        }
    }
}

//==============================================================================
TEST (VoiceFilter, DcGainAndGainAtTheCutoffOfEachModel)
{
    constexpr double cutoff = 1102.5; // 80 samples a cycle at 88.2 kHz

    const struct
    {
        int model;
        // The steady output divided by a constant input.
        double dcGain;
    } cases[] = {
        { VoiceFilter::ladderModel, 1.0 },
        { VoiceFilter::diodeModel, 0.38 }, // 0.95·(1 - 0.6) once the 30 Hz low-pass has settled
        { VoiceFilter::stateModel, 0.85 },
        { VoiceFilter::phaseModel, 1.0 },  // all-passes pass DC, mixed half and half
    };

    for (const auto& c : cases)
    {
        auto f = preparedFilter (c.model);
        f.setCutoff (static_cast<float> (cutoff));
        const auto process = [&f] (float x) { return f.process (x); };

        // Dividing the settled output by the 0.5 input gives the DC gain.
        EXPECT_NEAR (vorrels::test::settledOutput (process, 0.5f, 88200) / 0.5, c.dcGain, 1.0e-4) << "model " << c.model;

        // Clears the memories left by the DC run, so the sine measurement starts from rest.
        f.reset();
        // Built from the filter's own coefficients, so this checks the processing, not the
        // coefficient formulas.
        const double expected = std::abs (expectedResponse (f, c.model, cutoff, oversampledRate));
        const double measured = vorrels::test::sineGain (process, cutoff, oversampledRate, 400, 200);
        // The tolerance is 0.1 % relative, floored at ±1e-4, so the near-zero phase notch still
        // has a usable margin.
        EXPECT_NEAR (measured, expected, 1.0e-3 * std::max (expected, 0.1)) << "model " << c.model;

        if (c.model == VoiceFilter::phaseModel)
        {
            EXPECT_LT (measured, 0.05) << "the all-pass corners sit symmetrically around a notch at the cutoff";
        }
        else if (c.model != VoiceFilter::diodeModel)
        {
            // Each trapezoidal pole has magnitude 1/√2 at its prewarped cutoff, so four give 1/4:
            // 0.25 for the ladder and 0.2125 for the state model. The diode is excluded because
            // its 1 − 0.6·low-pass factor alters the product.
            EXPECT_NEAR (measured, 0.25 * c.dcGain, 1.0e-3) << "four poles, each 3 dB down at the cutoff";
        }
    }
}

TEST (VoiceFilter, LowPassModelsFallOffAtFourPolesAboveTheCutoff)
{
    for (const int model : { VoiceFilter::ladderModel, VoiceFilter::diodeModel, VoiceFilter::stateModel })
    {
        auto f = preparedFilter (model);
        f.setCutoff (1102.5f);
        const auto process = [&f] (float x) { return f.process (x); };

        double gains[2] {};
        const double frequencies[] = { 4410.0, 8820.0 }; // two and three octaves up: 20 and 10 samples a cycle

        for (size_t i = 0; i < 2; ++i)
        {
            // Each frequency is measured from rest so the earlier tone leaves no tail.
            f.reset();
            gains[i] = vorrels::test::sineGain (process, frequencies[i], oversampledRate, 800, 400);
            const double expected = std::abs (expectedResponse (f, model, frequencies[i], oversampledRate));
            EXPECT_NEAR (gains[i], expected, 1.0e-3 * expected) << "model " << model << " at " << frequencies[i] << " Hz";
        }

        // Close to 24 dB per octave (a ratio of 1/16), a little steeper near Nyquist.
        EXPECT_LT (gains[1] / gains[0], 1.0 / 13.0) << "model " << model;
        // An ideal fourth-order slope would give 1/16 per octave; the bounds leave room for the
        // bilinear warping near Nyquist.
        EXPECT_GT (gains[1] / gains[0], 1.0 / 20.0) << "model " << model;
    }
}

TEST (VoiceFilter, LadderFeedbackLowersTheDcGainAndTheInputGainMakesPartOfItUp)
{
    auto f = preparedFilter (VoiceFilter::ladderModel);
    f.setCutoff (1000.0f);
    f.ladder.feedback = 3.95f;

    // Small signal: u = (1 + k/2)x - k·(1 - G⁴)u, as the predicted output of a settled
    // cascade is (1 - G⁴) times its input.
    const float G = f.ladder.g / (1.0f + f.ladder.g);
    const double k = 3.95;
    // Solving u(1 + k(1 − G⁴)) = (1 + k/2)x for u/x gives the gain. At 1000 Hz and 88.2 kHz, g ≈
    // 0.03563 and G ≈ 0.0344, so G⁴ ≈ 1.4e-6 and the expected gain is about 2.975/4.95 ≈ 0.601.
    const double expected = (1.0 + 0.5 * k) / (1.0 + k * (1.0 - std::pow (G, 4.0)));
    const auto process = [&f] (float x) { return f.process (x); };
    // A 0.001 input keeps the filter in the small-signal range the formula assumes.
    const double gain = vorrels::test::settledOutput (process, 0.001f, 88200) / 0.001;

    EXPECT_NEAR (gain, expected, 1.0e-3);
    // Feedback must lower the gain below 1, but the k/2 input gain must keep it above the plain
    // feedback gain of 1/(1 + k) ≈ 0.202.
    EXPECT_LT (gain, 1.0);
    EXPECT_GT (gain, 1.0 / (1.0 + k));
}

//==============================================================================
TEST (VoiceFilter, ModelChangeStartsAllOldAndEndsAllNew)
{
    // Lengths of 1 and 4 test the shortest fades, where the first faded sample and the end of the
    // fade nearly coincide.
    for (const int length : { 1, 4, fadeSamples })
    {
        auto f = preparedFilter (VoiceFilter::ladderModel);
        f.fadeLength = length;
        f.setCutoff (3000.0f);
        setFeedbackFromResonance (f, 0.4f);

        std::mt19937 random (3);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

        // Noise fills the ladder's memories, so the old and new models give clearly different
        // outputs.
        for (int n = 0; n < 500; ++n)
            f.process (noise (random));

        f.changeModel (VoiceFilter::phaseModel);
        ASSERT_EQ (f.fadeRemaining, length);

        // The copy is taken before x is processed, so running the ladder alone on it shows whether
        // the first faded sample is all old model. FLOAT_EQ allows for rounding in the mix.
        auto oldOnly = f;
        const float x = noise (random);
        EXPECT_FLOAT_EQ (f.process (x), oldOnly.processModel (VoiceFilter::ladderModel, x)) << "fade " << length;

        for (int n = 1; n < length; ++n)
            f.process (noise (random));

        EXPECT_EQ (f.fadeRemaining, 0) << "fade " << length;
        // Once the fade is over, the new model alone must give bit-identical output.
        auto newOnly = f;
        const float y = noise (random);
        EXPECT_EQ (f.process (y), newOnly.processModel (VoiceFilter::phaseModel, y)) << "fade " << length;
    }
}

TEST (VoiceFilter, ModelChangeCrossfadesWithoutAJump)
{
    // A settled ladder on DC, then the diode, whose memories are still empty.
    auto f = preparedFilter (VoiceFilter::ladderModel);
    f.setCutoff (1000.0f);
    // 20000 samples of DC settle the ladder at its unity DC gain.
    float last = static_cast<float> (vorrels::test::settledOutput ([&f] (float x) { return f.process (x); }, 1.0f, 20000));
    ASSERT_NEAR (last, 1.0f, 1.0e-4f);

    auto switchedAtOnce = f;
    switchedAtOnce.setModelNow (VoiceFilter::diodeModel);
    // Switching with no fade jumps to the diode's empty memories, a step larger than 0.9.
    EXPECT_GT (std::abs (switchedAtOnce.process (1.0f) - last), 0.9f);

    f.changeModel (VoiceFilter::diodeModel);
    float largestStep = 0.0f;

    // Two fade lengths cover the fade itself and the diode settling just after it.
    for (int n = 0; n < 2 * fadeSamples; ++n)
    {
        const float y = f.process (1.0f);
        largestStep = std::max (largestStep, std::abs (y - last));
        last = y;
    }

    // The per-sample step must stay under 0.02, far below the 0.9 jump.
    EXPECT_LT (largestStep, 0.02f);
}

TEST (VoiceFilter, ModelSettersFadeOnlyOnAChange)
{
    auto f = preparedFilter (VoiceFilter::stateModel);
    // Asking for the model already set must not start a fade.
    f.changeModel (VoiceFilter::stateModel);
    EXPECT_EQ (f.fadeRemaining, 0);

    f.changeModel (VoiceFilter::phaseModel);
    EXPECT_EQ (f.fadeRemaining, fadeSamples);
    EXPECT_EQ (f.previousModel, VoiceFilter::stateModel);
    EXPECT_TRUE (f.hearsPhaseModel());

    // setModelNow drops the running fade and sets previousModel to the new model, so the phase
    // model is no longer heard.
    f.setModelNow (VoiceFilter::diodeModel);
    EXPECT_EQ (f.fadeRemaining, 0);
    EXPECT_EQ (f.previousModel, VoiceFilter::diodeModel);
    EXPECT_FALSE (f.hearsPhaseModel());
}

TEST (VoiceFilter, UnknownModelPassesTheInput)
{
    auto f = preparedFilter (VoiceFilter::ladderModel);
    f.setCutoff (500.0f);

    // Index 7 is unknown. It must return the input bit for bit, even for large values.
    for (const float x : { -2.0f, 0.0f, 0.3f, 1.0e6f })
        EXPECT_EQ (f.processModel (7, x), x);

    f.setModelNow (7);
    EXPECT_EQ (f.process (0.3f), 0.3f);
}

TEST (VoiceFilter, PrepareAndResetClearMemoriesButKeepCoefficients)
{
    auto f = preparedFilter (VoiceFilter::diodeModel);
    f.setCutoff (800.0f);
    const auto g = f.diode.g;

    // Running every model on 0.7 leaves all memories nonzero before the reset.
    for (const int model : { 0, 1, 2, 3 })
        for (int n = 0; n < 100; ++n)
            f.processModel (model, 0.7f);

    // A fade is left pending, so reset must end it while keeping the target model.
    f.changeModel (VoiceFilter::phaseModel);
    f.reset();

    EXPECT_EQ (f.fadeRemaining, 0);
    EXPECT_EQ (f.model, VoiceFilter::phaseModel);
    EXPECT_EQ (f.diode.g, g);
    for (const float s : { f.ladder.s1, f.ladder.s4, f.diode.s1, f.diode.s4, f.diode.lowpass, f.state.s1, f.state.s4,
                           f.phase.feedbackMemory, f.phase.memories[0], f.phase.memories[5] })
        EXPECT_EQ (s, 0.0f);

    // prepare takes a new rate and fade length, but the stored coefficients stay until setCutoff.
    f.prepare (96000.0, 480);
    EXPECT_EQ (f.ladder.sampleRate, 96000.0);
    EXPECT_EQ (f.diode.sampleRate, 96000.0);
    EXPECT_EQ (f.state.sampleRate, 96000.0);
    EXPECT_EQ (f.phase.sampleRate, 96000.0);
    EXPECT_EQ (f.fadeLength, 480);
    EXPECT_EQ (f.diode.g, g); // coefficients wait for the next setCutoff
}

//==============================================================================
TEST (VoiceFilter, StaysFiniteForHugeInputsAndExtremeCutoffs)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<float> huge (-1.0e6f, 1.0e6f);

    for (const double rate : { oversampledRate, 384000.0 })
    {
        for (const int model : { 0, 1, 2, 3 })
        {
            for (const float hz : { -1.0e9f, 0.0f, 20.0f, 20000.0f, 1.0e9f })
            {
                auto f = preparedFilter (model, rate);
                f.setCutoff (hz);
                // Full resonance gives every model its largest feedback.
                setFeedbackFromResonance (f, 1.0f);

                for (int n = 0; n < 5000; ++n)
                {
                    // Halfway through, a fade starts into the next model, so both the fading path
                    // and the new model meet the huge input.
                    if (n == 2500)
                        f.changeModel ((model + 1) % 4);

                    // Every fourth sample alternates between +1e6 and −1e6; the rest are random
                    // within that range.
                    const float x = n % 4 == 0 ? (n % 8 == 0 ? 1.0e6f : -1.0e6f) : huge (random);
                    ASSERT_TRUE (std::isfinite (f.process (x)))
                        << "model " << model << " at " << hz << " Hz, rate " << rate << ", sample " << n;
                }
            }
        }
    }
}

TEST (VoiceFilter, ZeroLengthFadeAndMissingRateStayFinite)
{
    auto f = preparedFilter (VoiceFilter::ladderModel);
    f.setCutoff (1000.0f);
    // A hand-built state: three fade samples remain, but the length is 0. The checks below require
    // the first sample to be the new model alone and the fade to end at once.
    f.fadeLength = 0;
    f.previousModel = VoiceFilter::ladderModel;
    f.model = VoiceFilter::phaseModel;
    f.fadeRemaining = 3;

    auto phaseOnly = f;
    const float y = f.process (0.5f);
    EXPECT_TRUE (std::isfinite (y));
    EXPECT_EQ (y, phaseOnly.processModel (VoiceFilter::phaseModel, 0.5f));
    EXPECT_EQ (f.fadeRemaining, 0);

    // Without a rate the coefficients are those of a filter that stands still, not NaN.
    for (const int model : { 0, 1, 2, 3 })
    {
        auto still = preparedFilter (model, 0.0);
        still.setCutoff (1000.0f);
        setFeedbackFromResonance (still, 1.0f);

        for (int n = 0; n < 100; ++n)
            ASSERT_TRUE (std::isfinite (still.process (n % 2 == 0 ? 1.0f : -1.0f))) << "model " << model;
    }
}

TEST (VoiceFilter, SilenceAfterASignalNeverTurnsDenormal)
{
    for (const int model : { 0, 1, 2, 3 })
    {
        for (const float resonance : { 0.0f, 0.5f })
        {
            auto f = preparedFilter (model);
            // At 20 Hz the memories decay most slowly, so they linger longest near the smallest
            // magnitudes.
            f.setCutoff (20.0f);
            setFeedbackFromResonance (f, resonance);

            for (int n = 0; n < 5000; ++n)
                f.process (0.9f);

            // 1.5 million silent samples is 17 s at 88.2 kHz.
            for (int n = 0; n < 1500000; ++n)
                ASSERT_FALSE (isSubnormal (f.process (0.0f))) << "model " << model << ", sample " << n;

            // The memories are checked directly, since an output can stay normal while an internal
            // memory has gone subnormal.
            for (const float s : { f.ladder.s1, f.ladder.s2, f.ladder.s3, f.ladder.s4, f.diode.s1, f.diode.s4,
                                   f.diode.lowpass, f.state.s1, f.state.s4, f.phase.feedbackMemory,
                                   f.phase.memories[0], f.phase.memories[5] })
                EXPECT_FALSE (isSubnormal (s)) << "model " << model;
        }
    }
}
