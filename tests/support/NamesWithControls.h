#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace vorrels::test
{
/** A text made of code points, any at all (a lone surrogate too: juce::String holds its UTF-8 form). */
inline juce::String codePoints (const std::u32string& text)
{
    static_assert (sizeof (juce::juce_wchar) == sizeof (char32_t));
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (text.c_str())));
}

struct NameWithControls
{
    const char* what;
    juce::String typed;  // as typed, pasted or found in a file name
    juce::String stored; // the one line that is stored and shown
};

/** Names holding what XML 1.0 cannot hold, or what a one-line name does not hold, and names in other
    scripts that must come through whole. */
inline const std::vector<NameWithControls>& namesWithControls()
{
    static const std::vector<NameWithControls> names {
        { "U+0001", codePoints (U"Big\x01" U"Bass"), "BigBass" },
        { "bell", codePoints (U"\x07" U"Bell"), "Bell" },
        { "tab", codePoints (U"Big\tBass"), "Big Bass" },
        { "newline", codePoints (U"Big\nBass"), "Big Bass" },
        { "DEL", codePoints (U"Del\x7f"), "Del" },
        { "U+0085 next line", codePoints (U"Next\x85" U"Line"), "Next Line" },
        { "U+009B C1 control", codePoints (U"C1\x9b" U"x"), "C1x" },
        { "U+2028 line separator", codePoints (U"Big\x2028" U"Bass"), "Big Bass" },
        { "U+FFFE", codePoints (U"Bass\xfffe"), "Bass" },
        { "U+FFFF", codePoints (U"\xffff" U"Bass"), "Bass" },
        { "lone surrogate", codePoints (U"Ba\xd800" U"ss"), "Bass" },
        { "Japanese with a control inside", codePoints (U"\x4f4e\x97f3\x01\x30d9\x30fc\x30b9"),
          codePoints (U"\x4f4e\x97f3\x30d9\x30fc\x30b9") },
        { "emoji", codePoints (U"Bass \x1f3b8"), codePoints (U"Bass \x1f3b8") },
    };
    return names;
}
} // namespace vorrels::test
