#pragma once

#include <juce_core/juce_core.h>

namespace vorrels::files
{
/**
    Text the application writes into XML (names and paths in the saved state, preset files and the
    settings file) must read back through parseXmlSafely. JUCE's writer escapes any character as a
    numeric reference, also one XML 1.0 has no place for ("&#1;", "&#65534;"), and such a file is then
    refused as damaged: these functions keep such characters out before anything is stored.
*/

/** True for a character XML 1.0 can hold (its Char production): tab, line feed, carriage return and
    U+0020 up to U+10FFFF, except the surrogates, U+FFFE and U+FFFF. */
bool isXmlCharacter (juce::uint32 c) noexcept;

/** text without the characters XML 1.0 cannot hold: controls below U+0020 other than tab, line feed
    and carriage return, U+FFFE, U+FFFF, surrogates, and bytes that are not strict UTF-8. */
juce::String textXmlCanHold (const juce::String& text);

/** A name as it is stored and shown: one line with no control characters. Tabs and line breaks
    (U+0009 to U+000D, U+0085, U+2028, U+2029) become a space; every other control (C0, DEL, C1) and
    whatever XML cannot hold is removed. Not trimmed. */
juce::String storableName (const juce::String& name);

/** True when every character of text (a path) reads back from XML exactly as it is. A path for which
    this is false is not stored at all: a mangled path would name another file. */
bool xmlCanHold (const juce::String& text);
} // namespace vorrels::files
