// What may go into XML the application writes: every text reads back through our reader.
#include "files/SafeXml.h"
#include "files/XmlText.h"

#include "support/NamesWithControls.h"

#include <gtest/gtest.h>

using vorrels::test::codePoints;

namespace
{
/** Whether text, written by JUCE into an attribute, reads back through our reader as exactly text. */
bool readsBack (const juce::String& text)
{
    juce::XmlElement element ("E");
    element.setAttribute ("v", text);
    const auto written = element.toString();
    const auto read = vorrels::files::parseXmlSafely (written.toRawUTF8(), written.getNumBytesAsUTF8(),
                                                     vorrels::files::presetFileLimits());
    return read != nullptr && read->getStringAttribute ("v") == text;
}
} // namespace

TEST (XmlText, NamesAreOneLineThatReadsBack)
{
    for (const auto& name : vorrels::test::namesWithControls())
    {
        SCOPED_TRACE (name.what);
        const auto stored = vorrels::files::storableName (name.typed);
        EXPECT_EQ (stored, name.stored);
        EXPECT_TRUE (readsBack (stored));
        EXPECT_EQ (vorrels::files::storableName (stored), stored);
        EXPECT_TRUE (vorrels::files::xmlCanHold (stored));
    }
}

TEST (XmlText, TextKeepsWhatXmlCanHold)
{
    const struct
    {
        const char* what;
        juce::String text, held;
    } cases[] = {
        { "tab, line feed, carriage return", codePoints (U"a\tb\nc\rd"), codePoints (U"a\tb\nc\rd") },
        { "DEL and C1", codePoints (U"a\x7f\x85\x9f"), codePoints (U"a\x7f\x85\x9f") },
        { "C0 controls", codePoints (U"\x01" U"a\x08\x0b\x0c\x1f"), "a" },
        { "non-characters", codePoints (U"a\xfffe\xffff" U"b"), "ab" },
        { "lone surrogates", codePoints (U"\xdfff" U"a\xd800"), "a" },
        { "other planes", codePoints (U"\x1f3b8\x10fffd"), codePoints (U"\x1f3b8\x10fffd") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (vorrels::files::textXmlCanHold (c.text), c.held);
        EXPECT_EQ (vorrels::files::xmlCanHold (c.text), c.text == c.held);
        EXPECT_EQ (readsBack (c.text), c.text == c.held);
        EXPECT_TRUE (readsBack (c.held));
    }
}

// A path is any bytes but "/" and zero on Linux; one that XML cannot hold as it is must not be stored.
TEST (XmlText, APathIsStorableOnlyWhenItReadsBackAsItIs)
{
    // Bytes that are not UTF-8, as a file name may hold them: juce::String keeps them as they are.
    const juce::String notUtf8 (juce::CharPointer_UTF8 ("/home/u/\xff\xfe.state"));
    ASSERT_EQ (std::string (notUtf8.toRawUTF8()), "/home/u/\xff\xfe.state");

    const struct
    {
        juce::String path;
        bool storable;
    } cases[] = {
        { "/home/u/state", true },
        { codePoints (U"/home/\xe9t\xe9/\x1f3b8 <a> & \"b\"\t'c'.state"), true },
        { codePoints (U"/home/u/Big\x01" U"Bass.state"), false },
        { codePoints (U"/home/u/\xfffe.state"), false },
        { codePoints (U"/home/u/\xd800.state"), false },
        { notUtf8, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        EXPECT_EQ (vorrels::files::xmlCanHold (c.path), c.storable);
        EXPECT_EQ (readsBack (c.path), c.storable);
    }
}
