// libFuzzer target for the strict UTF-8 decoder (core/Utf8Text), held against glibc's iconv.
//
// The input is the bytes a juce::String holds, made as JUCE's X clipboard makes the pasted text (the
// bytes copied as they are). Besides "no crash" under AddressSanitizer and UndefinedBehaviorSanitizer
// (the decoder never reads past the bytes it is given, nor past the String's end):
// - the text is called valid exactly when iconv converts its bytes (up to the first zero byte, where a
//   String ends) to UTF-32 without an error, and then validUtf8 gives the same characters;
// - validUtf8 gives strict UTF-8 (to iconv too), as many characters as JUCE's own walk counts, and
//   decoding it again changes nothing;
// - JUCE's own text functions walk the result to its end and no further (substring at every length).

#include "core/Utf8Text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace
{
/** The code points iconv reads from bytes as UTF-8; nothing when it finds them not UTF-8. */
std::optional<std::vector<char32_t>> referenceDecode (const std::vector<char>& bytes)
{
    static const iconv_t converter = iconv_open ("UTF-32LE", "UTF-8");
    if (converter == (iconv_t) -1)
        std::abort();

    iconv (converter, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> in (bytes), out (4 * bytes.size() + 4);
    char* inPointer = in.data();
    char* outPointer = out.data();
    size_t inLeft = in.size(), outLeft = out.size();

    if (iconv (converter, &inPointer, &inLeft, &outPointer, &outLeft) == (size_t) -1 || inLeft != 0)
        return std::nullopt;

    std::vector<char32_t> characters ((size_t) (outPointer - out.data()) / 4);
    if (! characters.empty())
        std::memcpy (characters.data(), out.data(), characters.size() * 4);
    return characters;
}

std::vector<char32_t> codePointsOf (const juce::String& text)
{
    std::vector<char32_t> characters;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        characters.push_back ((char32_t) p.getAndAdvance());
    return characters;
}

void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "property broken: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*> (data);
    const juce::String raw (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + size));

    // The String ends at the first zero byte.
    const auto* zero = size > 0 ? static_cast<const char*> (std::memchr (bytes, 0, size)) : nullptr;
    const std::vector<char> held (bytes, zero != nullptr ? zero : bytes + size);

    const auto decoded = vorrels::core::validUtf8 (raw);
    const auto reference = referenceDecode (held);

    check (vorrels::core::isValidUtf8 (raw) == reference.has_value(), "valid exactly when iconv reads it");
    if (reference)
        check (codePointsOf (decoded) == *reference, "a valid text decodes to iconv's characters");

    // The result: strict UTF-8, stable, and walked by JUCE exactly to its end.
    const auto* resultBytes = decoded.toRawUTF8();
    const std::vector<char> result (resultBytes, resultBytes + std::strlen (resultBytes));
    const auto resultCharacters = referenceDecode (result);
    check (resultCharacters.has_value(), "the result is UTF-8 to iconv");
    check (vorrels::core::isValidUtf8 (decoded), "the result is valid to us");
    check (vorrels::core::validUtf8 (decoded) == decoded, "decoding again changes nothing");
    check (decoded.length() == (int) resultCharacters->size(), "JUCE counts the result's characters");
    check (decoded.getNumBytesAsUTF8() == result.size(), "JUCE counts the result's bytes");
    for (int k = 0; k <= decoded.length(); ++k)
        check (decoded.substring (0, k).length() == k, "substring walks the result");

    // The bytes given with a size, not ended by a zero: the same text as the String's, zero bytes left out.
    check (vorrels::core::validUtf8 (bytes, size).startsWith (decoded), "the sized decoder agrees up to a zero byte");
    return 0;
}
