#include "files/StateBlock.h"

#include "files/SafeXml.h"

namespace vorrels::files
{
namespace
{
constexpr juce::uint32 stateBlockMarker = 0x21324356; // "VC2!" little-endian
constexpr size_t headerBytes = 8;                     // marker and length word

/** Number of characters MemoryBlock::fromBase64Encoding takes as six bits each: those from '+' to 'z'
    (it skips any other). */
size_t countBase64Digits (juce::String::CharPointerType text)
{
    size_t count = 0;
    for (auto c = text.getAndAdvance(); c != 0; c = text.getAndAdvance())
        if (c >= '+' && c <= 'z')
            ++count;
    return count;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, size_t numBytes, StateBlockRefusal& reason)
{
    reason = StateBlockRefusal::notAState;
    if (data == nullptr || numBytes <= headerBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateBlockMarker)
        return {};

    reason = StateBlockRefusal::damaged;
    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return {};

    // Never more than the block holds, whatever its length word says; the writer's closing zero byte
    // may or may not be counted.
    auto textBytes = juce::jmin ((size_t) length, numBytes - headerBytes);
    const auto* text = bytes + headerBytes;
    while (textBytes > 0 && text[textBytes - 1] == 0)
        --textBytes;

    // JUCE's own reading would stop at a zero inside the text and take what comes before it as the
    // whole state: such a block is damaged, whoever reads it.
    if (std::memchr (text, 0, textBytes) != nullptr)
        return {};

    auto refusal = XmlRefusal::none;
    auto xml = parseXmlSafely (text, textBytes, presetFileLimits(), &refusal);
    if (xml == nullptr && refusal == XmlRefusal::tooLarge)
        reason = StateBlockRefusal::tooLarge;
    if (xml != nullptr)
        reason = StateBlockRefusal::none;
    return xml;
}

bool decodeStoredStateBlock (const juce::String& encoded, juce::MemoryBlock& block)
{
    block.reset();
    const auto dot = encoded.indexOfChar ('.');
    const auto prefix = encoded.substring (0, juce::jmax (0, dot));

    if (dot <= 0 || dot > 10 || ! prefix.containsOnly ("0123456789"))
        return false;

    const auto size = (juce::uint64) prefix.getLargeIntValue();
    const auto digits = (juce::uint64) countBase64Digits (encoded.getCharPointer() + dot + 1);
    if (size > digits * 6 / 8 || size > (juce::uint64) presetFileLimits().maxBytes + headerBytes + 1)
        return false;

    if (! block.fromBase64Encoding (encoded))
    {
        block.reset();
        return false;
    }
    return true;
}
} // namespace vorrels::files
