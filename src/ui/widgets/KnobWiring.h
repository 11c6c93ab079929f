#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class VorrelsAudioProcessor;

namespace vorrels::ui::widgets
{
class KnobWidget;
}

/**
    The modulation slots as the interface edits them, and the wiring that makes a knob a modulation
    destination and a MIDI-learn target.

    Slot i (1 to 4) is the parameters "mod<i>Source" (source index, 0 = off), "mod<i>Dest" (destination
    index, 0 = none) and "mod<i>Amount" (-1 to 1). Every write goes through a change gesture. A missing
    or mistyped slot parameter reads as index -1 (matching nothing) or amount 0 and is never written.

    Message thread only.
*/
namespace vorrels::ui::matrix
{
/** Amount a newly routed or revived slot gets. */
constexpr float newSlotAmount = 0.35f;

/** Magnitude below which a slot's amount counts as zero. */
constexpr float zeroAmountThreshold = 0.001f;

/** Source index (1 to 7) of a source id ("velocity", "key", "modwheel", "aftertouch", "lfo1", "dcw1Env",
    "dcw2Env"); 0 for any other text. Exact, case-sensitive. */
int modSourceIndexOf (const juce::String& sourceId);

/** The source id of a source index (1 to 7), the inverse of modSourceIndexOf; empty for any other index. */
juce::String modSourceIdOf (int sourceIndex);

/** The seven source names of a knob's "Modulate from" menu, source index 1 first. */
juce::StringArray modSourceMenuItems();

/** The eight short source labels, index 0 ("OFF") first. */
extern const juce::StringArray modSourceShortLabels;

/** The process-wide hook through which a knob asks the editor to open the matrix at a destination.
    Empty while no editor exists. */
std::function<void (int destination)>& globalOpenMatrixCallback();

/** Routes source to destination: the first slot already aimed at the destination takes the source
    (its amount revived to 0.35 when near zero), else the first slot whose source is off is set up with
    amount 0.35. False, changing nothing, when source or destination is below 1 or all slots are busy. */
bool assignModulation (juce::AudioProcessorValueTreeState& state, int source, int destination);

/** Sets a choice parameter (of at least two items) to an item index inside a change gesture. */
void setChoiceIndex (juce::AudioProcessorValueTreeState& state, const juce::String& id, int index);

/** Gives slot (1 to 4) the amount 0.35 when its amount is near zero. */
void ensureSlotAmount (juce::AudioProcessorValueTreeState& state, int slot);

/** Turns off every slot aimed at the destination (source off, amount 0); destinations stay. */
void clearKnobModulation (VorrelsAudioProcessor& processor, int destination);

/** "Modulating: <source> · +35 %" for the first slot aimed at the destination with a source on; else empty. */
juce::String modulationSummary (VorrelsAudioProcessor& processor, int destination);

/** The first slot (1 to 4) aimed at the destination with a source on; 0 when none. */
int activeSlotFor (VorrelsAudioProcessor& processor, int destination);
int activeSlotIn (juce::AudioProcessorValueTreeState& state, int destination);

/** The amount parameter of slot (1 to 4); null for any other slot number or a missing id. */
juce::RangedAudioParameter* slotAmountParameter (VorrelsAudioProcessor& processor, int slot);

/**
    Makes the knob a modulation destination and a MIDI-learn target for paramId: drops and the source
    menu route through assignModulation, the ring drags the active slot's amount, "Remove modulation"
    clears the destination, learn arms the processor, reveal calls globalOpenMatrixCallback. The ring
    and amount arc follow slot changes made anywhere (presets, the matrix, learned controllers) within
    one pass of the message loop. The processor must outlive the knob.
*/
void wireKnob (widgets::KnobWidget& knob, VorrelsAudioProcessor& processor, const juce::String& paramId,
               int destination);
} // namespace vorrels::ui::matrix
