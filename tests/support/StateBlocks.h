#pragma once

#include "core/PluginProcessor.h"

#include <string>

namespace vorrels::test
{
/** A saved-state block around the given XML text, as the processor writes one: "VC2!", the text's
    length, the text and a zero byte. */
inline juce::MemoryBlock stateBlock (const std::string& text)
{
    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    block.append (&length, 4);
    block.append (text.data(), text.size());
    block.append ("", 1);
    return block;
}

/** That block as the settings file stores it (JUCE's base64). */
inline std::string storedStateBlock (const std::string& text)
{
    return stateBlock (text).toBase64Encoding().toStdString();
}

/** The processor's saved state. */
inline juce::MemoryBlock save (VorrelsAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}
} // namespace vorrels::test
