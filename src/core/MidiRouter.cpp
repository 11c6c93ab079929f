/*
 * Out-of-line part of the MIDI router: bind builds index-aligned tables, and handleController, on
 * the audio thread, stores a controller's value into its parameter's raw atomic and flags it for
 * takePendingValue on the message thread.
 */
#include "core/MidiRouter.h"

namespace vorrels
{
void MidiRouter::bind (const juce::Array<juce::AudioProcessorParameter*>& parameters,
                       juce::AudioProcessorValueTreeState& state)
{
    parameterList.clear();
    rawValues.clear();

    for (auto* parameter : parameters)
    {
        // Non-ranged parameters keep a null slot, so indices match the list given to bind.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        parameterList.push_back (ranged);
        rawValues.push_back (ranged != nullptr ? state.getRawParameterValue (ranged->paramID) : nullptr);
    }

    legatoValue = state.getRawParameterValue (legatoId);

    const auto count = parameterList.size();
    pendingValues = std::make_unique<std::atomic<float>[]> (count);
    pendingFlags = std::make_unique<std::atomic<juce::uint8>[]> (count);
    for (size_t i = 0; i < count; ++i)
    {
        pendingValues[i].store (0.0f);
        pendingFlags[i].store (0);
    }

    // Old mappings and an armed learn are dropped, since the indices are rebuilt.
    clearControllerMappings();
    learnTarget.store (-1);
}

int MidiRouter::findParameterIndex (const juce::String& id) const noexcept
{
    for (size_t i = 0; i < parameterList.size(); ++i)
        if (parameterList[i] != nullptr && parameterList[i]->paramID == id)
            return (int) i;

    return -1;
}

bool MidiRouter::takePendingValue (int index, float& normalisedValue) noexcept
{
    if (pendingFlags == nullptr || ! juce::isPositiveAndBelow (index, numParameters()))
        return false;

    // Acquire pairs with the release store in handleController, so the value written before the
    // flag is seen, and is handed over once.
    if (pendingFlags[(size_t) index].exchange (0, std::memory_order_acquire) == 0)
        return false;

    normalisedValue = pendingValues[(size_t) index].load (std::memory_order_relaxed);
    return true;
}

void MidiRouter::clearPendingValues() noexcept
{
    if (pendingFlags == nullptr)
        return;

    for (int i = 0; i < numParameters(); ++i)
        pendingFlags[(size_t) i].store (0);
}

void MidiRouter::removeNote (int note) noexcept
{
    int kept = 0;
    // Stable compaction keeps the stack's order and removes every copy of the note; held 60, 64,
    // 67 minus 64 leaves 60, 67.
    for (int i = 0; i < heldCount; ++i)
        if (heldNotes[(size_t) i].note != note)
            heldNotes[(size_t) kept++] = heldNotes[(size_t) i];

    heldCount = kept;
}

void MidiRouter::handleController (int controller, int value) noexcept
{
    if (! juce::isPositiveAndBelow (controller, numControllers))
        return;

    // Consumed by exchange: a controller learns at most once per arming.
    const int target = learnTarget.exchange (-1);
    // Any controller in range claims an armed target; a target of -1 leaves the mapping unchanged.
    if (juce::isPositiveAndBelow (target, numParameters()))
        ccMap[(size_t) controller].store (target);

    const int index = ccMap[(size_t) controller].load();
    auto* parameter = parameterAt (index);
    auto* raw = rawValueAt (index);
    if (parameter == nullptr || raw == nullptr)
        return;

    // For a linear 0 to 24 range, value 64 gives x of about 0.504 and a real value of about 12.09.
    const float x = juce::jlimit (0.0f, 1.0f, (float) value / 127.0f);
    const auto& range = parameter->getNormalisableRange();
    const float real = range.snapToLegalValue (range.convertFrom0to1 (x));
    raw->store (real);

    if (pendingFlags != nullptr)
    {
        pendingValues[(size_t) index].store (range.convertTo0to1 (real), std::memory_order_relaxed);
        pendingFlags[(size_t) index].store (1, std::memory_order_release);
    }
}
} // namespace vorrels
