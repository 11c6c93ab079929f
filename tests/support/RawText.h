#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace vorrels::test
{
/** A juce::String holding exactly these bytes, valid UTF-8 or not, made as JUCE's X clipboard makes
    the pasted text (String::fromUTF8 with a size copies the bytes as they are). */
inline juce::String rawText (const std::string& bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
}

/** Byte strings that are not UTF-8, as a clipboard, a file name or a stored state may hold them, with
    the text each decodes to: every broken part (the longest start of a valid sequence, one byte at
    least) becomes one U+FFFD. */
struct BrokenUtf8
{
    const char* what;
    std::string bytes;
    std::u32string decoded;
};

inline const std::initializer_list<BrokenUtf8>& brokenUtf8Forms()
{
    static const std::initializer_list<BrokenUtf8> forms = {
        // A lead byte at the very end, without all its continuation bytes: what a paste overflowed on.
        { "two-byte lead at the end", "x\xC3", U"x\xfffd" },
        { "C0 at the end", "x\xC0", U"x\xfffd" },
        { "three-byte lead and one continuation at the end", "x\xE2\x82", U"x\xfffd" },
        { "E0 80 at the end (overlong start)", "x\xE0\x80", U"x\xfffd\xfffd" },
        { "four-byte lead and one continuation at the end", "x\xF0\x90", U"x\xfffd" },
        { "four-byte lead and two continuations at the end", "x\xF0\x9F\x8E", U"x\xfffd" },
        { "cut off inside the text", "a\xE2\x82" "b", U"a\xfffd" U"b" },
        { "a lead followed by a lead", "\xC3\xC3\xA9", U"\xfffd\xe9" },
        // Overlong forms.
        { "overlong zero", "a\xC0\x80" "b", U"a\xfffd\xfffd" U"b" },
        { "overlong two-byte", "\xC1\xBF", U"\xfffd\xfffd" },
        { "overlong three-byte", "\xE0\x80\xAF", U"\xfffd\xfffd\xfffd" },
        { "overlong three-byte, largest", "\xE0\x9F\xBF", U"\xfffd\xfffd\xfffd" },
        { "overlong four-byte", "\xF0\x80\x80\xAF", U"\xfffd\xfffd\xfffd\xfffd" },
        { "overlong four-byte, largest", "\xF0\x8F\xBF\xBF", U"\xfffd\xfffd\xfffd\xfffd" },
        // Surrogates, alone and paired as CESU-8 writes them.
        { "high surrogate", "\xED\xA0\x80", U"\xfffd\xfffd\xfffd" },
        { "low surrogate", "z\xED\xBF\xBF", U"z\xfffd\xfffd\xfffd" },
        { "surrogate pair", "\xED\xA0\xBC\xED\xBE\xB8", U"\xfffd\xfffd\xfffd\xfffd\xfffd\xfffd" },
        // Past U+10FFFF and bytes that never start a character.
        { "U+110000", "\xF4\x90\x80\x80", U"\xfffd\xfffd\xfffd\xfffd" },
        { "F5 lead", "\xF5\x80\x80\x80", U"\xfffd\xfffd\xfffd\xfffd" },
        { "five-byte form", "\xF8\x88\x80\x80\x80", U"\xfffd\xfffd\xfffd\xfffd\xfffd" },
        { "FE and FF", "\xFE\xFF" "a", U"\xfffd\xfffd" U"a" },
        // Continuation bytes without a lead.
        { "lone continuation", "a\x80" "b", U"a\xfffd" U"b" },
        { "two lone continuations", "\xBF\xBF", U"\xfffd\xfffd" },
    };
    return forms;
}
} // namespace vorrels::test
