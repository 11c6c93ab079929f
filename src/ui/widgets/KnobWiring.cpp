/*
 * Edits the modulation slots, which live as choice and amount parameters in the processor's value
 * tree state, and connects a knob's drop, menu, ring-drag, text, MIDI-learn and reveal callbacks
 * to those edits. Slots are scanned from 1 to numModSlots, and a slot counts as active only while
 * its source index is above 0. Most writes open and close their own change gesture, but a ring
 * drag keeps one gesture open from press to release. Each wired knob gets a SlotFollower that
 * listens to every slot parameter and posts one coalesced message-thread refresh of the knob's
 * ring and amount arc.
 */
#include "ui/widgets/KnobWiring.h"

#include "core/ParameterIds.h"
#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "ui/widgets/KnobWidget.h"

#include <memory>

namespace vorrels::ui::matrix
{
namespace
{
/** Item index of a choice parameter; -1 when the id is missing or not a choice. */
int choiceIndex (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    // A missing id gives a null pointer and a non-choice parameter fails the cast, so both fall
    // through to -1, which matches neither a destination nor source index 0.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (id)))
        return choice->getIndex();

    return -1;
}

/** The parameter's value in its own units: normalised value clamped, converted and snapped. */
float realValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

/** Writes a value in the parameter's own units inside one change gesture. */
void writeInGesture (juce::RangedAudioParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    // The clamp keeps the normalised value in 0..1 when the value passed in lies outside the
    // parameter's range.
    parameter.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, parameter.convertTo0to1 (value)));
    parameter.endChangeGesture();
}
} // namespace

// Index 0 is "OFF" and indices 1 to 7 follow the order of sourceIds, so a source index can index
// this array directly.
const juce::StringArray modSourceShortLabels { "OFF", "VEL", "KEY", "MWHL", "AT", "LFO1", "DCW1", "DCW2" };

namespace
{
// Entry i is source index i + 1, because index 0 means off.
const char* const sourceIds[] = { "velocity", "key", "modwheel", "aftertouch", "lfo1", "dcw1Env", "dcw2Env" };
}

int modSourceIndexOf (const juce::String& sourceId)
{
    // For example, "key" sits at i = 1 and returns 2.
    for (int i = 0; i < (int) std::size (sourceIds); ++i)
        if (sourceId == sourceIds[i])
            return i + 1;

    return 0;
}

juce::String modSourceIdOf (int sourceIndex)
{
    // For example, 7 gives sourceIds[6], "dcw2Env", while 0 or 8 gives an empty string.
    return sourceIndex >= 1 && sourceIndex <= (int) std::size (sourceIds) ? juce::String (sourceIds[sourceIndex - 1])
                                                                          : juce::String();
}

juce::StringArray modSourceMenuItems()
{
    // These follow the order of sourceIds, so entry source - 1 names source index source.
    return { "Velocity", "Key", "Mod wheel", "Aftertouch", "LFO 1", "DCW env osc 1", "DCW env osc 2" };
}

std::function<void (int)>& globalOpenMatrixCallback()
{
    // A function-local static, so there is one per process; it starts empty, which makes the
    // reveal callback do nothing until it is set.
    static std::function<void (int)> callback;
    return callback;
}

void setChoiceIndex (juce::AudioProcessorValueTreeState& state, const juce::String& id, int index)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (id));
    // With fewer than two items, the divisor at the next step would be zero.
    if (choice == nullptr || choice->choices.size() < 2)
        return;

    choice->beginChangeGesture();
    // Item index over last index: with 8 items, index 3 writes 3/7 ≈ 0.4286, which the choice maps
    // back to item 3. An out-of-range index is clamped to the first or last item.
    choice->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, (float) index / (float) (choice->choices.size() - 1)));
    choice->endChangeGesture();
}

void ensureSlotAmount (juce::AudioProcessorValueTreeState& state, int slot)
{
    auto* amount = state.getParameter (modSlotId (slot, ModSlotPart::amount));
    // Only a magnitude under 0.001 is revived, so a deliberate -0.2 keeps its value and sign.
    if (amount != nullptr && std::abs (realValue (*amount)) < zeroAmountThreshold)
        writeInGesture (*amount, newSlotAmount);
}

bool assignModulation (juce::AudioProcessorValueTreeState& state, int source, int destination)
{
    // Index 0 means off or none, so routing it would unroute instead.
    if (source < 1 || destination < 1)
        return false;

    // The first pass reuses a slot already aimed at the destination, whether or not its source is
    // on, so repeated assignments to one knob replace the source instead of taking more slots.
    for (int slot = 1; slot <= numModSlots; ++slot)
    {
        if (choiceIndex (state, modSlotId (slot, ModSlotPart::destination)) == destination)
        {
            setChoiceIndex (state, modSlotId (slot, ModSlotPart::source), source);
            ensureSlotAmount (state, slot);
            return true;
        }
    }

    // The second pass claims the first slot whose source is off. A slot with a missing source
    // parameter reads -1 and is skipped.
    for (int slot = 1; slot <= numModSlots; ++slot)
    {
        if (choiceIndex (state, modSlotId (slot, ModSlotPart::source)) == 0)
        {
            setChoiceIndex (state, modSlotId (slot, ModSlotPart::source), source);
            setChoiceIndex (state, modSlotId (slot, ModSlotPart::destination), destination);

            // A claimed slot always gets 0.35, whatever amount it held before, unlike a reused
            // slot, which is only revived when near zero.
            if (auto* amount = state.getParameter (modSlotId (slot, ModSlotPart::amount)))
                writeInGesture (*amount, newSlotAmount);

            return true;
        }
    }

    // Reached when every slot has a source on and none is aimed at this destination.
    return false;
}

void clearKnobModulation (VorrelsAudioProcessor& processor, int destination)
{
    auto& state = processor.apvts;

    for (int slot = 1; slot <= numModSlots; ++slot)
    {
        // Every matching slot is cleared, not just the first. Destinations stay set, so the next
        // assignment reuses the same slot through the first pass.
        if (choiceIndex (state, modSlotId (slot, ModSlotPart::destination)) != destination)
            continue;

        setChoiceIndex (state, modSlotId (slot, ModSlotPart::source), 0);

        if (auto* amount = state.getParameter (modSlotId (slot, ModSlotPart::amount)))
            writeInGesture (*amount, 0.0f);
    }
}

juce::String modulationSummary (VorrelsAudioProcessor& processor, int destination)
{
    auto& state = processor.apvts;

    for (int slot = 1; slot <= numModSlots; ++slot)
    {
        if (choiceIndex (state, modSlotId (slot, ModSlotPart::destination)) != destination)
            continue;

        const int source = choiceIndex (state, modSlotId (slot, ModSlotPart::source));
        // Only the first matching slot with a source in range is summarised; others are skipped.
        if (source < 1 || source >= (int) ModSource::count)
            continue;

        const auto* raw = state.getRawParameterValue (modSlotId (slot, ModSlotPart::amount));
        // The raw value is in the parameter's own units, so 0.35 gives 35 and "+35 %", and -0.2
        // gives "-20 %" because the number carries its own sign.
        const int percent = juce::roundToInt ((raw != nullptr ? raw->load() : 0.0f) * 100.0f);

        return juce::String::fromUTF8 ("Modulating: ") + modSourceMenuItems()[source - 1]
               + juce::String::fromUTF8 (" \xc2\xb7 ") + (percent >= 0 ? "+" : "") + juce::String (percent) + " %";
    }

    return {};
}

int activeSlotFor (VorrelsAudioProcessor& processor, int destination)
{
    return activeSlotIn (processor.apvts, destination);
}

int activeSlotIn (juce::AudioProcessorValueTreeState& state, int destination)
{
    // Requires both conditions, so a slot aimed here with its source off does not count.
    for (int slot = 1; slot <= numModSlots; ++slot)
        if (choiceIndex (state, modSlotId (slot, ModSlotPart::destination)) == destination
            && choiceIndex (state, modSlotId (slot, ModSlotPart::source)) > 0)
            return slot;

    return 0;
}

juce::RangedAudioParameter* slotAmountParameter (VorrelsAudioProcessor& processor, int slot)
{
    // Slot 0 is what activeSlotFor returns when nothing is active, so an inactive knob gets no
    // parameter.
    if (slot <= 0)
        return nullptr;

    return processor.apvts.getParameter (modSlotId (slot, ModSlotPart::amount));
}

namespace
{
/**
    Keeps a wired knob's ring and amount arc in step with the slots, whoever changes them. Parameter
    listeners may be called on any thread, so they only post one refresh (coalesced) holding a safe
    pointer to the knob; the refresh reads the slots on the message thread.
*/
class SlotFollower : private juce::AudioProcessorValueTreeState::Listener
{
    // Three parameters per slot are watched; any of them can change which slot is active or what
    // amount it has.
    static constexpr ModSlotPart followedParts[] = { ModSlotPart::source, ModSlotPart::destination,
                                                     ModSlotPart::amount };

public:
    SlotFollower (widgets::KnobWidget& knobToFollow, VorrelsAudioProcessor& p, int destinationIndex)
        : knob (&knobToFollow), processor (p), destination (destinationIndex)
    {
        // Only parameters that exist get a listener.
        for (int slot = 1; slot <= numModSlots; ++slot)
            for (auto part : followedParts)
                if (processor.apvts.getParameter (modSlotId (slot, part)) != nullptr)
                    processor.apvts.addParameterListener (modSlotId (slot, part), this);

        // Seeded with the current amount, so the first refresh repaints only on a real change.
        shared->shownAmount = currentAmount (processor, destination);
    }

    ~SlotFollower() override
    {
        for (int slot = 1; slot <= numModSlots; ++slot)
            for (auto part : followedParts)
                processor.apvts.removeParameterListener (modSlotId (slot, part), this);
    }

    /** The amount of the active slot aimed at destination, 0 when none. */
    static float currentAmount (VorrelsAudioProcessor& processor, int destination)
    {
        auto* amount = slotAmountParameter (processor, activeSlotFor (processor, destination));
        return amount != nullptr ? realValue (*amount) : 0.0f;
    }

private:
    struct Shared
    {
        // Set while a refresh is queued, so a burst of parameter changes posts one message.
        std::atomic<bool> refreshPosted { false };
        float shownAmount = 0.0f; // message thread
    };

    void parameterChanged (const juce::String&, float) override
    {
        // exchange returns the previous flag, so true means a refresh is already pending.
        if (shared->refreshPosted.exchange (true))
            return;

        // The lambda holds its own shared_ptr to Shared, so the flag and shownAmount outlive the
        // follower. It also holds the knob's SafePointer, which becomes null once the knob is
        // deleted.
        juce::MessageManager::callAsync ([safeKnob = knob, state = shared, &processor = processor, destination = destination]
        {
            // Cleared before reading the slots, so a change made during this refresh posts another
            // one.
            state->refreshPosted.store (false);

            if (safeKnob == nullptr)
                return;

            const bool active = activeSlotFor (processor, destination) > 0;
            const float amount = currentAmount (processor, destination);

            // A flip of the active state goes through setModulated. Otherwise an active knob
            // repaints only when its amount moved.
            if (active != safeKnob->isModulated())
                safeKnob->setModulated (active);
            else if (active && amount != state->shownAmount)
                safeKnob->repaint();

            // Recorded every time, including while inactive, so the next comparison starts from
            // what is current.
            state->shownAmount = amount;
        });
    }

    juce::Component::SafePointer<widgets::KnobWidget> knob;
    VorrelsAudioProcessor& processor;
    const int destination;
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    JUCE_DECLARE_NON_COPYABLE (SlotFollower)
};
} // namespace

void wireKnob (widgets::KnobWidget& knob, VorrelsAudioProcessor& processor, const juce::String& paramId,
               int destination)
{
    auto& state = processor.apvts;

    knob.setModDestination();
    // Sets the initial ring state, since the follower reacts only to later parameter changes.
    knob.setModulated (activeSlotFor (processor, destination) > 0);

    knob.setDropCallback ([&state, destination] (int source) { return assignModulation (state, source, destination); });

    // The knob marks itself before calling this; a refused assignment (all slots busy) unmarks it.
    knob.setModulationSources (modSourceMenuItems(), [&knob, &processor, destination] (int source)
    {
        assignModulation (processor.apvts, source, destination);
        // Reads the slots again, so a refused assignment leaves the ring unmarked.
        knob.setModulated (activeSlotFor (processor, destination) > 0);
    });

    knob.setModulationTextCallbacks ([&processor, destination] { return modulationSummary (processor, destination); },
                                     [&processor, destination] { clearKnobModulation (processor, destination); });

    // The gesture stays on the parameter it began on, even if the active slot changes mid-drag.
    auto dragged = std::make_shared<juce::RangedAudioParameter*> (nullptr);
    // Owned only by the getter lambda below; its listeners go when that callback is replaced or
    // destroyed.
    auto follower = std::make_shared<SlotFollower> (knob, processor, destination);

    knob.setModulationAmountCallbacks (
        // The getter also keeps the slot follower alive exactly as long as the knob's callbacks.
        [&processor, destination, follower] { return SlotFollower::currentAmount (processor, destination); },
        [&processor, destination, dragged]
        {
            // A gesture opens only when a slot is active; dragged stays null otherwise.
            if (auto* amount = slotAmountParameter (processor, activeSlotFor (processor, destination)))
            {
                amount->beginChangeGesture();
                *dragged = amount;
            }
        },
        [&processor, destination, dragged] (float newAmount)
        {
            // Without a press gesture it falls back to the slot active now. The amount is clamped
            // to -1..1 before normalising.
            auto* amount = *dragged != nullptr ? *dragged : slotAmountParameter (processor, activeSlotFor (processor, destination));
            if (amount != nullptr)
                amount->setValueNotifyingHost (amount->convertTo0to1 (juce::jlimit (-1.0f, 1.0f, newAmount)));
        },
        [dragged]
        {
            // Ends the gesture only on the parameter it began on, then resets so the next press
            // starts clean.
            if (*dragged != nullptr)
                (*dragged)->endChangeGesture();
            *dragged = nullptr;
        });

    knob.setLearnCallback ([&processor, &knob, paramId]
    {
        if (knob.isLearning())
        {
            // Learn is cancelled only if the processor is still learning this parameter; otherwise
            // only the knob's mark is cleared.
            if (processor.isMidiLearning (paramId))
                processor.cancelMidiLearn();
            knob.setLearning (false);
        }
        else
        {
            processor.beginMidiLearn (paramId);
            knob.setLearning (true);
        }
    });

    knob.setRevealCallback ([destination]
    {
        // With no editor the callback is empty and the request is dropped.
        if (auto& open = globalOpenMatrixCallback())
            open (destination);
    });
}
} // namespace vorrels::ui::matrix
