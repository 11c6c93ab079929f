#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace vorrels::core
{
/**
    Strict UTF-8, read from raw bytes. juce::String keeps whatever bytes it was given (the X clipboard, a
    file name, a stored state), and its own functions trust them: a lead byte whose continuation bytes
    are missing makes substring, length and the text editor's input filter read past the end of the
    text, and building a String from such bytes with CharPointer_UTF8 alone can write past it. Text from
    outside goes through validUtf8 before any of JUCE's text functions see it.
*/

/** What decodeUtf8 returns for bytes that start no character. */
inline constexpr juce::uint32 brokenUtf8 = 0xffffffff;

/** The next character of strict UTF-8 at p (p < end), advancing past it. For bytes that start no
    character (a stray continuation byte, a lead byte cut off or not followed by its continuation bytes,
    an overlong form, a surrogate, anything past U+10FFFF, the bytes C0, C1 and F5 to FF) it returns
    brokenUtf8 and advances past the longest start of a valid sequence there, one byte at least: the
    "maximal subpart" that the Unicode standard replaces with one U+FFFD. Never reads at or past end. */
juce::uint32 decodeUtf8 (const unsigned char*& p, const unsigned char* end) noexcept;

/** The bytes text holds, whatever they are, up to its terminating zero: the String's own buffer, read
    without decoding (getNumBytesAsUTF8 decodes, and stops early on broken bytes). */
struct RawBytes
{
    const unsigned char* begin;
    const unsigned char* end;
};
RawBytes rawBytesOf (const juce::String& text) noexcept;

/** The text of numBytes raw bytes, each broken part replaced by U+FFFD and zero bytes left out (a
    juce::String ends at its first zero). */
juce::String validUtf8 (const char* bytes, size_t numBytes);

/** text decoded from its own raw bytes as above: text itself when it is already strict UTF-8. */
juce::String validUtf8 (const juce::String& text);

/** True when text's raw bytes are strict UTF-8 throughout. */
bool isValidUtf8 (const juce::String& text) noexcept;
} // namespace vorrels::core
