/*
 * Builds the ids of the modulation-slot parameters, the same strings createParameterLayout spells
 * out for its slots.
 */
#include "core/ParameterIds.h"

#include "core/Parameters.h"

namespace vorrels
{
juce::String modSlotId (int slot, ModSlotPart part)
{
    const auto n = juce::String (slot);

    switch (part)
    {
        case ModSlotPart::source: return "mod" + n + "Source";
        case ModSlotPart::destination: return "mod" + n + "Dest";
        case ModSlotPart::amount: return "mod" + n + "Amount";
        case ModSlotPart::curve: return "matrix" + n + "Curve";
    }

    return {};
}

juce::StringArray modSlotParameterIds()
{
    juce::StringArray ids;
    // Slot-major order: mod1Source, mod1Dest, mod1Amount, matrix1Curve, then slot 2, giving 16 ids
    // for four slots.
    for (int slot = 1; slot <= numModSlots; ++slot)
        for (auto part : { ModSlotPart::source, ModSlotPart::destination, ModSlotPart::amount, ModSlotPart::curve })
            ids.add (modSlotId (slot, part));
    return ids;
}
} // namespace vorrels
