#include "core/PluginProcessor.h"
#include "ui/editor/Editor.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace
{
// A sample is NaN or infinite exactly when its exponent bits are all ones; adding one to that field
// then carries into the top bit. Integer steps with no chain from sample to sample, so the compiler
// checks many samples at once.
bool isFinite (const juce::AudioBuffer<float>& buffer) noexcept
{
    std::uint32_t flags = 0;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const float* samples = buffer.getReadPointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof (bits));
            flags |= (bits & 0x7f800000u) + 0x00800000u;
        }
    }

    return (flags & 0x80000000u) == 0;
}
} // namespace

VorrelsAudioProcessor::VorrelsAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, &undoManager, "PARAMS", vorrels::createParameterLayout()),
      voice (apvts),
      currentNote (midiRouter.currentNote)
{
    midiRouter.bind (getParameters(), apvts);
    lfoSyncBpmValue = apvts.getRawParameterValue (syncBpmId);

    for (int i = 0; i < midiRouter.numParameters(); ++i)
        if (auto* parameter = midiRouter.parameterAt (i))
            apvts.addParameterListener (parameter->paramID, &dirtyTracker);

    startTimer (restingControllerTickMs);
}

VorrelsAudioProcessor::~VorrelsAudioProcessor()
{
    stopTimer();

    for (int i = 0; i < midiRouter.numParameters(); ++i)
        if (auto* parameter = midiRouter.parameterAt (i))
            apvts.removeParameterListener (parameter->paramID, &dirtyTracker);
}

bool VorrelsAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

void VorrelsAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    voice.prepare (sampleRate, samplesPerBlock);

    const int latency = voice.latencySamples();
    if (latency != getLatencySamples())
        setLatencySamples (latency);

    midiRouter.clearHeldNotes();
    scopeRing.reset();
}

void VorrelsAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // A plain load first: the exchange is a full barrier, costly to pay on every block.
    const bool resetNow = resetRequested.load (std::memory_order_relaxed) && resetRequested.exchange (false);

    // Flush-to-zero guards the voice's arithmetic. A voice at rest that gets no event and no reset
    // does none, and switching the mode on and off costs more than the rest of such a block.
    std::optional<juce::ScopedNoDenormals> noDenormals;
    if (resetNow || ! midi.isEmpty() || voice.isSounding())
        noDenormals.emplace();

    // Two clock reads cost tens of nanoseconds: with small blocks only the first block of every
    // loadMeasureSpacing samples is timed, which the smoothed load hardly notices.
    const bool timeThisBlock = samplesUntilLoadMeasure <= 0;
    const auto startTicks = timeThisBlock ? juce::Time::getHighResolutionTicks() : juce::int64 {};

    buffer.clear();

    if (resetNow)
    {
        midiRouter.clearHeldNotes();
        voice.releaseAll();
    }

    // A host tempo is taken as it is; only a usable one, though, so no NaN reaches the LFO.
    float tempo = 0.0f;
    bool haveHostTempo = false;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                if (std::isfinite (*bpm) && *bpm > 0.0)
                {
                    tempo = (float) *bpm;
                    haveHostTempo = true;
                }

    if (! haveHostTempo)
        tempo = lfoSyncBpmValue != nullptr ? juce::jlimit (40.0f, 240.0f, lfoSyncBpmValue->load()) : 120.0f;

    voice.tempoBpm = tempo;

    midiRouter.renderBlock (voice, buffer, midi);

    // Last resort: whatever went wrong, a non-finite sample never leaves the processor. A buffer
    // nothing wrote to since it was cleared holds zeros only.
    if (! buffer.hasBeenCleared() && ! isFinite (buffer))
    {
        buffer.clear();
        midiRouter.clearHeldNotes();
        voice.silence();
    }

    scopeRing.write (buffer);

    if (timeThisBlock)
    {
        updateCpuLoad (startTicks, buffer.getNumSamples(), loadSpanSamples + buffer.getNumSamples());
        samplesUntilLoadMeasure = loadMeasureSpacing;
        loadSpanSamples = -buffer.getNumSamples();
    }

    samplesUntilLoadMeasure -= buffer.getNumSamples();
    loadSpanSamples += buffer.getNumSamples();
}

void VorrelsAudioProcessor::updateCpuLoad (juce::int64 startTicks, int numSamples, int spanSamples) noexcept
{
    const double sampleRate = getSampleRate();
    if (sampleRate <= 0.0 || numSamples <= 0)
        return;

    const double elapsed = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
    const double blockSeconds = numSamples / sampleRate;
    const double load = elapsed / blockSeconds * 100.0;

    // Weighted by all the time since the last measurement, so sparse timing smooths alike.
    const double alpha = juce::jlimit (0.005, 0.5, juce::jmax (numSamples, spanSamples) / sampleRate);

    const float previous = cpuLoadPercent.load (std::memory_order_relaxed);
    cpuLoadPercent.store (previous + (float) ((load - previous) * alpha), std::memory_order_relaxed);
}

void VorrelsAudioProcessor::beginMidiLearn (const juce::String& id)
{
    midiRouter.beginMidiLearn (id);
    lastControllerMs = juce::Time::getMillisecondCounter();
    startTimer (controllerTickMs);
}

void VorrelsAudioProcessor::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    if (announceLearnedValues())
        lastControllerMs = now;

    // The audio thread cannot wake us without locking: a slow look at rest, quick while it matters.
    const bool busy = midiRouter.learnTargetIndex() >= 0 || now - lastControllerMs < (juce::uint32) restAfterMs;
    const int interval = busy ? controllerTickMs : restingControllerTickMs;
    if (getTimerInterval() != interval)
        startTimer (interval);
}

void VorrelsAudioProcessor::notifyIdentityChanged()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        identityChanged.sendChangeMessage();
}

bool VorrelsAudioProcessor::announceLearnedValues()
{
    bool any = false;
    for (int i = 0; i < midiRouter.numParameters(); ++i)
    {
        float normalised = 0.0f;
        if (! midiRouter.takePendingValue (i, normalised))
            continue;

        auto* parameter = midiRouter.parameterAt (i);
        if (parameter == nullptr)
            continue;

        // The audio thread already stored the new raw value, and the parameter state drops an
        // update that matches it. Nudge the raw value by one ulp so the change reaches its listeners
        // and the saved state; the voice can only ever see a value one ulp away.
        if (auto* raw = midiRouter.rawValueAt (i))
        {
            const float current = raw->load();
            raw->store (std::nextafter (current, current >= 0.0f ? HUGE_VALF : -HUGE_VALF));
        }

        parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
        any = true;
    }
    return any;
}

juce::AudioProcessorEditor* VorrelsAudioProcessor::createEditor()
{
    return new vorrels::ui::Editor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VorrelsAudioProcessor();
}
