/*
 * Carries file names between their raw kernel bytes and juce::String, and shows them on one line.
 * textOfBytes decodes valid UTF-8 and carries each other byte as a lone surrogate; bytesOfText
 * undoes it, so the two round-trip any byte string without a zero byte. shownName turns carried
 * bytes and invisible characters into \xNN escapes. The user-database helpers read the real user's
 * entry for a home folder and user names.
 */
#include "files/NameBytes.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace vorrels::files
{
namespace
{
// A byte b is carried as 0xdc00 + b; only bytes 0x80 to 0xff are ever carried, so e.g. 0xe9
// becomes U+DCE9.
constexpr juce::juce_wchar carriedByteBase = 0xdc00;

bool isCarriedByte (juce::juce_wchar c) { return c >= carriedByteBase + 0x80 && c <= carriedByteBase + 0xff; }

/** The length of the valid UTF-8 sequence at bytes (at most left long) and its code point, or 0. */
int validSequence (const unsigned char* bytes, size_t left, juce::juce_wchar& codePoint)
{
    const auto lead = bytes[0];
    int length = 0;
    juce::juce_wchar minimum = 0;
    // Lead bytes 0x80 to 0xc1 and 0xf5 to 0xff are never valid leads. For "\xc3\xa9" the lead
    // gives length 2 and 3, then (3 << 6) | 0x29 = 0xe9.
    if (lead >= 0xc2 && lead <= 0xdf)      { length = 2; minimum = 0x80;    codePoint = lead & 0x1f; }
    else if (lead >= 0xe0 && lead <= 0xef) { length = 3; minimum = 0x800;   codePoint = lead & 0x0f; }
    else if (lead >= 0xf0 && lead <= 0xf4) { length = 4; minimum = 0x10000; codePoint = lead & 0x07; }
    else return 0;

    // A sequence cut off by the end of the bytes is refused, so its lead is carried alone and what
    // follows is tried again.
    if ((size_t) length > left)
        return 0;
    for (int i = 1; i < length; ++i)
    {
        if ((bytes[i] & 0xc0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (bytes[i] & 0x3f);
    }
    // Overlong forms, surrogates and code points past Unicode's end are not UTF-8.
    if (codePoint < minimum || (codePoint >= 0xd800 && codePoint <= 0xdfff) || codePoint > 0x10ffff)
        return 0;
    return length;
}

void appendUtf8 (std::string& out, juce::juce_wchar c)
{
    char encoded[4];
    juce::CharPointer_UTF8 writer (encoded);
    writer.write (c);
    out.append (encoded, (size_t) (writer.getAddress() - encoded));
}
} // namespace

juce::String textOfBytes (const char* bytes, size_t numBytes)
{
    std::vector<juce::juce_wchar> codePoints;
    codePoints.reserve (numBytes + 1);
    const auto* at = reinterpret_cast<const unsigned char*> (bytes);
    for (size_t i = 0; i < numBytes;)
    {
        if (at[i] < 0x80)
        {
            codePoints.push_back (at[i++]);
            continue;
        }
        juce::juce_wchar c = 0;
        if (const auto length = validSequence (at + i, numBytes - i, c); length > 0)
        {
            codePoints.push_back (c);
            i += (size_t) length;
        }
        else
        {
            // Only the failing lead is consumed; its continuation bytes are tried as leads in turn
            // and so are carried one by one too.
            codePoints.push_back (carriedByteBase + at[i++]);
        }
    }
    // The terminator for CharPointer_UTF32; a zero byte in the input would end the text there as
    // well.
    codePoints.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (codePoints.data()));
}

juce::String textOfBytes (const std::string& bytes) { return textOfBytes (bytes.data(), bytes.size()); }

std::string bytesOfText (const juce::String& text)
{
    std::string bytes;
    bytes.reserve ((size_t) text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // A carried code point goes back to its one byte, and any other is re-encoded as UTF-8,
        // giving back the bytes textOfBytes was given.
        if (isCarriedByte (c))
            bytes += (char) (c - carriedByteBase);
        else
            appendUtf8 (bytes, c);
    }
    return bytes;
}

juce::File fileOfBytes (const std::string& path) { return juce::File (textOfBytes (path)); }

std::string bytesOf (const juce::File& file) { return bytesOfText (file.getFullPathName()); }

bool carriesForeignBytes (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (isCarriedByte (p.getAndAdvance()))
            return true;
    return false;
}

juce::String shownName (const juce::String& name)
{
    juce::String shown;
    shown.preallocateBytes ((size_t) name.getNumBytesAsUTF8());
    const auto escaped = [&shown] (unsigned char byte)
    {
        static constexpr char digits[] = "0123456789abcdef";
        shown << "\\x" << digits[byte >> 4] << digits[byte & 15];
    };

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (isCarriedByte (c))
            escaped ((unsigned char) (c - carriedByteBase));
        else if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029 || c == 0xfffe || c == 0xffff)
        {
            // Each such character is escaped byte by byte in its UTF-8 form: a tab becomes "\x09",
            // U+0085 becomes "\xc2\x85".
            std::string bytes;
            appendUtf8 (bytes, c);
            for (const auto byte : bytes)
                escaped ((unsigned char) byte);
        }
        else if (c == '\\')
            shown << "\\\\";
        else
            shown << juce::String::charToString (c);
    }
    return shown;
}

juce::String shownPath (const juce::File& file) { return shownName (file.getFullPathName()); }

namespace
{
/** The user database's entry for user, or nullptr; its texts live in buffer. */
const struct passwd* entryOf (uid_t user, struct passwd& entry, std::vector<char>& buffer)
{
    // A fixed buffer for the entry's texts; when getpwuid_r fails or finds no entry, the result is
    // nullptr.
    buffer.resize (16384);
    struct passwd* found = nullptr;
    return ::getpwuid_r (user, &entry, buffer.data(), buffer.size(), &found) == 0 ? found : nullptr;
}
} // namespace

std::string homeOfRealUser()
{
    struct passwd entry {};
    std::vector<char> buffer;
    const auto* found = entryOf (::getuid(), entry, buffer);
    return found != nullptr && found->pw_dir != nullptr ? std::string (found->pw_dir) : std::string();
}

juce::String shownUserName (uid_t user)
{
    struct passwd entry {};
    std::vector<char> buffer;
    const auto* found = entryOf (user, entry, buffer);
    return found != nullptr && found->pw_name != nullptr ? shownName (textOfBytes (found->pw_name)) : juce::String();
}

juce::File homeFolder()
{
    // An empty HOME counts as unset here and falls through to the user database.
    if (const char* home = std::getenv ("HOME"); home != nullptr && *home != 0)
        return fileOfBytes (home);
    const auto home = homeOfRealUser();
    // With no entry, the result is an empty juce::File.
    return home.empty() ? juce::File() : fileOfBytes (home);
}
} // namespace vorrels::files
