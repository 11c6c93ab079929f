#include "core/Utf8Text.h"

#include <cstring>
#include <vector>

namespace vorrels::core
{
namespace
{
constexpr juce::uint32 replacementCharacter = 0xfffd;
} // namespace

juce::uint32 decodeUtf8 (const unsigned char*& p, const unsigned char* end) noexcept
{
    const juce::uint32 lead = *p++;
    if (lead < 0x80)
        return lead;

    // The range of the first continuation byte is narrowed where the lead alone would allow an
    // overlong form (E0, F0), a surrogate (ED) or more than U+10FFFF (F4).
    int extra = 0;
    juce::uint32 c = 0;
    unsigned char low = 0x80, high = 0xbf;

    if (lead >= 0xc2 && lead <= 0xdf)
    {
        extra = 1;
        c = lead & 0x1f;
    }
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        extra = 2;
        c = lead & 0x0f;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        extra = 3;
        c = lead & 0x07;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    }
    else
    {
        return brokenUtf8; // a continuation byte, C0, C1, F5 to FF
    }

    for (int k = 0; k < extra; ++k)
    {
        if (p == end || *p < low || *p > high)
            return brokenUtf8; // what was read so far is the broken part

        c = (c << 6) | (*p++ & 0x3f);
        low = 0x80;
        high = 0xbf;
    }

    return c;
}

RawBytes rawBytesOf (const juce::String& text) noexcept
{
    // A UTF-8 String's raw pointer is its own buffer, always ended by a zero byte.
    const auto* begin = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
    return { begin, begin + std::strlen (reinterpret_cast<const char*> (begin)) };
}

juce::String validUtf8 (const char* bytes, size_t numBytes)
{
    if (bytes == nullptr || numBytes == 0)
        return {};

    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    const auto* end = p + numBytes;

    std::vector<juce::juce_wchar> characters;
    characters.reserve (numBytes + 1);

    while (p < end)
    {
        const auto c = decodeUtf8 (p, end);
        if (c != 0)
            characters.push_back ((juce::juce_wchar) (c == brokenUtf8 ? replacementCharacter : c));
    }

    // Built from code points, never from the bytes: JUCE's UTF-8 constructors trust what they read.
    characters.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (characters.data()));
}

juce::String validUtf8 (const juce::String& text)
{
    if (isValidUtf8 (text))
        return text;

    const auto raw = rawBytesOf (text);
    return validUtf8 (reinterpret_cast<const char*> (raw.begin), (size_t) (raw.end - raw.begin));
}

bool isValidUtf8 (const juce::String& text) noexcept
{
    auto [p, end] = rawBytesOf (text);

    while (p < end)
        if (decodeUtf8 (p, end) == brokenUtf8)
            return false;

    return true;
}
} // namespace vorrels::core
