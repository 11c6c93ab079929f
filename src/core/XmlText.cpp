#include "core/XmlText.h"

#include "core/Utf8Text.h"

#include <vector>

namespace vorrels::core
{
namespace
{
/** The Char production of XML 1.0. */
bool isXmlCharacter (juce::uint32 c) noexcept
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
           || (c >= 0x10000 && c <= 0x10ffff);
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
    // The raw bytes, whatever they are: juce::String keeps any bytes it was given (a file name on Linux
    // is any bytes), and its own decoding reads broken ones as other characters or as the end.
    auto [p, end] = rawBytesOf (text);

    std::vector<juce::juce_wchar> kept;
    kept.reserve ((size_t) (end - p) + 1);
    bool changed = false;

    while (p < end)
    {
        const auto c = decodeUtf8 (p, end);
        const auto k = c != brokenUtf8 && isXmlCharacter (c) ? keep (c) : 0;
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
    auto [p, end] = rawBytesOf (text);

    while (p < end)
        if (const auto c = decodeUtf8 (p, end); c == brokenUtf8 || ! isXmlCharacter (c))
            return false;

    return true;
}
} // namespace vorrels::core
