#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace vorrels
{
/** One entry of the held-note stack. */
struct HeldNote
{
    int note = 0;         // 0..127
    float velocity = 0.0f; // 0..1
};

/**
    The processor's MIDI side: splits a block at its events, keeps the held-note stack with last-note
    priority, applies pitch bend, mod wheel and pressure, and learns controllers for parameters.

    Generic over the voice so tests can drive it with a double that records calls. The voice needs
    render (buffer, start, count), noteOn (note, velocity, legato), releaseAll(), and the fields
    pitchBendSemitones, modWheel, aftertouch and soundingNote.

    Audio thread: renderBlock, handleMessage, takeResetRequest. Message thread: the learn controls,
    takePendingValue, setControllerMapping, clearPendingValues. Nothing here allocates after bind().
*/
class MidiRouter
{
public:
    static constexpr int maxHeldNotes = 128;
    static constexpr int numControllers = 128;

    /** The one parameter the router reads itself. */
    static constexpr const char* legatoId = "legato";

    /** Binds the parameter list (in processor order) and the "legato" raw value. Message thread, once. */
    void bind (const juce::Array<juce::AudioProcessorParameter*>& parameters,
               juce::AudioProcessorValueTreeState& state);

    int numParameters() const noexcept { return (int) parameterList.size(); }
    juce::RangedAudioParameter* parameterAt (int index) const noexcept
    {
        return juce::isPositiveAndBelow (index, numParameters()) ? parameterList[(size_t) index] : nullptr;
    }
    std::atomic<float>* rawValueAt (int index) const noexcept
    {
        return juce::isPositiveAndBelow (index, numParameters()) ? rawValues[(size_t) index] : nullptr;
    }

    int findParameterIndex (const juce::String& id) const noexcept;

    // MIDI learn, message thread.
    void beginMidiLearn (const juce::String& id) noexcept { learnTarget.store (findParameterIndex (id)); }
    void cancelMidiLearn() noexcept { learnTarget.store (-1); }
    bool isMidiLearning (const juce::String& id) const noexcept
    {
        const auto index = findParameterIndex (id);
        return index >= 0 && index == learnTarget.load();
    }
    int learnTargetIndex() const noexcept { return learnTarget.load(); }

    /** Parameter index a controller is learned to, or -1. */
    int controllerMapping (int controller) const noexcept
    {
        return juce::isPositiveAndBelow (controller, numControllers) ? ccMap[(size_t) controller].load() : -1;
    }
    void setControllerMapping (int controller, int parameterIndex) noexcept
    {
        if (juce::isPositiveAndBelow (controller, numControllers))
            ccMap[(size_t) controller].store (parameterIndex);
    }
    void clearControllerMappings() noexcept
    {
        for (auto& entry : ccMap)
            entry.store (-1);
    }

    /** Takes a learned value waiting for the host: true and the normalised value when one was pending. */
    bool takePendingValue (int index, float& normalisedValue) noexcept;

    /** Drops every learned value not yet handed to the host (a state replacement overrides them). */
    void clearPendingValues() noexcept;

    /** Empties the stack and forgets the current note (the voice is released by the caller). */
    void clearHeldNotes() noexcept
    {
        heldCount = 0;
        currentNote.store (-1);
    }

    int heldNoteCount() const noexcept { return heldCount; }
    const HeldNote& heldNote (int index) const noexcept { return heldNotes[(size_t) index]; }

    /** Most recent held note, -1 when none. Read by the scope on the message thread. */
    std::atomic<int> currentNote { -1 };

    /** Renders the voice into buffer, split at each event's position, handling the events in order. */
    template <typename Voice>
    void renderBlock (Voice& voice, juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
    {
        const int numSamples = buffer.getNumSamples();
        int rendered = 0;

        for (const auto metadata : midi)
        {
            const int position = juce::jlimit (0, numSamples, metadata.samplePosition);
            if (position > rendered)
            {
                voice.render (buffer, rendered, position - rendered);
                rendered = position;
            }
            handleMessage (voice, metadata.data, metadata.numBytes);
        }

        if (numSamples > rendered)
            voice.render (buffer, rendered, numSamples - rendered);
    }

    /** One raw MIDI message. Messages shorter than their status needs, or with a data byte above 127,
        are ignored. */
    template <typename Voice>
    void handleMessage (Voice& voice, const juce::uint8* data, int size)
    {
        if (data == nullptr || size < 1)
            return;

        // A data byte with its top bit set is corrupt: masking it would turn it into another
        // note or controller (0xFB into "all notes off"), so the whole message is dropped.
        for (int i = 1; i < size; ++i)
            if (data[i] > 0x7f)
                return;

        const int status = data[0] & 0xf0;
        const int data1 = size > 1 ? data[1] : -1;
        const int data2 = size > 2 ? data[2] : -1;

        switch (status)
        {
            case 0x90:
                if (data2 < 0)
                    return;
                if (data2 != 0)
                    pushNote (voice, data1, (float) data2 / 127.0f);
                else
                    releaseNote (voice, data1);
                return;

            case 0x80:
                if (data2 >= 0)
                    releaseNote (voice, data1);
                return;

            case 0xb0:
                if (data2 < 0)
                    return;
                if (data1 == 120 || data1 == 123)
                {
                    clearHeldNotes();
                    voice.releaseAll();
                    return;
                }
                handleController (data1, data2);
                if (data1 == 1)
                    voice.modWheel.store (juce::jlimit (0.0f, 1.0f, (float) data2 / 127.0f));
                return;

            case 0xe0:
            {
                if (data2 < 0)
                    return;
                const int value = juce::jlimit (0, 16383, data2 * 128 + data1);
                voice.pitchBendSemitones = (float) (value - 8192) / 8192.0f * 2.0f;
                return;
            }

            case 0xd0:
                if (data1 >= 0)
                    voice.aftertouch.store (juce::jlimit (0.0f, 1.0f, (float) data1 / 127.0f));
                return;

            default:
                return;
        }
    }

private:
    template <typename Voice>
    void pushNote (Voice& voice, int note, float velocity)
    {
        if (note > 127 || note < 0)
            return;

        const bool wasEmpty = heldCount == 0;
        removeNote (note);

        if (heldCount >= maxHeldNotes)
            return;

        heldNotes[(size_t) heldCount++] = { note, velocity };
        currentNote.store (note);

        const bool legato = legatoValue != nullptr && legatoValue->load() > 0.5f && ! wasEmpty;
        voice.noteOn (note, velocity, legato);
    }

    template <typename Voice>
    void releaseNote (Voice& voice, int note)
    {
        if (note > 127 || note < 0)
            return;

        removeNote (note);

        if (heldCount == 0)
        {
            currentNote.store (-1);
            voice.releaseAll();
            return;
        }

        const auto top = heldNotes[(size_t) heldCount - 1];
        currentNote.store (top.note);

        // The uncovered note always continues legato.
        if (top.note != voice.soundingNote)
            voice.noteOn (top.note, top.velocity, true);
    }

    void removeNote (int note) noexcept;
    void handleController (int controller, int value) noexcept;

    std::vector<juce::RangedAudioParameter*> parameterList;
    std::vector<std::atomic<float>*> rawValues;
    std::atomic<float>* legatoValue = nullptr;

    std::array<HeldNote, maxHeldNotes> heldNotes {};
    int heldCount = 0;

    std::array<std::atomic<int>, numControllers> ccMap;
    std::atomic<int> learnTarget { -1 };

    std::unique_ptr<std::atomic<float>[]> pendingValues;
    std::unique_ptr<std::atomic<juce::uint8>[]> pendingFlags;
};
} // namespace vorrels
