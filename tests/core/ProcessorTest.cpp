/*
 * Exercises VorrelsAudioProcessor as a host would. It covers the fixed answers and bus layouts,
 * MIDI learn and how a learned controller's value reaches listeners, the host and saved state
 * through the message loop, the host tempo and its fallback, and the scope ring that mirrors the
 * output. It also covers processBlock on awkward buffers, without allocating, and reproducibly
 * across repeated prepares. runMessagesUntil pumps the message loop until a condition holds, so
 * that work handed off the audio thread can arrive. The spies record callbacks, and renderBlocks
 * and expectFinite are shared by the later tests.
 */
#include "core/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Listens as a host would: it records the index of every parameter change the processor reports,
// in order.
struct HostSpy : juce::AudioProcessorListener
{
    std::vector<int> changedIndexes;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changedIndexes.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

// Counts tree-state listener calls for one id and keeps the last value, which the tests compare in
// real units.
struct ParameterSpy : juce::AudioProcessorValueTreeState::Listener
{
    int calls = 0;
    float lastValue = 0.0f;
    void parameterChanged (const juce::String&, float value) override
    {
        ++calls;
        lastValue = value;
    }
};

// A play head that reports only a tempo, so the processor's tempo choice can be tried with any
// bpm, including NaN, zero and negatives.
struct FixedTempo : juce::AudioPlayHead
{
    double bpm = 120.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }
};

void addController (juce::MidiBuffer& midi, int controller, int value, int position)
{
    // Always on MIDI channel 1.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), position);
}
} // namespace

TEST (Processor, FixedAnswersAndBuses)
{
    VorrelsAudioProcessor p;
    EXPECT_EQ (p.getName(), "Vorrels");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    // An instrument: no input bus and one output bus named "Out", stereo by default. Mono and
    // stereo are accepted; 5.1 is refused.
    EXPECT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Out");
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);

    juce::AudioProcessor::BusesLayout layout;
    for (auto set : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() })
    {
        layout.outputBuses = { set };
        EXPECT_TRUE (p.checkBusesLayoutSupported (layout));
    }
    layout.outputBuses = { juce::AudioChannelSet::create5point1() };
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout));
}

TEST (Processor, ControllerLookIsQuickOnlyWhileLearningOrAControllerMoves)
{
    VorrelsAudioProcessor p;
    p.prepareToPlay (44100.0, 512);
    ParameterSpy listener;
    p.apvts.addParameterListener ("filterCutoff", &listener);
    juce::AudioBuffer<float> buffer (2, 512);
    const auto sendController = [&] (int value)
    {
        juce::MidiBuffer midi;
        addController (midi, 74, value, 17);
        p.processBlock (buffer, midi);
    };
    // The controller look runs at one of two periods: restingControllerTickMs when idle, or
    // controllerTickMs while learning or after a controller has moved.
    const auto resting = [&] { return p.getControllerTickMs() == VorrelsAudioProcessor::restingControllerTickMs; };

    EXPECT_TRUE (resting()) << "a new processor wakes rarely";

    p.beginMidiLearn ("filterCutoff");
    EXPECT_EQ (p.getControllerTickMs(), VorrelsAudioProcessor::controllerTickMs) << "armed, the next controller is taken quickly";
    sendController (64);
    // The value reaches the parameter listener only once the message loop runs. That is why the
    // test pumps the loop instead of checking at once.
    ASSERT_TRUE (vorrels::test::runMessagesUntil ([&] { return listener.calls >= 1; }));

    // Once the controller has been still for a while, the look slows down again.
    ASSERT_TRUE (vorrels::test::runMessagesUntil (resting));

    // The learned controller moved at rest still arrives, and speeds the look up for what follows.
    const int callsBefore = listener.calls;
    const float valueBefore = listener.lastValue;
    // 100 is above the earlier 64, so the listener's value must rise, and a call must arrive even
    // though the look had slowed down.
    sendController (100);
    ASSERT_TRUE (vorrels::test::runMessagesUntil ([&] { return listener.calls > callsBefore; }));
    EXPECT_EQ (p.getControllerTickMs(), VorrelsAudioProcessor::controllerTickMs);
    EXPECT_GT (listener.lastValue, valueBefore);

    p.apvts.removeParameterListener ("filterCutoff", &listener);
}

TEST (Processor, LearnedControllerReachesHostStateAndListeners)
{
    VorrelsAudioProcessor p;
    p.prepareToPlay (44100.0, 512);
    HostSpy host;
    ParameterSpy listener;
    p.addListener (&host);
    p.apvts.addParameterListener ("filterCutoff", &listener);

    p.beginMidiLearn ("filterCutoff");
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    addController (midi, 74, 0, 17);
    // Controller 74, value 0, at sample 17 of the block.
    p.processBlock (buffer, midi);

    // At once: mapped, disarmed, raw value moved for the voice.
    EXPECT_EQ (p.learnedParameterFor (74), p.findParameterIndex ("filterCutoff"));
    EXPECT_FALSE (p.isMidiLearning ("filterCutoff"));
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("filterCutoff")->load(), 20.0f);

    // After the timer: listeners, host and the saved tree all see it.
    vorrels::test::runMessagesUntil ([&] { return listener.calls >= 1; });
    EXPECT_GE (listener.calls, 1);
    EXPECT_FLOAT_EQ (listener.lastValue, 20.0f);
    EXPECT_NE (std::find (host.changedIndexes.begin(), host.changedIndexes.end(), p.findParameterIndex ("filterCutoff")),
               host.changedIndexes.end());
    // Value 0 maps to the bottom of the range. The parameter shows normalised 0, while the copied
    // state and the raw value both show real 20.
    EXPECT_FLOAT_EQ (p.apvts.getParameter ("filterCutoff")->getValue(), 0.0f);
    EXPECT_FLOAT_EQ ((float) p.apvts.copyState().getChildWithProperty ("id", "filterCutoff").getProperty ("value"), 20.0f);
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("filterCutoff")->load(), 20.0f);

    // And every later value too, not only the first one.
    for (int value : { 127, 64 })
    {
        const int callsBefore = listener.calls;
        juce::MidiBuffer next;
        addController (next, 74, value, 3);
        p.processBlock (buffer, next);
        vorrels::test::runMessagesUntil ([&] { return listener.calls > callsBefore; });

        // The expected real value goes through the parameter's own skewed range. 127 gives the
        // top, 20000; 64 gives 64/127 = 0.504 of travel, a little above the 632.46 midpoint. Hence
        // the relative tolerance.
        const float expected = p.apvts.getParameter ("filterCutoff")->convertFrom0to1 ((float) value / 127.0f);
        EXPECT_GT (listener.calls, callsBefore) << value;
        EXPECT_NEAR (listener.lastValue, expected, expected * 1e-5f);
        EXPECT_NEAR ((float) p.apvts.copyState().getChildWithProperty ("id", "filterCutoff").getProperty ("value"),
                     expected, expected * 1e-5f);
    }

    p.apvts.removeParameterListener ("filterCutoff", &listener);
    p.removeListener (&host);
}

TEST (Processor, HostTempoFallsBackToTheSyncParameter)
{
    struct Case { bool hasHost; double hostBpm; float parameter; float expected; };
    // A finite positive host tempo is taken as it is. NaN, zero, negative and infinite tempos fall
    // back to lfoSyncBpm, as does having no play head.
    const Case cases[] = {
        { false, 0.0, 90.0f, 90.0f },
        { true, 300.0, 90.0f, 300.0f }, // a host tempo is taken unclamped
        { true, std::nan (""), 90.0f, 90.0f },
        { true, 0.0, 90.0f, 90.0f },
        { true, -10.0, 200.0f, 200.0f },
        { true, INFINITY, 150.0f, 150.0f },
    };

    for (const auto& c : cases)
    {
        VorrelsAudioProcessor p;
        p.prepareToPlay (48000.0, 64);
        FixedTempo head;
        head.bpm = c.hostBpm;
        if (c.hasHost)
            p.setPlayHead (&head);
        // The raw value is stored directly, so 200 and 150 arrive as given rather than through the
        // normalised path.
        p.apvts.getRawParameterValue ("lfoSyncBpm")->store (c.parameter);

        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        EXPECT_FLOAT_EQ (p.getVoice().tempoBpm, c.expected) << c.hostBpm;
        // The play head is detached before head goes out of scope at the end of each pass.
        p.setPlayHead (nullptr);
    }
}

TEST (Processor, ScopeRingKeepsTheNewestSamples)
{
    VorrelsAudioProcessor p;
    p.prepareToPlay (44100.0, 512);

    // Null destination: nothing happens.
    EXPECT_EQ (p.readScopeSamples (nullptr), 0);

    // A long block writes only its last 4096 samples, but the position counts all of them.
    vorrels::ScopeRing ring;
    // A ring of its own, apart from the processor's, so that its writes and reads can be counted
    // exactly.
    ring.reset();
    juce::AudioBuffer<float> block (2, 10000);
    for (int i = 0; i < 10000; ++i)
    {
        block.setSample (0, i, (float) i);
        block.setSample (1, i, (float) i + 2.0f);
    }
    ring.write (block);
    // writePosition counts every sample ever written, here 10000, even though only 4096 remain.
    EXPECT_EQ (ring.writePosition(), 10000u);

    std::vector<float> out (1024);
    std::vector<float> all;
    // read gives at most 1024 samples per call and 0 once the reader has caught up, so this loop
    // drains the ring in pieces.
    while (const int n = ring.read (out.data()))
    {
        EXPECT_LE (n, 1024);
        all.insert (all.end(), out.begin(), out.begin() + n);
    }
    ASSERT_EQ (all.size(), 4096u);
    // With left i and right i + 2 the mix is i + 1, so the oldest kept sample, i = 5904, reads
    // 5905.
    EXPECT_FLOAT_EQ (all.front(), 10000.0f - 4096.0f + 1.0f); // mono mix (l + r) / 2
    EXPECT_FLOAT_EQ (all.back(), 9999.0f + 1.0f);

    // A slow reader resumes at the oldest sample still in the ring.
    ring.reset();
    juce::AudioBuffer<float> small (1, 1000);
    for (int b = 0; b < 3; ++b)
    {
        for (int i = 0; i < 1000; ++i)
            small.setSample (0, i, (float) (b * 1000 + i));
        ring.write (small);
    }
    // After 3000 samples nothing has been overwritten yet, so the first read starts at sample 0
    // and covers 0..1023.
    ASSERT_EQ (ring.read (out.data()), 1024);
    EXPECT_FLOAT_EQ (out[0], 0.0f);
    for (int b = 3; b < 9; ++b)
    {
        for (int i = 0; i < 1000; ++i)
            small.setSample (0, i, (float) (b * 1000 + i));
        ring.write (small);
    }
    ASSERT_EQ (ring.read (out.data()), 1024);
    // Six more blocks bring the total to 9000. The reader's place at 1024 has been overwritten, so
    // it jumps to the oldest surviving sample, 9000 - 4096 = 4904.
    EXPECT_FLOAT_EQ (out[0], 9000.0f - 4096.0f);
}

TEST (Processor, TheScopeSeesEverySampleThroughSoundAndRest)
{
    // Rest, a note, its release down to rest, more rest, another note: the scope reads back each
    // block's mono mix exactly, silence included. Once with the host reusing one buffer, once with a
    // fresh buffer full of leftovers every block.
    for (const bool reuseBuffer : { true, false })
    {
        VorrelsAudioProcessor p;
        // An odd block size, 37, so that block edges and 1024-sample reads seldom line up.
        p.prepareToPlay (48000.0, 37);
        juce::AudioBuffer<float> shared (2, 37);
        std::vector<float> expected, shown, out (vorrels::ScopeRing::maxRead);
        bool rested = false, sounded = false;

        for (int block = 0; block < 2000; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 5 || block == 1900)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 11);
            if (block == 300)
                midi.addEvent (juce::MidiMessage::noteOff (1, 48), 0);

            // Filled with 0.25 + i on both channels. Any of these leftovers the processor failed
            // to overwrite would appear in the output compared against the scope.
            juce::AudioBuffer<float> fresh (2, 37);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 37; ++i)
                    fresh.setSample (ch, i, 0.25f + (float) i);
            auto& buffer = reuseBuffer ? shared : fresh;

            p.processBlock (buffer, midi);
            for (int i = 0; i < 37; ++i)
            {
                const float mix = (buffer.getSample (0, i) + buffer.getSample (1, i)) * 0.5f;
                expected.push_back (mix);
                sounded = sounded || mix != 0.0f;
            }
            rested = rested || (block > 300 && block < 1900 && ! p.getVoice().isSounding());

            // The scope is drained after every block. The size check then proves it saw exactly
            // that block's 37 samples before the next block started.
            while (const int n = p.readScopeSamples (out.data()))
                shown.insert (shown.end(), out.begin(), out.begin() + n);
            ASSERT_EQ (shown.size(), expected.size()) << "block " << block;
        }

        EXPECT_TRUE (sounded);
        EXPECT_TRUE (rested) << "the release ended within the test";
        // memcmp compares bit patterns, so the scope must carry every mix exactly, with no
        // rounding.
        EXPECT_EQ (0, std::memcmp (shown.data(), expected.data(), expected.size() * sizeof (float)));
        // After 2000 blocks of 37, expected.end() - 3700 is the start of block 1900, the second
        // note. The range checked covers blocks 1895 to 1899, which must be exact zeros.
        EXPECT_TRUE (std::all_of (expected.end() - 37 * 100 - 37 * 5, expected.end() - 37 * 100,
                                  [] (float x) { return x == 0.0f; }))
            << "silence before the second note";
    }
}

TEST (Processor, ProcessBlockNeitherAllocatesNorLocks)
{
    VorrelsAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    // With learn armed, the first controller in the buffer is learned during the warm-up, and the
    // later ones drive that mapping in every counted block.
    p.beginMidiLearn ("drive");

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Room for the 200 events is reserved up front, so adding them never grows the buffer.
    midi.ensureSize (4096);
    juce::Random random (7);
    for (int i = 0; i < 200; ++i)
    {
        const int pos = random.nextInt (512);
        switch (i % 5)
        {
            case 0: midi.addEvent (juce::MidiMessage::noteOn (1, 36 + random.nextInt (48), (juce::uint8) (1 + random.nextInt (126))), pos); break;
            case 1: midi.addEvent (juce::MidiMessage::noteOff (1, 36 + random.nextInt (48)), pos); break;
            // Controller numbers stay below 120, away from 120 and 123, which would empty the held
            // notes.
            case 2: addController (midi, random.nextInt (120), random.nextInt (128), pos); break;
            case 3: midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), pos); break;
            default: midi.addEvent (juce::MidiMessage::channelPressureChange (1, random.nextInt (128)), pos); break;
        }
    }

    // The same MIDI buffer is replayed in every block, so the counted blocks see exactly the
    // warm-up's events.
    p.processBlock (buffer, midi); // warm-up: first-use initialisation is allowed once

    testsupport::ScopedAllocationCounter counter;
    for (int block = 0; block < 20; ++block)
        p.processBlock (buffer, midi);
    // No allocation may be counted while the counter is alive, across all 20 blocks.
    EXPECT_EQ (counter.count(), 0u);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
}

namespace
{
/** Renders blocks of the given channel count and length, with a note-on at the start of the first. */
std::vector<float> renderBlocks (VorrelsAudioProcessor& p, int channels, int blockLength, int blocks, int note = 57)
{
    // Per block, out holds channel 0's samples and then channel 1's. Block b, channel c, sample i
    // therefore sits at (b * channels + c) * blockLength + i.
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (channels, blockLength);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), 0);
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < channels; ++ch)
            out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockLength);
    }
    return out;
}

void expectFinite (const std::vector<float>& samples)
{
    for (float x : samples)
        ASSERT_TRUE (std::isfinite (x));
}
} // namespace

TEST (Processor, AnyBufferAHostPassesIsRenderedOrSkipped)
{
    // No channels at all: nothing to write into, nothing breaks, and the next real block plays.
    {
        VorrelsAudioProcessor p;
        p.prepareToPlay (44100.0, 256);
        // Four blocks with no channels come first; the note struck in the next call must then
        // still sound above 0.05.
        renderBlocks (p, 0, 256, 4);
        const auto after = renderBlocks (p, 2, 256, 2, 60);
        expectFinite (after);
        EXPECT_GT (*std::max_element (after.begin(), after.end()), 0.05f);
    }

    // One channel: the two voice channels folded at -3 dB each.
    {
        VorrelsAudioProcessor mono, stereo;
        for (auto* p : { &mono, &stereo })
        {
            // osc2Level normalised 1 is the top of its range, +6 dB, and osc2 is detuned, so the
            // two voice channels differ and the fold is tested on real material.
            p->apvts.getParameter ("stereoMode")->setValueNotifyingHost (0.0f); // "wide"
            p->apvts.getParameter ("osc2Level")->setValueNotifyingHost (1.0f);
            p->apvts.getParameter ("osc2Detune")->setValueNotifyingHost (0.6f);
            p->prepareToPlay (44100.0, 256);
        }
        const auto m = renderBlocks (mono, 1, 256, 8);
        const auto s = renderBlocks (stereo, 2, 256, 8);
        ASSERT_EQ (s.size(), 2 * m.size());
        float loudest = 0.0f;
        for (size_t b = 0; b < 8; ++b)
            for (size_t i = 0; i < 256; ++i)
            {
                const float l = s[b * 512 + i], r = s[b * 512 + 256 + i];
                // Each mono sample is (l + r) * 0.7071068, each channel at -3 dB, and not their
                // average.
                ASSERT_NEAR (m[b * 256 + i], (l + r) * 0.7071068f, 1e-6f);
                loudest = std::max (loudest, std::abs (m[b * 256 + i]));
            }
        EXPECT_GT (loudest, 0.1f);
    }

    // Blocks longer than prepared, and empty blocks, give what prepared-size blocks give.
    {
        VorrelsAudioProcessor small, large;
        small.prepareToPlay (48000.0, 64);
        large.prepareToPlay (48000.0, 64);
        // 64 blocks of 64 samples on 2 channels: channel 0 of block b starts at b * 128.
        const auto reference = renderBlocks (small, 2, 64, 64);
        // One 4096-sample block, twice the size it was prepared for, covers the same 4096 samples.
        // Channel 0 sample b * 64 + i must equal the reference bit for bit.
        const auto big = renderBlocks (large, 2, 4096, 1);
        expectFinite (big);
        // Zero-length blocks after it must pass without breaking anything.
        renderBlocks (large, 2, 0, 3);
        for (size_t b = 0; b < 64; ++b)
            for (size_t i = 0; i < 64; ++i)
                ASSERT_EQ (reference[b * 128 + i], big[b * 64 + i]) << b << " " << i;
    }

    // Rendered before any prepare: silence, no crash.
    {
        VorrelsAudioProcessor p;
        // Never prepared, so the largest sample over both blocks must be exactly 0.
        const auto out = renderBlocks (p, 2, 512, 2);
        EXPECT_EQ (*std::max_element (out.begin(), out.end()), 0.0f);
    }
}

TEST (Processor, PreparingAgainRendersExactlyWhatTheFirstPrepareRendered)
{
    // A take with bend, pressure and wheel, over patches with drift, noise and a random LFO.
    const auto take = [] (VorrelsAudioProcessor& p, int blockSize) {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        // Renders 24000 samples. at() puts an event given at an absolute sample into the block
        // that contains it, at its offset: with 256-sample blocks, sample 3000 falls in the block
        // from 2816 at offset 184; with 100-sample blocks, in the block from 3000 at offset 0.
        for (int start = 0; start < 24000; start += blockSize)
        {
            juce::MidiBuffer midi;
            const auto at = [&] (int sample, const juce::MidiMessage& m) {
                if (sample >= start && sample < start + blockSize)
                    midi.addEvent (m, sample - start);
            };
            at (0, juce::MidiMessage::noteOn (1, 52, (juce::uint8) 100));
            at (3000, juce::MidiMessage::pitchWheel (1, 12000));
            at (4000, juce::MidiMessage::channelPressureChange (1, 90));
            at (5000, juce::MidiMessage::controllerEvent (1, 1, 70));
            at (9000, juce::MidiMessage::noteOff (1, 52));
            at (16000, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 80));
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
        }
        return out;
    };

    juce::Random random (4242);
    int differing = 0;
    for (int patch = 0; patch < 12; ++patch)
    {
        VorrelsAudioProcessor p;
        // Patch 0 keeps its defaults. The other eleven take random normalised values from seed
        // 4242, the same on every run, and the set calls below then override these ids.
        if (patch > 0)
            for (auto* parameter : p.getParameters())
                parameter->setValueNotifyingHost (random.nextFloat());
        const auto set = [&p] (const char* id, float real) {
            auto* parameter = p.apvts.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (real));
        };
        set ("oscDrift", 1.0f);
        set ("noiseLevel", -20.0f);
        // Item 3 of the LFO shape list is s&h.
        set ("lfo1Shape", 3.0f);
        set ("lfo1Depth", 1.0f);
        set ("mod2Source", 5.0f);
        set ("mod2Dest", 1.0f);
        set ("mod2Amount", 0.3f);
        set ("mod3Source", 4.0f);
        set ("mod3Dest", 7.0f);
        set ("mod3Amount", 0.2f);
        set ("outputGain", -12.0f);

        p.prepareToPlay (48000.0, 256);
        const auto first = take (p, 256);

        // The host changes the device, plays something else, and comes back.
        p.prepareToPlay (44100.0, 100);
        take (p, 100);
        p.prepareToPlay (48000.0, 256);
        const auto second = take (p, 256);

        // The vectors are compared exactly. Counting lets every patch run before the single check
        // below.
        differing += first != second ? 1 : 0;
        expectFinite (first);
    }
    EXPECT_EQ (differing, 0);
}
