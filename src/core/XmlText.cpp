#include "core/XmlText.h"

#include <vector>

namespace vorrels::core
{
namespace
{
constexpr juce::uint32 notACharacter = 0xffffffff;

/** The next character of strict UTF-8 at p, advancing past it; notACharacter for a byte that starts
    none (a stray or cut-off sequence, an overlong form, a surrogate, past U+10FFFF), which is skipped
    alone. juce::String holds whatever bytes it was given (a file name on Linux is any bytes), and its
    own decoding reads such bytes as other characters or as the end of the text. */
juce::uint32 nextCharacter (const unsigned char*& p, const unsigned char* end) noexcept
{
    const juce::uint32 lead = *p++;
    if (lead < 0x80)
        return lead;

    int extra = 0;
    juce::uint32 c = 0, smallest = 0;
    if ((lead & 0xe0) == 0xc0)      { extra = 1; c = lead & 0x1f; smallest = 0x80; }
    else if ((lead & 0xf0) == 0xe0) { extra = 2; c = lead & 0x0f; smallest = 0x800; }
    else if ((lead & 0xf8) == 0xf0) { extra = 3; c = lead & 0x07; smallest = 0x10000; }
    else return notACharacter;

    if (end - p < extra)
        return notACharacter;

    for (int k = 0; k < extra; ++k)
        if ((p[k] & 0xc0) != 0x80)
            return notACharacter;

    for (int k = 0; k < extra; ++k)
        c = (c << 6) | (p[k] & 0x3f);

    if (c < smallest || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
        return notACharacter;

    p += extra;
    return c;
}

bool breaksTheLine (juce::uint32 c) noexcept
{
    return (c >= 0x9 && c <= 0xd) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isControl (juce::uint32 c) noexcept
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

/** text with each character replaced by what keep returns for it (0: dropped). The text itself when
    nothing changes. */
template <typename Keep>
juce::String filtered (const juce::String& text, Keep keep)
{
    const auto* p = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
    const auto* end = p + text.getNumBytesAsUTF8();

    std::vector<juce::juce_wchar> kept;
    kept.reserve ((size_t) (end - p) + 1);
    bool changed = false;

    while (p < end)
    {
        const auto c = nextCharacter (p, end);
        const auto k = c != notACharacter && isXmlCharacter (c) ? keep (c) : 0;
        changed = changed || k != c;
        if (k != 0)
            kept.push_back ((juce::juce_wchar) k);
    }

    if (! changed)
        return text;

    kept.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (kept.data()));
}
} // namespace

bool isXmlCharacter (juce::uint32 c) noexcept
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
           || (c >= 0x10000 && c <= 0x10ffff);
}

juce::String textXmlCanHold (const juce::String& text)
{
    return filtered (text, [] (juce::uint32 c) { return c; });
}

juce::String storableName (const juce::String& name)
{
    return filtered (name, [] (juce::uint32 c) -> juce::uint32
    {
        if (breaksTheLine (c))
            return ' ';
        return isControl (c) ? 0 : c;
    });
}

bool xmlCanHold (const juce::String& text)
{
    const auto* p = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
    const auto* end = p + text.getNumBytesAsUTF8();

    while (p < end)
        if (const auto c = nextCharacter (p, end); c == notACharacter || ! isXmlCharacter (c))
            return false;

    return true;
}
} // namespace vorrels::core
