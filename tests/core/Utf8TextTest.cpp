// Text from outside read from its raw bytes: whatever bytes a juce::String holds, what comes out is
// strict UTF-8 that JUCE's text functions can walk.
#include "core/Utf8Text.h"
#include "core/XmlText.h"

#include "support/NamesWithControls.h"
#include "support/RawText.h"

#include <gtest/gtest.h>

using vorrels::test::codePoints;
using vorrels::test::rawText;

TEST (Utf8Text, BrokenSequencesBecomeOneReplacementEach)
{
    for (const auto& form : vorrels::test::brokenUtf8Forms())
    {
        SCOPED_TRACE (form.what);
        const auto raw = rawText (form.bytes);
        ASSERT_EQ (std::string (raw.toRawUTF8()), form.bytes); // the String holds the bytes as they are
        EXPECT_FALSE (vorrels::core::isValidUtf8 (raw));

        const auto decoded = vorrels::core::validUtf8 (raw);
        EXPECT_EQ (decoded, codePoints (form.decoded));
        EXPECT_EQ (vorrels::core::validUtf8 (form.bytes.data(), form.bytes.size()), codePoints (form.decoded));
        EXPECT_TRUE (vorrels::core::isValidUtf8 (decoded));

        // JUCE's own walk agrees with ours on the result: as many characters, the same bytes back.
        EXPECT_EQ (decoded.length(), (int) form.decoded.size());
        EXPECT_EQ (decoded.substring (0, decoded.length()), decoded);
        EXPECT_EQ (juce::String::fromUTF8 (decoded.toRawUTF8(), (int) decoded.getNumBytesAsUTF8()), decoded);
    }
}

TEST (Utf8Text, ValidTextIsKeptAsItIs)
{
    const struct
    {
        const char* what;
        std::string bytes;
        int characters;
    } cases[] = {
        { "ASCII", "Big Bass", 8 },
        { "two bytes", "caf\xC3\xA9", 4 },
        { "three bytes", "\xE2\x82\xAC" "5", 2 },
        { "the largest before the surrogates and the first after", "\xED\x9F\xBF\xEE\x80\x80", 2 },
        { "four bytes", "\xF0\x9F\x8E\xB8", 1 },
        { "U+10FFFF", "\xF4\x8F\xBF\xBF", 1 },
        { "U+FFFD itself", "\xEF\xBF\xBD", 1 },
        { "the smallest of each length", "\x01\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto raw = rawText (c.bytes);
        EXPECT_TRUE (vorrels::core::isValidUtf8 (raw));

        const auto decoded = vorrels::core::validUtf8 (raw);
        EXPECT_EQ (std::string (decoded.toRawUTF8()), c.bytes);
        EXPECT_EQ (decoded.getCharPointer().getAddress(), raw.getCharPointer().getAddress()); // the same String, not a copy
        EXPECT_EQ (decoded.length(), c.characters);
        EXPECT_EQ (vorrels::core::validUtf8 (c.bytes.data(), c.bytes.size()), decoded);
    }
}

TEST (Utf8Text, ZeroBytesAreLeftOut)
{
    const std::string bytes ("a\0b\xC3\0", 5);
    EXPECT_EQ (vorrels::core::validUtf8 (bytes.data(), bytes.size()), codePoints (U"ab\xfffd"));
    EXPECT_EQ (vorrels::core::validUtf8 (nullptr, 3), juce::String());
}

// The name rules read the raw bytes too: what follows a broken sequence is kept, the sequence dropped.
TEST (Utf8Text, NameRulesKeepWhatFollowsABrokenSequence)
{
    for (const auto& form : vorrels::test::brokenUtf8Forms())
    {
        SCOPED_TRACE (form.what);
        const auto raw = rawText (form.bytes + "Bass");
        std::u32string kept;
        for (auto c : form.decoded)
            if (c != U'\xfffd')
                kept += c;

        EXPECT_EQ (vorrels::core::storableName (raw), codePoints (kept + U"Bass"));
        EXPECT_EQ (vorrels::core::textXmlCanHold (raw), codePoints (kept + U"Bass"));
        EXPECT_FALSE (vorrels::core::xmlCanHold (raw));
    }
}
