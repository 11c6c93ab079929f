#pragma once

#include <juce_core/juce_core.h>

namespace vorrels
{
// Ids that code outside the layout looks parameters up by. A mistyped id finds nothing and reads as 0
// without a word, so every part that binds ids takes them from a table it also hands out, and one test
// (BoundParameterIds) holds every such table against the layout.

/** One parameter of modulation slot n: "mod<n>Source", "mod<n>Dest", "mod<n>Amount", "matrix<n>Curve". */
enum class ModSlotPart
{
    source,
    destination,
    amount,
    curve
};

/** The id of a part of slot (1 to numModSlots; any other number gives an id the layout does not hold). */
juce::String modSlotId (int slot, ModSlotPart part);

/** Every id modSlotId gives for the slots of the layout. */
juce::StringArray modSlotParameterIds();
} // namespace vorrels
