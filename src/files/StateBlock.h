#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace vorrels::files
{
/** Why a saved-state block is refused. */
enum class StateBlockRefusal
{
    none,
    notAState, ///< not our block: shorter than its header, or another marker
    damaged,   ///< a bad length word, a zero byte inside the text, text our XML reader refuses
    tooLarge   ///< more text than a saved state ever holds
};

/** The XML of a saved-state block as the processor writes it (the marker "VC2!", the text's length as a
    32-bit word, the text, a zero byte), read by the XML reader with the preset limits. The one reader of
    such blocks: the processor and the settings file's start-up check both use it, so they cannot
    disagree. The text is the length word's bytes (never more than the block holds) without trailing zero
    bytes; a zero byte inside it is damage. Null with the reason when the block is refused. */
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, size_t numBytes, StateBlockRefusal& reason);

/** The block the standalone wrapper keeps in its settings ("filterState"), decoded as the wrapper decodes
    it (juce::MemoryBlock::fromBase64Encoding). False, with nothing decoded, unless the text is our
    writer's form "<size>.<digits>" with a size its digits can fill and a block no larger than a state:
    JUCE's decoder allocates whatever size precedes the dot. */
bool decodeStoredStateBlock (const juce::String& encoded, juce::MemoryBlock& block);
} // namespace vorrels::files
