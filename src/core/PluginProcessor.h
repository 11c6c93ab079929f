#pragma once

#include "core/MidiRouter.h"
#include "core/Parameters.h"
#include "core/ScopeRing.h"
#include "files/StateBlock.h"
#include "engine/SynthVoice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

/**
    The plug-in processor: owns the parameter state, the voice, the held-note stack, MIDI learn,
    the scope ring and the preset identity, and outlives every editor.
*/
class VorrelsAudioProcessor : public juce::AudioProcessor,
                              private juce::Timer
{
public:
    VorrelsAudioProcessor();
    ~VorrelsAudioProcessor() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    /** The tempo the LFO's sync follows where the host gives none: the one parameter read here by id. */
    static constexpr const char* syncBpmId = "lfoSyncBpm";

    const juce::String getName() const override { return "Vorrels"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool supportsMPE() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Why setStateInformation would refuse a block (it refuses without a word), or none. */
    using StateRefusal = vorrels::files::StateBlockRefusal;

    /** Runs the same parsing and checks setStateInformation does, without taking anything. */
    StateRefusal checkStateInformation (const void* data, int sizeInBytes) const;

    //==============================================================================
    // Message thread: MIDI learn.
    int findParameterIndex (const juce::String& id) const noexcept { return midiRouter.findParameterIndex (id); }
    bool isMidiLearning (const juce::String& id) const noexcept { return midiRouter.isMidiLearning (id); }
    /** Arms learn for a parameter; the next controller's values are handed on at the quick pace. */
    void beginMidiLearn (const juce::String& id);
    void cancelMidiLearn() noexcept { midiRouter.cancelMidiLearn(); }

    /** How often learned controller values are handed on: quickly while learn is armed or a controller
        moved within restAfterMs, slowly at rest (a sleeping window wakes for nothing). */
    static constexpr int controllerTickMs = 33, restingControllerTickMs = 250, restAfterMs = 1000;
    /** The current pace of that hand-on, in milliseconds. */
    int getControllerTickMs() const noexcept { return getTimerInterval(); }

    /** Parameter index a controller is learned to, or -1. */
    int learnedParameterFor (int controller) const noexcept { return midiRouter.controllerMapping (controller); }

    /** The voice, read-only: for inspection by tests and tools. */
    const vorrels::SynthVoice& getVoice() const noexcept { return voice; }

    //==============================================================================
    // Message thread: presets and identity.

    /** The parameter state as XML, without the learn map and identity: what a user preset holds. */
    std::unique_ptr<juce::XmlElement> copyStateAsXml();

    /** Makes a preset the parameter state without marking it modified. Anything not a "PARAMS" tree is
        ignored; of one, only what presetContentOf keeps is taken. */
    void replaceStateFromXml (const juce::XmlElement& xml);

    /** What a preset holds and nothing else: a "PARAMS" root with its "displayName" (as
        files::storableName gives it, at most maximumNameLength characters) and one "PARAM" ("id",
        "value") per parameter of ours, in the file's order, the first of duplicates winning. A value
        that is not a decimal number is left out, so it loads the default as "nan" does. Null when the
        root is not "PARAMS". */
    std::unique_ptr<juce::XmlElement> presetContentOf (const juce::XmlElement& xml) const;

    /** Longest preset name or display name taken from a file or a saved state, in characters. */
    static constexpr int maximumNameLength = 256;

    /** Sets name and source ("factory:<file>", "user:<path>" or empty) and clears the modified mark.
        Every name is kept as files::storableName gives it, at most maximumNameLength characters, and a
        source that XML cannot hold as it is (files::xmlCanHold) is kept as empty, so that the saved
        state always reads back. A restored state's identity is kept the same way. */
    void setPresetIdentity (const juce::String& name, const juce::String& source);
    void setPresetName (const juce::String& name);
    juce::String getPresetName() const;
    juce::String getPresetSource() const;

    /** Replaces non-finite values with the parameter's default and gives every named parameter a value. */
    void sanitiseParameterState (juce::ValueTree& tree) const;

    /** True once any parameter changed since the last preset load or identity change. */
    std::atomic<bool> presetDirty { false };

    /** Tells its listeners, asynchronously, that the preset identity or its modified mark may have
        changed. Sent only for changes made on the message thread; a host's change on another thread is
        found by the editor's slow look. */
    juce::ChangeBroadcaster identityChanged;

    /** Carried through the saved state for the editor; a host may restore it from any thread. */
    std::atomic<int> activeView { 0 };

    /** Copies at most 1024 new samples of the output into destination; returns how many (0 for null). */
    int readScopeSamples (float* destination) noexcept { return scopeRing.read (destination); }

    //==============================================================================
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState apvts;

private:
    vorrels::SynthVoice voice;
    vorrels::MidiRouter midiRouter;
    vorrels::ScopeRing scopeRing;

public:
    /** Most recent held note, -1 when none. */
    std::atomic<int>& currentNote;

    /** Smoothed load of the audio callback, in percent. */
    std::atomic<float> cpuLoadPercent { 0.0f };

private:
    void timerCallback() override;

    /** Hands learned controller values to the host and the parameter state; true when there was one.
        Message thread. */
    bool announceLearnedValues();
    /** Sends identityChanged when called on the message thread. */
    void notifyIdentityChanged();
    juce::uint32 lastControllerMs = 0;
    /** Folds one timed block into the smoothed load; spanSamples is the time since the last timed one. */
    void updateCpuLoad (juce::int64 startTicks, int numSamples, int spanSamples) noexcept;

    static constexpr int loadMeasureSpacing = 256; // samples, about 5 ms
    int samplesUntilLoadMeasure = 0;
    int loadSpanSamples = 0;

    /** Marks the preset modified on any parameter change outside a state replacement. */
    class DirtyTracker : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit DirtyTracker (VorrelsAudioProcessor& p) : processor (p) {}
        void parameterChanged (const juce::String&, float) override;

    private:
        VorrelsAudioProcessor& processor;
    };

    /** What setStateInformation takes from a block: the parameters, one learn map, one identity; null,
        with the reason, when the block is refused. */
    std::unique_ptr<juce::XmlElement> stateContentOf (const void* data, int sizeInBytes,
                                                      StateRefusal* reason) const;

    /** Sanitises tree, completes it with the parameters it does not name, and makes it the state.
        Called with stateLock held. */
    void takeParameterTree (juce::ValueTree tree);

    /** During a replacement, on the replacing thread: the parameter keeps exactly the value the new
        state holds, not that value passed through its normalised form (a skewed range drifts by ulps). */
    void keepReplacedValue (const juce::String& parameterId) noexcept;

    std::atomic<float>* lfoSyncBpmValue = nullptr;
    std::atomic<bool> resetRequested { false };

    juce::CriticalSection presetLock;
    juce::String presetName, presetSource;
    std::atomic<bool> suppressDirty { false };

    // A host may save or restore on any thread while the message thread loads presets: stateLock makes
    // each copy or replacement of the whole state (parameters, learn map, identity) one step.
    juce::CriticalSection stateLock;
    std::atomic<juce::Thread::ThreadID> replacingThread { nullptr };
    std::vector<float> replacementValues; // per parameter index; written and read under stateLock
    DirtyTracker dirtyTracker { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorrelsAudioProcessor)
};
