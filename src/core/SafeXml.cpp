#include "core/SafeXml.h"

#include "core/BoundedFileRead.h"

#include <cstring>

namespace vorrels::core
{
namespace
{
constexpr size_t oneMiB = 1024 * 1024;

bool startsWith (const char* p, const char* end, const char* literal) noexcept
{
    const auto length = std::strlen (literal);
    return (size_t) (end - p) >= length && std::memcmp (p, literal, length) == 0;
}

/** The first occurrence of literal in [p, end), or null. */
const char* find (const char* p, const char* end, const char* literal) noexcept
{
    const auto length = std::strlen (literal);
    for (; (size_t) (end - p) >= length; ++p)
        if (*p == literal[0] && std::memcmp (p, literal, length) == 0)
            return p;

    return nullptr;
}

bool isAllowedCodePoint (juce::uint32 c) noexcept
{
    return c != 0 && c <= 0x10ffff && (c < 0xd800 || c > 0xdfff);
}

/** JUCE's parser copies an attribute's whole text again for each entity or character reference in it,
    so its time grows with the references times the text's length: a megabyte of "&lt;a&gt;" freezes
    it for seconds (tens of seconds in the application). Our files hold a handful of references. */
bool parsesInLittleTime (const char* data, size_t numBytes) noexcept
{
    constexpr size_t maxCopiedBytes = 64 * oneMiB; // tens of milliseconds of copying at worst
    size_t references = 0;
    for (size_t i = 0; i < numBytes; ++i)
        if (data[i] == '&')
            ++references;
    return references <= maxCopiedBytes / numBytes;
}

/** Strict UTF-8: no overlong forms, surrogates, values past U+10FFFF or zero bytes, and no sequence
    cut off by the end of the text. */
XmlRefusal checkEncoding (const unsigned char* p, size_t numBytes) noexcept
{
    for (size_t i = 0; i < numBytes;)
    {
        const juce::uint32 lead = p[i];
        if (lead == 0)
            return XmlRefusal::badEncoding;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        juce::uint32 c = 0, smallest = 0;
        if ((lead & 0xe0) == 0xc0)      { extra = 1; c = lead & 0x1f; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { extra = 2; c = lead & 0x0f; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { extra = 3; c = lead & 0x07; smallest = 0x10000; }
        else return XmlRefusal::badEncoding;

        if (numBytes - i - 1 < extra)
            return XmlRefusal::badEncoding;

        for (size_t k = 1; k <= extra; ++k)
        {
            const juce::uint32 next = p[i + k];
            if ((next & 0xc0) != 0x80)
                return XmlRefusal::badEncoding;
            c = (c << 6) | (next & 0x3f);
        }

        if (c < smallest || ! isAllowedCodePoint (c))
            return XmlRefusal::badEncoding;

        i += 1 + extra;
    }

    return XmlRefusal::none;
}

/** Checks the reference starting at the '&' at p and moves p past its ';'. Only the five predefined
    entities and numeric character references are allowed: anything else would need a declaration. */
XmlRefusal checkReference (const char*& p, const char* end) noexcept
{
    constexpr size_t longestReference = 12; // "&#x10FFFF;" and room for leading zeros
    const auto* name = p + 1;
    const auto* semicolon = static_cast<const char*> (
        std::memchr (name, ';', juce::jmin ((size_t) (end - name), longestReference)));

    if (semicolon == nullptr)
        return XmlRefusal::malformed;

    const juce::String text (name, (size_t) (semicolon - name));
    p = semicolon + 1;

    if (text == "lt" || text == "gt" || text == "amp" || text == "quot" || text == "apos")
        return XmlRefusal::none;

    if (! text.startsWithChar ('#'))
        return text.isEmpty() ? XmlRefusal::malformed : XmlRefusal::declaration;

    const bool hex = text[1] == 'x' || text[1] == 'X';
    const auto digits = text.substring (hex ? 2 : 1);
    if (digits.isEmpty() || ! digits.containsOnly (hex ? "0123456789abcdefABCDEF" : "0123456789"))
        return XmlRefusal::malformed;

    const auto value = hex ? digits.getHexValue64() : digits.getLargeIntValue();
    return isAllowedCodePoint ((juce::uint32) juce::jmin ((juce::int64) 0x7fffffff, value))
               ? XmlRefusal::none
               : XmlRefusal::malformed;
}

/** Walks the markup the way JUCE's parser does, counting element depth. Every construct that parser
    would recurse into is counted here; nothing it would parse is skipped. */
XmlRefusal checkMarkup (const char* p, const char* end, int maxDepth) noexcept
{
    int depth = 0;
    bool sawElement = false;

    while (p < end)
    {
        if (*p == '&')
        {
            if (const auto refusal = checkReference (p, end); refusal != XmlRefusal::none)
                return refusal;
            continue;
        }

        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, end, "<!--"))
        {
            const auto* close = find (p + 4, end, "-->");
            if (close == nullptr)
                return XmlRefusal::malformed;
            p = close + 3;
            continue;
        }

        if (startsWith (p, end, "<![CDATA["))
        {
            const auto* close = find (p + 9, end, "]]>");
            if (close == nullptr)
                return XmlRefusal::malformed;
            p = close + 3;
            continue;
        }

        if (startsWith (p, end, "<!"))
            return XmlRefusal::declaration;

        if (startsWith (p, end, "<?"))
        {
            const auto* close = find (p + 2, end, "?>");
            if (close == nullptr)
                return XmlRefusal::malformed;
            p = close + 2;
            continue;
        }

        if (startsWith (p, end, "</"))
        {
            const auto* close = static_cast<const char*> (std::memchr (p + 2, '>', (size_t) (end - p - 2)));
            if (close == nullptr || --depth < 0)
                return XmlRefusal::malformed;
            p = close + 1;
            continue;
        }

        // A start tag: up to its '>', skipping quoted attribute values.
        ++p;
        char quote = 0;
        while (p < end)
        {
            const char c = *p;
            if (quote != 0)
            {
                if (c == '&')
                {
                    if (const auto refusal = checkReference (p, end); refusal != XmlRefusal::none)
                        return refusal;
                    continue;
                }
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                break;
            }
            else if (c == '<')
            {
                return XmlRefusal::malformed;
            }
            ++p;
        }

        if (p >= end)
            return XmlRefusal::malformed;

        if (p[-1] != '/' && ++depth > maxDepth)
            return XmlRefusal::tooDeep;

        sawElement = true;
        ++p;
    }

    // No element at all, or one left open: not a whole document.
    return sawElement && depth == 0 ? XmlRefusal::none : XmlRefusal::malformed;
}

bool hasByteOrderMark (const char* data, size_t numBytes) noexcept
{
    return numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data);
}
} // namespace

XmlLimits presetFileLimits()
{
    return { oneMiB, 8 };
}

XmlLimits settingsFileLimits()
{
    return { 4 * oneMiB, 16 };
}

XmlRefusal checkXmlText (const char* data, size_t numBytes, const XmlLimits& limits)
{
    if (numBytes > limits.maxBytes)
        return XmlRefusal::tooLarge;

    if (data == nullptr || numBytes == 0)
        return XmlRefusal::malformed;

    if (hasByteOrderMark (data, numBytes))
    {
        data += 3;
        numBytes -= 3;
    }

    if (const auto refusal = checkEncoding (reinterpret_cast<const unsigned char*> (data), numBytes);
        refusal != XmlRefusal::none)
        return refusal;

    if (! parsesInLittleTime (data, numBytes))
        return XmlRefusal::tooLarge;

    return checkMarkup (data, data + numBytes, limits.maxDepth);
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const char* data, size_t numBytes, const XmlLimits& limits,
                                                  XmlRefusal* reason)
{
    auto refusal = checkXmlText (data, numBytes, limits);
    std::unique_ptr<juce::XmlElement> xml;

    if (refusal == XmlRefusal::none)
    {
        if (hasByteOrderMark (data, numBytes))
        {
            data += 3;
            numBytes -= 3;
        }

        xml = juce::parseXML (juce::String::fromUTF8 (data, (int) numBytes));
        if (xml == nullptr)
            refusal = XmlRefusal::malformed;
    }

    if (reason != nullptr)
        *reason = refusal;

    return xml;
}

std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file, const XmlLimits& limits,
                                                      XmlRefusal* reason)
{
    auto refuse = [reason] (XmlRefusal why) -> std::unique_ptr<juce::XmlElement>
    {
        if (reason != nullptr)
            *reason = why;
        return {};
    };

    // Only a regular file (opening a pipe would wait for a writer), and a huge one is not read.
    juce::MemoryBlock bytes;
    switch (readRegularFile (file, limits.maxBytes, bytes))
    {
        case FileReadOutcome::read:       break;
        case FileReadOutcome::tooLarge:   return refuse (XmlRefusal::tooLarge);
        case FileReadOutcome::notAFile:
        case FileReadOutcome::unreadable: return refuse (XmlRefusal::unreadable);
    }

    return parseXmlSafely (static_cast<const char*> (bytes.getData()), bytes.getSize(), limits, reason);
}
} // namespace vorrels::core
