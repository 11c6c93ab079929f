/*
 * Tests the whole instrument through testsupport::Synth, which renders MIDI events placed at
 * sample offsets into left and right sample vectors. Tests set parameters by id and render, then
 * measure pitch by zero crossings and level by peak or RMS over sample windows. A Synth built
 * without arguments is measured as 44100 samples per second. Other tests check real-time rules: no
 * allocation while rendering, finite output with no denormals under extreme or non-finite
 * settings, and silence before prepare. The last two compare renders bit for bit, to show that
 * kept control values and LFO values taken ahead sound the same as working everything out every
 * sample.
 */
#include "support/AllocationCounter.h"
#include "support/Render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using testsupport::Synth;

namespace
{
// Messages go on MIDI channel 1, and note-on velocity defaults to the maximum, 127.
juce::MidiMessage on (int note, int velocity = 127) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity); }
juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }

// Converts an amplitude ratio to decibels: 0.5 gives about −6.02 dB.
float db (float gain) { return 20.0f * std::log10 (gain); }

void expectFiniteAndNoDenormals (const Synth::Output& out)
{
    for (const auto* channel : { &out.left, &out.right })
        for (float x : *channel)
        {
            ASSERT_TRUE (std::isfinite (x));
            // Any nonzero magnitude under 1e-30 fails. This covers float subnormals, which lie
            // below about 1.18e-38, with a wide margin.
            ASSERT_FALSE (x != 0.0f && std::abs (x) < 1.0e-30f) << "denormal " << x;
        }
}
} // namespace

TEST (SynthVoice, DefaultPatchPlaysTheNoteAtHalfScale)
{
    Synth synth;
    // MIDI note 69 is measured from sample 4410 on, skipping the first 0.1 s of onset.
    const auto out = synth.render (44100, { { 0, on (69) } });

    EXPECT_NEAR (testsupport::zeroCrossingFrequency (out.left, 44100.0, 4410, 44100), 440.0, 0.05);
    EXPECT_NEAR (testsupport::peak (out.left, 22050, 44100), 0.5f, 0.01f);
    // The voice is mono: both channels must be identical sample for sample.
    EXPECT_EQ (out.left, out.right);

    Synth soft;
    const auto quiet = soft.render (44100, { { 0, on (69, 64) } });
    // Velocity 64 is expected to scale the level by 0.5 + 0.5·64/127 ≈ 0.752 relative to velocity
    // 127.
    EXPECT_NEAR (testsupport::peak (quiet.left, 22050, 44100) / testsupport::peak (out.left, 22050, 44100),
                 0.5f + 0.5f * 64.0f / 127.0f, 0.003f);
}

TEST (SynthVoice, PitchFollowsNoteOctaveAndBend)
{
    struct Case { int note; int octaveIndex; double hz; };
    // Index 2 leaves note 60 at 261.626 Hz and index 3 raises it an octave. Index 0 plays note 57
    // (220 Hz) two octaves down, at 55 Hz.
    const Case cases[] = {
        { 60, 2, 261.626 },
        { 60, 3, 523.251 },
        { 57, 0, 55.0 },
    };
    for (const auto& c : cases)
    {
        Synth synth;
        synth.set ("octave", (float) c.octaveIndex);
        const auto out = synth.render (22050, { { 0, on (c.note) } });
        EXPECT_NEAR (testsupport::zeroCrossingFrequency (out.left, 44100.0, 4410, 22050), c.hz, c.hz * 2e-4) << c.note;
    }

    // The octave holds the pitch inside 0..127.
    for (auto [note, octave, pitch] : { std::tuple { 120, 4, 127.0f }, std::tuple { 10, 0, 0.0f } })
    {
        Synth synth;
        synth.set ("octave", (float) octave);
        synth.render (64, { { 0, on (note) } });
        EXPECT_FLOAT_EQ (synth.processor.getVoice().getTargetPitch(), pitch);
    }

    // Pitch bend reaches its full 2 semitones through a 5 ms ramp.
    for (auto [bend, semitones] : { std::pair { 16383, 1.99976 }, std::pair { 0, -2.0 } })
    {
        Synth synth;
        const auto out = synth.render (44100, { { 0, on (69) }, { 4410, juce::MidiMessage::pitchWheel (1, bend) } });
        const double expected = 440.0 * std::pow (2.0, semitones / 12.0);
        // Measured from 221 samples after the wheel message, just past the 5 ms ramp (220.5
        // samples at 44.1 kHz).
        EXPECT_NEAR (testsupport::zeroCrossingFrequency (out.left, 44100.0, 4410 + 221, 44100), expected, 0.1);
        // Mid-ramp the pitch is still on its way.
        const double early = testsupport::zeroCrossingFrequency (out.left, 44100.0, 4410, 4410 + 110);
        EXPECT_GT (std::abs (early - expected), 1.0);
    }
}

TEST (SynthVoice, GlideOnlyBetweenOverlappingNotes)
{
    Synth synth;
    synth.set ("glideTime", 0.1f);
    synth.set ("legato", 1.0f);
    synth.render (4410, { { 0, on (60) } });
    EXPECT_FLOAT_EQ (synth.processor.getVoice().getCurrentPitch(), 60.0f); // from silence: on pitch at once

    synth.render (4410, { { 0, on (72) } });
    // A glide time of 0.1 s acts as a time constant. After 4410 samples the pitch has covered 1 −
    // 1/e ≈ 0.632 of the 12 semitones, reaching about 67.6.
    EXPECT_NEAR (synth.processor.getVoice().getCurrentPitch(), 60.0f + 12.0f * (1.0f - std::exp (-1.0f)), 0.05f);
    EXPECT_NEAR (synth.processor.getVoice().getCurrentPitch(), 67.6f, 0.05f);

    Synth noGlide;
    // The second note overlaps the first, but with default settings the glide coefficient is 1, so
    // the pitch jumps to the new note.
    noGlide.render (100, { { 0, on (60) }, { 50, on (72) } });
    EXPECT_FLOAT_EQ (noGlide.processor.getVoice().getGlideCoefficient(), 1.0f);
    EXPECT_FLOAT_EQ (noGlide.processor.getVoice().getCurrentPitch(), 72.0f);
}

TEST (SynthVoice, ReleaseFallsOverTheReleaseTimeWhateverTheSustain)
{
    struct Case { float sustain; float decay; };
    // Sustain 0 with a 4 s decay means the note-off finds the envelope still falling; sustain 1
    // means it finds the envelope at full level.
    for (auto c : { Case { 1.0f, 0.1f }, Case { 0.0f, 4.0f }, Case { 0.3f, 0.05f } })
    {
        SCOPED_TRACE (c.sustain);
        Synth synth;
        synth.set ("ampSustain", c.sustain);
        synth.set ("ampDecay", c.decay);
        synth.set ("ampRelease", 0.2f);
        const int offAt = 22050;
        const auto out = synth.render (44100, { { 0, on (69) }, { offAt, off (69) } });

        const float before = testsupport::peak (out.left, (size_t) offAt - 441, (size_t) offAt);
        // Sample 4410 after the note-off is half of the 0.2 s release. A half level there means
        // the release falls linearly in amplitude from wherever the note-off found it.
        const float half = testsupport::peak (out.left, (size_t) offAt + 4410 - 100, (size_t) offAt + 4410 + 100);
        ASSERT_GT (before, 0.01f);
        EXPECT_NEAR (half / before, 0.5f, 0.05f);

        // Silent after the release time: the block in which the envelope ends lets the output DC
        // blocker's last memory fade out, and from the next block on nothing is rendered at all.
        EXPECT_LT (testsupport::peak (out.left, (size_t) offAt + 8820 + 64, (size_t) offAt + 8820 + 512), 1.0e-3f);
        // From 64 samples after that block on, every sample must be exactly zero, not merely
        // quiet.
        for (size_t i = (size_t) offAt + 8820 + 512 + 64; i < out.left.size(); ++i)
            ASSERT_EQ (out.left[i], 0.0f) << i;
    }
}

// The amplitude envelope's attack and decay take the times set: measured from the rendered note, the
// level is half way through each stage at half its time, and at the stage's end at its time.
TEST (SynthVoice, AttackAndDecayTakeTheirTimes)
{
    const auto at = [] (const Synth::Output& out, double seconds) {
        // Takes the peak over 200 samples centred on the given time, so a measurement never lands
        // on a zero crossing of the 440 Hz tone.
        const auto centre = (size_t) std::lround (seconds * 44100.0);
        return testsupport::peak (out.left, centre - 100, centre + 100);
    };

    {
        SCOPED_TRACE ("attack");
        Synth synth;
        synth.set ("ampAttack", 0.4f);
        synth.set ("ampSustain", 1.0f);
        const auto out = synth.render (44100, { { 0, on (69) } });
        // At 0.8 s the attack is long over, so this is the full level the attack climbs to.
        const float full = at (out, 0.8);
        ASSERT_GT (full, 0.1f);
        EXPECT_NEAR (at (out, 0.2) / full, 0.5f, 0.03f);
        EXPECT_NEAR (at (out, 0.4) / full, 1.0f, 0.03f);
    }
    {
        SCOPED_TRACE ("decay");
        Synth synth;
        synth.set ("ampAttack", 0.0f);
        synth.set ("ampDecay", 0.4f);
        synth.set ("ampSustain", 0.0f);
        const auto out = synth.render (44100, { { 0, on (69) } });
        const float start = testsupport::peak (out.left, 0, 200);
        ASSERT_GT (start, 0.1f);
        EXPECT_NEAR (at (out, 0.2) / start, 0.5f, 0.04f);
        // At 0.45 s, 50 ms past the decay's end, less than 1% of the starting level is left.
        EXPECT_LT (at (out, 0.45), 0.01f * start);
    }
    {
        SCOPED_TRACE ("decay to a sustain");
        Synth synth;
        synth.set ("ampAttack", 0.0f);
        synth.set ("ampDecay", 0.4f);
        synth.set ("ampSustain", 0.5f);
        const auto out = synth.render (44100, { { 0, on (69) } });
        const float held = at (out, 0.8);
        // Decaying from 1 to a sustain of 0.5, the level at half the decay time is 0.75, which is
        // 1.5 times the held level.
        EXPECT_NEAR (at (out, 0.2) / held, 1.5f, 0.06f);
        EXPECT_NEAR (at (out, 0.45) / held, 1.0f, 0.02f);
    }
}

// The glide's pitch, heard as zero crossings: 1 - 1/e of the way at the glide time.
TEST (SynthVoice, GlideReachesItsTimeConstantInTheAudio)
{
    Synth synth;
    synth.set ("glideTime", 0.1f);
    synth.set ("legato", 1.0f);
    // The second note starts at sample 8820, 0.2 s in, while the first is still held, so legato
    // applies.
    const auto out = synth.render (22050, { { 0, on (60) }, { 8820, on (72) } });
    const double pitch = 60.0 + 12.0 * (1.0 - std::exp (-1.0));
    // The pitch 60 + 12·0.632 ≈ 67.59 corresponds to about 405.6 Hz.
    const double hz = 440.0 * std::pow (2.0, (pitch - 69.0) / 12.0);
    // The window spans 220 samples either side of 0.1 s after the second note.
    EXPECT_NEAR (testsupport::zeroCrossingFrequency (out.left, 44100.0, 8820 + 4410 - 220, 8820 + 4410 + 220), hz, 4.0);
}

// The LFO's rate, heard as the period of the level it moves (LFO 1 to amp).
TEST (SynthVoice, TheLfoMovesTheLevelAtItsRate)
{
    for (const float rate : { 2.0f, 5.0f })
    {
        SCOPED_TRACE (rate);
        Synth synth;
        synth.set ("lfo1Rate", rate);
        synth.set ("lfo1Depth", 1.0f);
        synth.set ("mod1Source", 5.0f);
        synth.set ("mod1Dest", 3.0f);
        synth.set ("mod1Amount", 0.5f);
        const int seconds = 2;
        // Three seconds are rendered, and only the last two are measured.
        const auto out = synth.render (44100 * (seconds + 1), { { 0, on (69) } });

        // The level every 10 ms from the end of the first second on, and how often it crosses its mean.
        std::vector<double> level;
        // Each level reading is the peak over 441 samples, 10 ms.
        for (size_t at = 44100; at + 441 <= out.left.size(); at += 441)
            level.push_back (testsupport::peak (out.left, at, at + 441));
        double mean = 0.0;
        for (auto l : level)
            mean += l / (double) level.size();
        int crossings = 0;
        for (size_t i = 1; i < level.size(); ++i)
            crossings += (level[i - 1] < mean) != (level[i] < mean);
        // A periodic level crosses its mean twice per cycle: 5 Hz over 2 s gives 20 crossings,
        // with 1.5 allowed either way.
        EXPECT_NEAR (crossings, 2.0f * rate * (float) seconds, 1.5f);
    }
}

TEST (SynthVoice, OutputGainRampsLinearlyInGain)
{
    // Two identical renders, one with the output raised mid-note: their ratio is the gain ramp.
    Synth a, b;
    const auto reference = a.render (8192, { { 0, on (69) } });
    // b renders the same first half as a, so both renders reach sample 4096 in the same state.
    b.render (4096, { { 0, on (69) } });
    b.set ("outputGain", 0.0f);
    auto changed = b.render (4096);

    const size_t ramp = 220; // 5 ms at 44.1 kHz
    // Setting outputGain to 0 is expected to raise the level by 6 dB, a gain ratio of 10^(6/20) ≈
    // 1.995.
    const float from = 1.0f, to = std::pow (10.0f, 6.0f / 20.0f);
    for (size_t i = 0; i < ramp; i += 10)
    {
        const float r = reference.left[4096 + i];
        // Near zero crossings the ratio of two tiny samples is dominated by rounding, so those
        // samples are skipped.
        if (std::abs (r) < 0.05f)
            continue;
        // The ramp is linear in gain. At i = 110 the expected ratio is 1 + 0.995·111/220 ≈ 1.502.
        const float expected = from + (to - from) * (float) (i + 1) / (float) ramp;
        EXPECT_NEAR (changed.left[i] / r, expected, 0.02f) << i;
    }
    // After the ramp the whole remaining block must sit at the new gain.
    EXPECT_NEAR (testsupport::peak (changed.left, ramp + 100, 4096) / testsupport::peak (reference.left, 4096 + ramp + 100, 8192),
                 to, 0.01f);
}

TEST (SynthVoice, LadderAtItsCutoffIsTwelveDecibelsDown)
{
    Synth open, closed;
    closed.set ("filterCutoff", 440.0f);
    const auto a = open.render (44100, { { 0, on (69) } });
    const auto b = closed.render (44100, { { 0, on (69) } });
    // With the cutoff set to the note's own 440 Hz, the level over the second half second is 12 dB
    // below the open filter's.
    EXPECT_NEAR (db (testsupport::rms (b.left, 22050, 44100) / testsupport::rms (a.left, 22050, 44100)), -12.0f, 0.5f);
}

TEST (SynthVoice, LatencyAndSilenceBeforeTheNote)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        Synth synth (rate, 256);
        // Reported latency is 3 samples at both sample rates.
        EXPECT_EQ (synth.processor.getLatencySamples(), 3) << rate;
        const auto out = synth.render (1024, { { 300, on (60) } });
        // Every sample before the note-on at 300 must be exactly zero.
        for (size_t i = 0; i < 300; ++i)
            ASSERT_EQ (out.left[i], 0.0f);
        EXPECT_GT (testsupport::peak (out.left, 300, 1024), 0.01f);
    }
}

TEST (SynthVoice, RenderBeforePrepareDoesNothing)
{
    VorrelsAudioProcessor processor;
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    midi.addEvent (on (60), 0);
    // processBlock before prepareToPlay must leave the buffer silent, even with a note-on present.
    processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 128), 0.0f);

    // A sample rate of 0 must be handled like no prepare at all.
    processor.prepareToPlay (0.0, 128);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 128), 0.0f);
}

TEST (SynthVoice, ExtremeSettingsStayFinite)
{
    // choose returns a normalised value from 0 to 1 for every parameter, so variant 0 sets each
    // one to its minimum and variant 1 to its maximum.
    auto setAll = [] (Synth& synth, auto choose) {
        for (auto* p : synth.processor.getParameters())
            p->setValueNotifyingHost (choose (p));
    };

    const std::vector<Synth::Event> phrase = {
        { 0, on (36) }, { 3000, on (84) }, { 6000, off (84) }, { 9000, on (127) }, { 9100, juce::MidiMessage::pitchWheel (1, 16383) },
        { 12000, juce::MidiMessage::controllerEvent (1, 1, 127) }, { 15000, off (127) }, { 15500, off (36) }, { 16000, on (0) },
    };

    for (int variant = 0; variant < 4; ++variant)
    {
        SCOPED_TRACE (variant);
        Synth synth (48000.0, 128);
        juce::Random random (99 + variant);
        if (variant == 0)
            setAll (synth, [] (auto*) { return 0.0f; });
        else if (variant == 1)
            setAll (synth, [] (auto*) { return 1.0f; });
        else
            setAll (synth, [&random] (auto*) { return random.nextFloat(); });

        if (variant == 3)
        {
            // Switch every mode on every block.
            Synth::Output all;
            // 160 blocks of 128 samples make 20480 samples, the same length as the single render
            // in the other variants.
            for (int block = 0; block < 160; ++block)
            {
                for (auto* id : { "driveMode", "filterModel", "drivePosition", "subRouting", "mode", "osc1Wave", "noiseColour",
                                  "driveEnabled", "filterEnabled", "lfo1Shape" })
                    synth.processor.apvts.getParameter (id)->setValueNotifyingHost (random.nextFloat());
                std::vector<Synth::Event> events;
                for (const auto& e : phrase)
                    if (e.offset / 128 == block)
                        events.push_back ({ e.offset % 128, e.message });
                const auto out = synth.render (128, events);
                expectFiniteAndNoDenormals (out);
                all.left.insert (all.left.end(), out.left.begin(), out.left.end());
            }
            // Switching every mode on every block must not silence the instrument.
            EXPECT_GT (testsupport::peak (all.left, 0, all.left.size()), 0.0f);
            continue;
        }

        const auto out = synth.render (20480, phrase);
        expectFiniteAndNoDenormals (out);
    }
}

TEST (SynthVoice, RenderingNotesAllocatesNothing)
{
    Synth synth (48000.0, 256);
    synth.set ("oscDrift", 1.0f);
    synth.set ("driveMode", 1.0f);
    synth.set ("drive", 12.0f);
    // Renders once before the counter starts, so only repeated rendering is counted.
    synth.render (256, { { 0, on (60) } });

    testsupport::ScopedAllocationCounter counter;
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Reserves MIDI storage, so that adding events inside the counted loop does not allocate in
    // the test itself.
    midi.ensureSize (1024);
    for (int block = 0; block < 50; ++block)
    {
        midi.clear();
        midi.addEvent (on (60 + block % 12), 17);
        // Wheel values run from 0 up to 14700, inside the 0 to 16383 range.
        midi.addEvent (juce::MidiMessage::pitchWheel (1, block * 300), 100);
        // Writes the raw value directly, so drivePosition toggles every block without any host
        // notification.
        synth.processor.apvts.getRawParameterValue ("drivePosition")->store ((float) (block % 2));
        synth.processor.processBlock (buffer, midi);
    }
    EXPECT_EQ (counter.count(), 0u);
}

TEST (SynthVoice, NonFiniteParameterValuesNeverReachTheOutput)
{
    // A host can store anything in a parameter; the voice reads non-finite values as 0.
    for (float poison : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() })
    {
        Synth synth (48000.0, 256);
        synth.render (2048, { { 0, on (60) } });

        std::vector<float> saved;
        for (auto* p : synth.processor.getParameters())
        {
            // Raw values are written straight into the atomics, bypassing any range conversion, so
            // NaN and the infinities reach the voice as they are.
            auto* raw = synth.processor.apvts.getRawParameterValue (dynamic_cast<juce::RangedAudioParameter*> (p)->paramID);
            saved.push_back (raw->load());
            raw->store (poison);
        }

        const auto out = synth.render (4096, { { 100, on (64) }, { 3000, off (64) } });
        expectFiniteAndNoDenormals (out);

        // Once the values are sane again, the instrument plays as before.
        int index = 0;
        for (auto* p : synth.processor.getParameters())
            synth.processor.apvts.getRawParameterValue (dynamic_cast<juce::RangedAudioParameter*> (p)->paramID)
                ->store (saved[(size_t) index++]);
        // Releases the note held from the first render and plays note 69, which must come back at
        // the default half-scale level.
        const auto after = synth.render (8192, { { 0, off (60) }, { 100, on (69) } });
        expectFiniteAndNoDenormals (after);
        EXPECT_NEAR (testsupport::peak (after.left, 4096, 8192), 0.5f, 0.02f);
    }
}

TEST (SynthVoice, ANoteFromSilenceStartsEveryEnvelopeFromRest)
{
    // Slow filter and DCW envelopes whose releases outlast a short amplitude release.
    const auto configure = [] (Synth& s) {
        s.set ("filterCutoff", 100.0f);
        s.set ("filterEnvAmount", 48.0f);
        s.set ("filterAttack", 1.0f);
        s.set ("filterRelease", 4.0f);
        s.set ("osc1DcwDepth", 1.0f);
        s.set ("osc1DcwAttack", 1.0f);
        s.set ("osc1DcwRelease", 4.0f);
        s.set ("ampRelease", 0.01f);
    };
    constexpr int window = 2205; // the first 50 ms of the note

    Synth fresh;
    configure (fresh);
    const auto first = fresh.render (window, { { 0, on (48) } });

    // The same note after one held for a second and three seconds of silence.
    Synth played;
    configure (played);
    // The filter and DCW releases of 4 s outlast the 3 s gap after the note-off at 1 s. The second
    // note starts while those envelopes would still be releasing.
    constexpr int again = 4 * 44100;
    const auto out = played.render (again + window, { { 0, on (48) }, { 44100, off (48) }, { again, on (48) } });
    const std::vector<float> second (out.left.begin() + again, out.left.end());

    const float firstRms = testsupport::rms (first.left, 0, window);
    const float secondRms = testsupport::rms (second, 0, window);
    ASSERT_GT (firstRms, 1.0e-4f);
    // Within 0.1 dB of the fresh note, so every envelope restarted from rest rather than from its
    // leftover level.
    EXPECT_NEAR (db (secondRms / firstRms), 0.0f, 0.1f);
}

TEST (SynthVoice, Osc2PhaseRoutingUsesTheNewNotesOwnSources)
{
    // Two equal cosines, velocity moving oscillator 2 by up to half a cycle: full velocity cancels.
    const auto configure = [] (Synth& s, bool routed, float fixedDegrees) {
        s.set ("osc2Level", 0.0f);
        s.set ("mod1Source", routed ? 1.0f : 0.0f);
        s.set ("mod1Dest", 12.0f);
        s.set ("mod1Amount", 1.0f);
        s.set ("osc2PhaseOffset", fixedDegrees);
    };

    const int velocities[] = { 127, 64, 127, 32 };
    constexpr int noteLength = 22050;
    std::vector<Synth::Event> events;
    for (int n = 0; n < 4; ++n)
    {
        events.push_back ({ n * noteLength, on (57, velocities[n]) });
        events.push_back ({ n * noteLength + noteLength / 2, off (57) });
    }

    Synth routed;
    configure (routed, true, 0.0f);
    const auto out = routed.render (4 * noteLength, events);

    for (int n = 0; n < 4; ++n)
    {
        SCOPED_TRACE (velocities[n]);
        // Velocity 64 gives 180·64/127 ≈ 90.7 degrees, and velocity 127 a full 180, where the two
        // cosines cancel.
        const float degrees = 180.0f * (float) velocities[n] / 127.0f;
        Synth reference;
        configure (reference, false, degrees);
        // The reference sets the same offset directly, with no routing, as a fresh note.
        const auto expected = reference.render (noteLength / 2, { { 0, on (57, velocities[n]) } });

        // The first 2205 samples (50 ms) of each note are skipped, so only the steady part is
        // compared.
        const auto from = (size_t) (n * noteLength + 2205), to = (size_t) (n * noteLength + noteLength / 2);
        const float got = testsupport::rms (out.left, from, to);
        const float want = testsupport::rms (expected.left, 2205, (size_t) noteLength / 2);
        EXPECT_NEAR (got, want, 1.0e-3f);
    }
}

TEST (SynthVoice, AutoMakeupKeepsAFullScaleNoteLevelInEveryDriveMode)
{
    const auto noteRms = [] (int mode, float driveDb, int waveformDcw) {
        Synth s;
        s.set ("driveAutoMakeup", 1.0f);
        s.set ("driveMode", (float) mode);
        s.set ("drive", driveDb);
        s.set ("osc1DcwDepth", (float) waveformDcw);
        // Note 45 plays for half a second, and the RMS is taken from 0.1 s on.
        const auto out = s.render (22050, { { 0, on (45) } });
        return testsupport::rms (out.left, 4410, 22050);
    };

    for (int mode = 0; mode < 3; ++mode)
        for (int dcw : { 0, 1 })
        {
            const float clean = noteRms (mode, 0.0f, dcw);
            for (float drive : { 0.5f, 3.0f, 6.0f, 12.0f, 18.0f, 24.0f })
            {
                const float change = db (noteRms (mode, drive, dcw) / clean);
                // With auto makeup, every drive setting must stay within ±3 dB of the same mode's
                // level at drive 0.
                EXPECT_NEAR (change, 0.0f, 3.0f) << "mode " << mode << ", dcw " << dcw << ", drive " << drive;
            }
        }
}

TEST (SynthVoice, ModulatedLevelsGoNoHigherThanTheirKnobs)
{
    // Each level at its maximum, then pushed further by a full mod wheel: no louder than the knob alone.
    struct Case { const char* id; int destination; };
    const Case cases[] = { { "osc1Level", 8 }, { "osc2Level", 9 }, { "subLevel", 6 }, { "noiseLevel", 20 },
                           { "outputGain", 19 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        float peaks[2] {};
        for (int routed = 0; routed < 2; ++routed)
        {
            Synth s;
            // Sets the level to its range's maximum, so modulation can only try to push it higher.
            s.set (c.id, s.processor.apvts.getParameter (c.id)->getNormalisableRange().end);
            if (routed == 1)
            {
                s.set ("mod2Source", 3.0f);
                s.set ("mod2Dest", (float) c.destination);
                s.set ("mod2Amount", 1.0f);
            }
            // The mod wheel reaches full before the note at the same offset, so routed slots act
            // from the first sample.
            const auto out = s.render (22050, { { 0, juce::MidiMessage::controllerEvent (1, 1, 127) }, { 0, on (57) } });
            peaks[routed] = testsupport::peak (out.left, 0, 22050);
        }
        ASSERT_GT (peaks[0], 0.01f);
        // Within 0.1 dB: full positive modulation adds nothing above the knob's maximum.
        EXPECT_NEAR (db (peaks[1] / peaks[0]), 0.0f, 0.1f);
    }
}

TEST (SynthVoice, ControlValuesKeptBetweenChangesSoundAsIfWorkedOutEverySample)
{
    // A new tempo makes the voice read all its settings and work its control values out afresh,
    // while with the LFO running free it changes nothing in the sound. A render whose tempo flickers
    // every sample is then the reference for one whose tempo holds, through changes of every other
    // parameter, notes, legato, releases and performance controllers at random times in between.
    struct Patch { const char* name; std::vector<std::pair<const char*, float>> settings; };
    const Patch patches[] = {
        { "default", {} },
        // Envelopes that go from the attack's top straight to their sustain.
        { "no decay", { { "ampDecay", 0.0f }, { "ampSustain", 0.6f }, { "filterDecay", 0.0f }, { "filterSustain", 0.3f },
                        { "filterEnvAmount", 24.0f }, { "osc1DcwDecay", 0.0f }, { "osc1DcwSustain", 0.5f },
                        { "osc2DcwDecay", 0.0f }, { "osc2DcwSustain", 0.8f } } },
        { "glide", { { "glideTime", 0.08f }, { "filterEnvAmount", -24.0f } } },
        // While the control holds, a moving LFO reworks only what its slots reach.
        { "lfo to cutoff and resonance", { { "lfo1Rate", 3.0f }, { "lfo1Depth", 1.0f }, { "mod1Source", 5.0f }, { "mod1Dest", 1.0f }, { "mod1Amount", 0.4f },
                                           { "mod2Source", 5.0f }, { "mod2Dest", 14.0f }, { "mod2Amount", 0.5f },
                                           { "mod3Source", 1.0f }, { "mod3Dest", 1.0f }, { "mod3Amount", 0.2f } } },
        { "lfo to pitch, levels and noise", { { "lfo1Rate", 0.5f }, { "lfo1Depth", 0.8f }, { "detuneMode", 1.0f }, { "oscDrift", 0.3f }, { "noiseLevel", -20.0f },
                                              { "mod1Source", 5.0f }, { "mod1Dest", 11.0f }, { "mod1Amount", -0.3f },
                                              { "mod2Source", 5.0f }, { "mod2Dest", 8.0f }, { "mod2Amount", 0.5f }, { "matrix2Curve", 1.0f },
                                              { "mod3Source", 5.0f }, { "mod3Dest", 20.0f }, { "mod3Amount", 0.6f },
                                              { "mod4Source", 5.0f }, { "mod4Dest", 3.0f }, { "mod4Amount", -0.7f } } },
        // Envelopes on their way and a glide are followed too, the DCW envelopes through the slots
        // reading them; one feeding the LFO's rate holds only once it has settled.
        { "envelopes as sources", { { "glideTime", 0.3f }, { "legato", 1.0f }, { "osc1DcwAttack", 0.3f }, { "osc1DcwDecay", 0.6f },
                                    { "osc2DcwAttack", 0.5f }, { "filterAttack", 0.4f }, { "filterDecay", 0.9f },
                                    { "filterEnvAmount", 30.0f }, { "ampAttack", 0.2f }, { "ampDecay", 0.7f }, { "ampSustain", 0.5f },
                                    { "mod1Source", 6.0f }, { "mod1Dest", 1.0f }, { "mod1Amount", 0.5f },
                                    { "mod2Source", 7.0f }, { "mod2Dest", 9.0f }, { "mod2Amount", -0.4f },
                                    { "mod3Source", 6.0f }, { "mod3Dest", 17.0f }, { "mod3Amount", 0.05f }, { "lfo1Depth", 1.0f },
                                    { "mod4Source", 5.0f }, { "mod4Dest", 4.0f }, { "mod4Amount", 0.5f } } },
        // At depth 0 the slots hear a zero that only changes sign; fed back into its own rate, it never holds.
        { "lfo at depth 0", { { "lfo1Depth", 0.0f }, { "mod1Source", 5.0f }, { "mod1Dest", 7.0f }, { "mod1Amount", 0.5f } } },
        { "lfo steering itself", { { "lfo1Rate", 0.2f }, { "lfo1Depth", 1.0f }, { "mod1Source", 5.0f }, { "mod1Dest", 17.0f }, { "mod1Amount", 0.01f },
                                   { "mod2Source", 5.0f }, { "mod2Dest", 4.0f }, { "mod2Amount", 0.8f } } },
    };

    const auto envelopeSetting = [] (const juce::String& id) {
        return id.endsWith ("Attack") || id.endsWith ("Decay") || id.endsWith ("Sustain") || id.endsWith ("Release");
    };
    const auto renderWith = [&envelopeSetting] (const Patch& patch, bool flickerTempo) {
        // Blocks of one sample, so every change and every tempo flicker takes effect at an exact
        // sample.
        Synth synth (44100.0, 1);
        // Stored raw, as a host may: a decay of 0 goes below the knob's range.
        for (const auto& [id, value] : patch.settings)
            synth.processor.apvts.getRawParameterValue (id)->store (value);

        juce::Random random (20);
        std::vector<juce::RangedAudioParameter*> changeable;
        for (auto* p : synth.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                if (ranged->getParameterID() != "lfo1Sync" && ranged->getParameterID() != "lfoSyncBpm")
                    changeable.push_back (ranged);

        auto* tempo = synth.processor.apvts.getRawParameterValue ("lfoSyncBpm");
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, 1);
        juce::MidiBuffer midi;
        std::vector<int> held { 48 };
        int nextChange = 4000; // the first note settles first
        for (int t = 0; t < 8 * 44100; ++t)
        {
            midi.clear();
            if (t == 0)
                midi.addEvent (on (held[0]), 0);
            else if (t == nextChange)
            {
                // Kinds 0–3 change a parameter, 4 releases all held notes, 5–6 add a note, 7 moves
                // the mod wheel, 8 sets channel pressure and 9 moves the pitch wheel.
                const int kind = random.nextInt (10);
                if (kind < 4)
                {
                    // Half of the changes go to the envelopes, the most stateful settings; their
                    // times stay short, so that envelopes do reach their sustain.
                    const bool envelope = random.nextBool();
                    juce::RangedAudioParameter* parameter = nullptr;
                    // Keeps drawing until the parameter's kind matches the envelope or
                    // non-envelope choice.
                    while (parameter == nullptr || envelope != envelopeSetting (parameter->getParameterID()))
                        parameter = changeable[(size_t) random.nextInt ((int) changeable.size())];
                    const bool time = envelope && ! parameter->getParameterID().endsWith ("Sustain");
                    // Times are drawn from the lowest 30% of their normalised range; sustain
                    // levels and other settings use the full range.
                    parameter->setValueNotifyingHost (random.nextFloat() * (time ? 0.3f : 1.0f));
                }
                else if (kind == 4)
                {
                    for (int note : held)
                        midi.addEvent (off (note), 0);
                    held.clear();
                }
                else if (kind < 7)
                {
                    // Played over a held note, legato.
                    held.push_back (36 + random.nextInt (36));
                    // Velocity is drawn from 1 to 127, so a note-on is never read as a note-off.
                    midi.addEvent (on (held.back(), 1 + random.nextInt (127)), 0);
                }
                else if (kind == 7)
                {
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)), 0);
                }
                else if (kind == 8)
                {
                    midi.addEvent (juce::MidiMessage::channelPressureChange (1, random.nextInt (128)), 0);
                }
                else
                {
                    midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), 0);
                }
                // Mostly long enough for ramps, glides and envelopes to settle.
                nextChange = t + 1 + random.nextInt (random.nextBool() ? 400 : 20000);
            }
            if (flickerTempo)
                tempo->store (t % 2 == 0 ? 120.0f : 121.0f);

            synth.processor.processBlock (buffer, midi);
            out.push_back (buffer.getSample (0, 0));
            out.push_back (buffer.getSample (1, 0));
        }
        return out;
    };

    for (const auto& patch : patches)
    {
        SCOPED_TRACE (patch.name);
        const auto kept = renderWith (patch, false);
        const auto fresh = renderWith (patch, true);
        ASSERT_EQ (kept.size(), fresh.size());
        // Compares bit patterns, so a NaN or a zero of the other sign counts as a difference.
        const auto firstDifference = std::mismatch (kept.begin(), kept.end(), fresh.begin(), [] (float a, float b) {
            return std::memcmp (&a, &b, sizeof (float)) == 0;
        });
        EXPECT_TRUE (firstDifference.first == kept.end())
            << "first differs at sample " << (firstDifference.first - kept.begin()) / 2;
        EXPECT_GT (testsupport::peak (kept, 0, kept.size()), 0.01f);
    }
}

TEST (SynthVoice, TheLfoTakenAheadInLongBlocksSoundsAsIfTakenInTime)
{
    // While the control holds, a held sample takes the next sample's LFO value ahead of time and the
    // block's end takes it back: settings and notes between blocks find the LFO as it was. The
    // reference works everything out afresh every sample (blocks of one, a tempo that flickers).
    const auto render = [] (int blockSize, bool flickerTempo) {
        // The block size doubles as the Synth's prepared block size, so each render plays in
        // blocks of exactly that length.
        Synth synth (48000.0, blockSize);
        for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
                 { "lfo1Rate", 5.0f }, { "lfo1Depth", 1.0f }, { "filterReso", 0.4f }, { "detuneMode", 1.0f },
                 { "mod1Source", 5.0f }, { "mod1Dest", 1.0f }, { "mod1Amount", 0.3f },
                 { "mod2Source", 5.0f }, { "mod2Dest", 11.0f }, { "mod2Amount", 0.4f },
                 // An envelope on its way moves the sums too.
                 { "osc1DcwAttack", 0.2f }, { "osc1DcwDecay", 0.4f }, { "mod3Source", 6.0f }, { "mod3Dest", 1.0f },
                 { "mod3Amount", 0.2f } })
            synth.processor.apvts.getRawParameterValue (id)->store (value);

        auto* tempo = synth.processor.apvts.getRawParameterValue ("lfoSyncBpm");
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        // Every event time is a multiple of 64, so renders in blocks of 1, 32 and 64 all apply
        // each change at the same sample.
        for (int t = 0; t < 48000; t += blockSize)
        {
            midi.clear();
            if (t == 0)
                midi.addEvent (on (45), 0);
            else if (t == 64 * 300)
                synth.processor.apvts.getRawParameterValue ("lfo1Rate")->store (2.5f);
            else if (t == 64 * 500)
                midi.addEvent (on (52), 0);
            else if (t == 64 * 600)
                synth.processor.apvts.getRawParameterValue ("lfo1Phase")->store (90.0f);
            if (flickerTempo)
                tempo->store (t % 2 == 0 ? 120.0f : 121.0f);

            // Clears the buffer before each block, so every render starts each block from silence.
            buffer.clear();
            synth.processor.processBlock (buffer, midi);
            for (int i = 0; i < blockSize; ++i)
                out.push_back (buffer.getSample (0, i));
        }
        return out;
    };

    // Blocks of one with a flickering tempo serve as the reference: everything is worked out
    // afresh every sample.
    const auto fresh = render (1, true);
    EXPECT_GT (testsupport::peak (fresh, 0, fresh.size()), 0.01f);
    for (const int blockSize : { 64, 32 })
    {
        const auto kept = render (blockSize, false);
        ASSERT_EQ (kept.size(), fresh.size());
        const auto firstDifference = std::mismatch (kept.begin(), kept.end(), fresh.begin(), [] (float a, float b) {
            return std::memcmp (&a, &b, sizeof (float)) == 0;
        });
        EXPECT_TRUE (firstDifference.first == kept.end())
            << "blocks of " << blockSize << " first differ at sample " << (firstDifference.first - kept.begin());
    }
}
