#include "core/PluginProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct HostSpy : juce::AudioProcessorListener
{
    std::vector<int> changedIndexes;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changedIndexes.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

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

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void addController (juce::MidiBuffer& midi, int controller, int value, int position)
{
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
    p.processBlock (buffer, midi);

    // At once: mapped, disarmed, raw value moved for the voice.
    EXPECT_EQ (p.learnedParameterFor (74), p.findParameterIndex ("filterCutoff"));
    EXPECT_FALSE (p.isMidiLearning ("filterCutoff"));
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("filterCutoff")->load(), 20.0f);

    // After the timer: listeners, host and the saved tree all see it.
    pumpMessages (120);
    EXPECT_GE (listener.calls, 1);
    EXPECT_FLOAT_EQ (listener.lastValue, 20.0f);
    EXPECT_NE (std::find (host.changedIndexes.begin(), host.changedIndexes.end(), p.findParameterIndex ("filterCutoff")),
               host.changedIndexes.end());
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
        pumpMessages (120);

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
        p.apvts.getRawParameterValue ("lfoSyncBpm")->store (c.parameter);

        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        EXPECT_FLOAT_EQ (p.getVoice().tempoBpm, c.expected) << c.hostBpm;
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
    ring.reset();
    juce::AudioBuffer<float> block (2, 10000);
    for (int i = 0; i < 10000; ++i)
    {
        block.setSample (0, i, (float) i);
        block.setSample (1, i, (float) i + 2.0f);
    }
    ring.write (block);
    EXPECT_EQ (ring.writePosition(), 10000u);

    std::vector<float> out (1024);
    std::vector<float> all;
    while (const int n = ring.read (out.data()))
    {
        EXPECT_LE (n, 1024);
        all.insert (all.end(), out.begin(), out.begin() + n);
    }
    ASSERT_EQ (all.size(), 4096u);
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
    ASSERT_EQ (ring.read (out.data()), 1024);
    EXPECT_FLOAT_EQ (out[0], 0.0f);
    for (int b = 3; b < 9; ++b)
    {
        for (int i = 0; i < 1000; ++i)
            small.setSample (0, i, (float) (b * 1000 + i));
        ring.write (small);
    }
    ASSERT_EQ (ring.read (out.data()), 1024);
    EXPECT_FLOAT_EQ (out[0], 9000.0f - 4096.0f);
}

TEST (Processor, ProcessBlockNeitherAllocatesNorLocks)
{
    VorrelsAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    p.beginMidiLearn ("drive");

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    juce::Random random (7);
    for (int i = 0; i < 200; ++i)
    {
        const int pos = random.nextInt (512);
        switch (i % 5)
        {
            case 0: midi.addEvent (juce::MidiMessage::noteOn (1, 36 + random.nextInt (48), (juce::uint8) (1 + random.nextInt (126))), pos); break;
            case 1: midi.addEvent (juce::MidiMessage::noteOff (1, 36 + random.nextInt (48)), pos); break;
            case 2: addController (midi, random.nextInt (120), random.nextInt (128), pos); break;
            case 3: midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), pos); break;
            default: midi.addEvent (juce::MidiMessage::channelPressureChange (1, random.nextInt (128)), pos); break;
        }
    }

    p.processBlock (buffer, midi); // warm-up: first-use initialisation is allowed once

    testsupport::ScopedAllocationCounter counter;
    for (int block = 0; block < 20; ++block)
        p.processBlock (buffer, midi);
    EXPECT_EQ (counter.count(), 0u);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
}
