#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
juce::MemoryBlock savedState (VorrelsAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}
} // namespace

// A host may restore state on any thread while the message thread loads and saves presets, the audio
// thread renders and another thread automates parameters. None of it may crash or corrupt the state.
TEST (ProcessorThreads, StateRestoredWhileRenderingAutomatingAndLoadingPresets)
{
    constexpr double seconds = 3.0;
    constexpr int blockSize = 256;

    VorrelsAudioProcessor p;
    p.prepareToPlay (48000.0, blockSize);

    // A few states to restore, each from other random settings and with a learned controller.
    std::vector<juce::MemoryBlock> states;
    {
        juce::Random random (99);
        VorrelsAudioProcessor source;
        for (int i = 0; i < 4; ++i)
        {
            for (auto* parameter : source.getParameters())
                parameter->setValueNotifyingHost (random.nextFloat());
            source.apvts.getParameter ("outputGain")->setValueNotifyingHost (0.5f);
            source.setPresetIdentity ("State " + juce::String (i), "user:/tmp/state" + juce::String (i) + ".xml");
            states.push_back (savedState (source));
        }
    }

    std::atomic<bool> running { true };
    std::atomic<int> nonFinite { 0 }, blocksRendered { 0 }, restores { 0 }, parameterSets { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        for (int block = 0; running.load(); ++block)
        {
            midi.clear();
            if (block % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + block % 30, (juce::uint8) 100), 3);
            if (block % 8 == 5)
                midi.addEvent (juce::MidiMessage::noteOff (1, 40 + (block - 5) % 30), 0);
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        nonFinite.fetch_add (1);
            blocksRendered.fetch_add (1);
        }
    });

    std::thread restorer ([&] {
        for (size_t i = 0; running.load(); ++i)
        {
            const auto& state = states[i % states.size()];
            p.setStateInformation (state.getData(), (int) state.getSize());
            if (i % 4 == 0)
                savedState (p);
            restores.fetch_add (1);
        }
    });

    std::thread automation ([&] {
        juce::Random random (7);
        const auto& parameters = p.getParameters();
        while (running.load())
        {
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
            parameterSets.fetch_add (1);
        }
    });

    // The message thread: presets load and save while the processor's and the parameter state's timers run.
    const auto& presets = vorrels::test::factoryPresets();
    ASSERT_FALSE (presets.empty());
    // At least the set time, and on until every thread has had its turns: on a machine with two busy cores
    // one thread can be kept from a lock for a long while, which is not the fault this looks for.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    int loads = 0;
    const auto everyThreadHadItsTurns = [&] {
        return loads > 10 && blocksRendered.load() > 10 && restores.load() > 10 && parameterSets.load() > 100;
    };
    for (;;)
    {
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        if ((elapsed >= seconds * 1000.0 && everyThreadHadItsTurns()) || elapsed >= 120000.0)
            break;

        const auto& preset = presets[(size_t) loads % presets.size()];
        vorrels::test::loadFactoryPreset (p, preset);
        p.setPresetIdentity (preset.entry->displayName, "factory:" + preset.entry->xml);
        EXPECT_NE (p.copyStateAsXml(), nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        ++loads;
    }

    running.store (false);
    audio.join();
    restorer.join();
    automation.join();

    EXPECT_EQ (nonFinite.load(), 0);
    EXPECT_GT (blocksRendered.load(), 10);
    EXPECT_GT (restores.load(), 10);
    EXPECT_GT (parameterSets.load(), 100);
    EXPECT_GT (loads, 10);

    // Afterwards the processor is whole: a state restores and saves back byte for byte.
    p.setStateInformation (states[1].getData(), (int) states[1].getSize());
    EXPECT_EQ (savedState (p), states[1]);
    EXPECT_EQ (p.getPresetName(), "State 1");
}
