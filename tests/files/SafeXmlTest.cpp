/*
 * Runs each text of a table through checkXmlText and parseXmlSafely, and requires both to report
 * the row's expected refusal and the parser to return a tree only when nothing was refused. The
 * table is rebuilt on each call to cases(). It mixes texts built here at each limit and one step
 * past it with the shared hostile texts from the support headers. Further tests check that
 * accepted trees survive JUCE's writer and parser, that text, line breaks and attributes come out
 * as JUCE reads them, and that file reading honours the size limit and refuses missing files,
 * folders, devices and pipes. All use presetFileLimits except the properties-file test, which uses
 * settingsFileLimits.
 */
#include "files/SafeXml.h"
#include "support/HostileXml.h"
#include "support/XmlTexts.h"
#include "support/XmlTrees.h"

#include <BinaryData.h>
#include <juce_data_structures/juce_data_structures.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using vorrels::files::XmlRefusal;
using vorrels::test::nested;
using vorrels::test::repeated;

namespace
{
// Builds a self-closing PARAMS element with count attributes named a0 upward, each set to 1; with
// count 2 the text is <PARAMS a0="1" a1="1"/>.
std::string withAttributes (int count)
{
    std::string text = "<PARAMS";
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"1\"";
    return text + "/>";
}

/** A document of count distinct names, element and attribute names together ("n0" the root, then
    elements of one tag name and as many attribute names as an element may have), used again and
    again in copies of the document's elements that follow. */
std::string withDistinctNames (int count, int copies = 1)
{
    std::string elements;
    // next counts the names used so far and starts at 1 because n0 is the root. Each pass opens
    // one element with the next number, then adds attributes with the following numbers until the
    // element holds maxAttributesPerElement or count names are used. With count 5 and a cap of 2
    // the text is <n0><n1 n2="1" n3="1"/><n4/></n0>.
    for (int next = 1; next < count;)
    {
        std::string element = "<n" + std::to_string (next++);
        for (int k = 0; k < vorrels::files::maxAttributesPerElement && next < count; ++k)
            element += " n" + std::to_string (next++) + "=\"1\"";
        elements += element + "/>";
    }
    // copies repeats the whole run of children, so the document grows while its number of distinct
    // names stays the same.
    return "<n0>" + repeated (elements, copies) + "</n0>";
}

// totalBytes must be at least the preset's own length, because the difference is unsigned and a
// smaller value would wrap instead of padding.
std::string presetWithPadding (size_t totalBytes)
{
    std::string text = "<PARAMS><PARAM id=\"drive\" value=\"3\"/></PARAMS>";
    text.append (totalBytes - text.size(), ' ');
    return text;
}

// Turns a refusal into its enumerator's name so a failed EXPECT_STREQ prints a word; a value
// outside the enumerators gives "?".
const char* name (XmlRefusal r)
{
    switch (r)
    {
        case XmlRefusal::none:        return "none";
        case XmlRefusal::tooLarge:    return "tooLarge";
        case XmlRefusal::badEncoding: return "badEncoding";
        case XmlRefusal::declaration: return "declaration";
        case XmlRefusal::tooDeep:     return "tooDeep";
        case XmlRefusal::malformed:   return "malformed";
        case XmlRefusal::unreadable:  return "unreadable";
    }
    return "?";
}

// One row of the table: what is the description used in test names and messages, text is the bytes
// to read, and expected is the refusal the checker and the parser must both give.
struct Case
{
    std::string what;
    std::string text;
    XmlRefusal expected;
};

std::vector<Case> cases()
{
    // The rows at and past the limits are built from the same limits the tests pass in, so they
    // stay at the boundary if the limits change.
    const auto limits = vorrels::files::presetFileLimits();
    std::vector<Case> all {
        // A real file, and texts at the limits and one step past them.
        { "factory preset", std::string (BinaryData::acid_runner_xml, (size_t) BinaryData::acid_runner_xmlSize), XmlRefusal::none },
        { "depth at the limit", nested (limits.maxDepth), XmlRefusal::none },
        { "size at the limit", presetWithPadding (limits.maxBytes), XmlRefusal::none },
        { "attributes at the limit", withAttributes (vorrels::files::maxAttributesPerElement), XmlRefusal::none },
        { "attributes one past the limit", withAttributes (vorrels::files::maxAttributesPerElement + 1), XmlRefusal::tooLarge },
        { "distinct names at the limit", withDistinctNames (limits.maxDistinctNames), XmlRefusal::none },
        { "names at the limit used again and again", withDistinctNames (limits.maxDistinctNames, 100), XmlRefusal::none },
        { "distinct names one past the limit", withDistinctNames (limits.maxDistinctNames + 1), XmlRefusal::tooLarge },
        { "a megabyte of distinct names", withDistinctNames (100000), XmlRefusal::tooLarge },
        { "a name both an element's and an attribute's", "<PARAMS><id id=\"1\"/></PARAMS>", XmlRefusal::none },
        { "a megabyte of line breaks as references", "<PARAMS>" + repeated ("&#13;&#10;", 100000) + "</PARAMS>", XmlRefusal::none },
        { "depth one past the limit", nested (limits.maxDepth + 1), XmlRefusal::tooDeep },
        { "one byte past the size limit", presetWithPadding (limits.maxBytes + 1), XmlRefusal::tooLarge },
    };

    // Texts from outside: odd good ones, hostile and broken ones.
    for (const auto& row : vorrels::test::hostileXmlTexts())
        all.push_back ({ row.name, row.text, row.reading });
    return all;
}

// Test names and failures show the case's words, not its bytes.
void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.what;
}

// An empty parameterised fixture: ValuesIn turns each row of cases() into its own test.
class SafeXmlTable : public ::testing::TestWithParam<Case>
{
};

TEST_P (SafeXmlTable, RefusesWhatOurFilesNeverHoldAndParsesTheRest)
{
    const auto& c = GetParam();
    const auto limits = vorrels::files::presetFileLimits();

    // The checker on its own must reach the same verdict as the full parser, so a text cannot pass
    // one and fail the other.
    EXPECT_STREQ (name (vorrels::files::checkXmlText (c.text.data(), c.text.size(), limits)),
                  name (c.expected)) << c.what;

    // Starting at none means a row that expects a refusal fails unless parseXmlSafely writes the
    // reason itself.
    auto reason = XmlRefusal::none;
    const auto xml = vorrels::files::parseXmlSafely (c.text.data(), c.text.size(), limits, &reason);
    EXPECT_STREQ (name (reason), name (c.expected)) << c.what;
    EXPECT_EQ (xml != nullptr, c.expected == XmlRefusal::none) << c.what;
}

// Only ASCII letters and digits of the description are kept, because gtest accepts no spaces or
// punctuation in test names; "depth at the limit" becomes depthatthelimit.
INSTANTIATE_TEST_SUITE_P (Texts, SafeXmlTable, ::testing::ValuesIn (cases()),
                          [] (const ::testing::TestParamInfo<Case>& param)
                          {
                              return juce::String (param.param.what).retainCharacters (
                                  "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString();
                          });

// Each accepted row is written in JUCE's default and single-line formats and parsed back with JUCE
// on a small stack, and the two trees must not differ; refused rows are skipped.
TEST (SafeXml, EveryAcceptedTextIsATreeJucesWriterAndParserKeep)
{
    for (const auto& c : cases())
    {
        const auto xml = vorrels::files::parseXmlSafely (c.text.data(), c.text.size(), vorrels::files::presetFileLimits());
        if (xml == nullptr)
            continue;

        for (const auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine() })
        {
            const auto written = xml->toString (format);
            const auto reparsed = vorrels::test::parseWithJuceOnSmallStack (written);
            ASSERT_NE (reparsed, nullptr) << c.what;
            EXPECT_EQ (vorrels::test::differenceBetween (*xml, *reparsed), nullptr) << c.what;
        }
    }
}

TEST (SafeXml, TextIsKeptAsJucesParserKeepsIt)
{
    const auto read = [] (const std::string& text)
    {
        // Every text here must parse. A refusal is reported with its text and yields null, which
        // the ASSERT_NE after each call stops on.
        auto xml = vorrels::files::parseXmlSafely (text.data(), text.size(), vorrels::files::presetFileLimits());
        EXPECT_NE (xml, nullptr) << text;
        return xml;
    };

    // White space between elements is no text; comments and instructions are dropped.
    const auto indented = read ("<?xml version=\"1.0\"?>\n<!-- c -->\n<PARAMS>\n  <PARAM/>\n  <?pi x?>\n  <PARAM/>\n</PARAMS>\n");
    ASSERT_NE (indented, nullptr);
    EXPECT_EQ (indented->getNumChildElements(), 2);
    EXPECT_TRUE (indented->getFirstChildElement()->hasTagName ("PARAM"));

    // Text around comments, instructions, CDATA and references is one text element; a carriage return
    // becomes a line feed, as JUCE's parser reads it back from the writer's text.
    const auto text = read ("<r>a<!-- c -->b<?p ?>c<![CDATA[<d>]]>&amp;&#13;&#10;e\r\nf</r>");
    ASSERT_NE (text, nullptr);
    ASSERT_EQ (text->getNumChildElements(), 1);
    EXPECT_TRUE (text->getFirstChildElement()->isTextElement());
    EXPECT_EQ (text->getAllSubText(), "abc<d>&\ne\nf");

    // Carriage returns on their own, in a row and at the end.
    const auto returns = read ("<r>&#13;a&#13;&#13;&#10;b&#13;&#10;&#10;c&#13;</r>");
    ASSERT_NE (returns, nullptr);
    EXPECT_EQ (returns->getAllSubText(), "\na\n\nb\n\nc\n");

    // Attribute values keep their order and their characters, white space included.
    const auto attributes = read ("<r b=\"2\" a=\"&#9;x&#10;\" c=\"\xE2\x80\xA2\"/>");
    ASSERT_NE (attributes, nullptr);
    ASSERT_EQ (attributes->getNumAttributes(), 3);
    EXPECT_EQ (attributes->getAttributeName (0), "b");
    EXPECT_EQ (attributes->getAttributeValue (1), "\tx\n");
    EXPECT_EQ (attributes->getAttributeValue (2), juce::String::fromUTF8 ("\xE2\x80\xA2"));
}

TEST (SafeXml, ParsedTextIsWhatJuceReads)
{
    // The text opens with a UTF-8 byte-order mark, which must be skipped. The attribute holds an
    // escaped ampersand and a multi-byte character, both of which must come out decoded.
    const std::string text = "\xEF\xBB\xBF<PARAMS displayName=\"Bass &amp; \xE2\x80\xA2\"><PARAM id=\"drive\" value=\"2.5\"/></PARAMS>";
    const auto xml = vorrels::files::parseXmlSafely (text.data(), text.size(), vorrels::files::presetFileLimits());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("displayName"), juce::String::fromUTF8 ("Bass & \xE2\x80\xA2"));
    ASSERT_NE (xml->getChildByName ("PARAM"), nullptr);
    EXPECT_EQ (xml->getChildByName ("PARAM")->getStringAttribute ("value"), "2.5");
}

TEST (SafeXml, SettingsLimitsTakeTheAudioSetupAsStoredByPropertiesFiles)
{
    // A properties file keeps a value that is XML as a child element: four levels deep.
    juce::PropertiesFile::Options options;
    const auto file = juce::File::createTempFile ("settings");
    juce::PropertiesFile properties (file, options);
    juce::XmlElement setup ("DEVICESETUP");
    setup.createNewChildElement ("MIDIINPUT")->setAttribute ("identifier", "a \"quoted\" <name>");
    properties.setValue ("audioSetup", &setup);
    // A 12000-character value is stored beside the XML value, so the file is larger than a bare
    // set-up.
    properties.setValue ("filterState", juce::String::repeatedString ("QUJD", 3000));
    ASSERT_TRUE (properties.saveIfNeeded());

    // Starting at tooDeep means the test passes only if a successful read resets the reason to
    // none.
    auto reason = XmlRefusal::tooDeep;
    const auto xml = vorrels::files::parseXmlFileSafely (file, vorrels::files::settingsFileLimits(), &reason);
    EXPECT_NE (xml, nullptr);
    EXPECT_EQ (reason, XmlRefusal::none);
    file.deleteFile();
}

TEST (SafeXml, FilesAreReadNoFurtherThanTheLimit)
{
    const juce::TemporaryFile huge (".xml");
    const auto limits = vorrels::files::presetFileLimits();
    ASSERT_TRUE (huge.getFile().replaceWithText ("<PARAMS/>"));
    // A sparse 50 MB file: refused without being read whole.
    ASSERT_EQ (::truncate (huge.getFile().getFullPathName().toRawUTF8(), 50 * 1024 * 1024), 0);

    auto reason = XmlRefusal::none;
    // The bytes at the start are a valid preset, so only the file's size can cause this refusal.
    EXPECT_EQ (vorrels::files::parseXmlFileSafely (huge.getFile(), limits, &reason), nullptr);
    EXPECT_EQ (reason, XmlRefusal::tooLarge);

    const juce::TemporaryFile good (".xml");
    ASSERT_TRUE (good.getFile().replaceWithText ("<PARAMS><PARAM id=\"drive\" value=\"3\"/></PARAMS>"));
    // reason still holds tooLarge from the call before, so this checks that a successful read
    // overwrites an earlier refusal.
    EXPECT_NE (vorrels::files::parseXmlFileSafely (good.getFile(), limits, &reason), nullptr);
    EXPECT_EQ (reason, XmlRefusal::none);

    // A missing file and a folder both count as unreadable rather than malformed.
    EXPECT_EQ (vorrels::files::parseXmlFileSafely (good.getFile().getSiblingFile ("missing.xml"), limits, &reason), nullptr);
    EXPECT_EQ (reason, XmlRefusal::unreadable);

    EXPECT_EQ (vorrels::files::parseXmlFileSafely (good.getFile().getParentDirectory(), limits, &reason), nullptr);
    EXPECT_EQ (reason, XmlRefusal::unreadable);

    // Not regular files: a device is not read, and a pipe without a writer does not wait for one.
    const auto pipe = good.getFile().getSiblingFile (good.getFile().getFileName() + ".pipe");
    // The pipe has no writer, so a reader that opened it would block and the test would hang
    // rather than fail.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    for (const auto& device : { juce::File ("/dev/zero"), pipe })
    {
        reason = XmlRefusal::none;
        EXPECT_EQ (vorrels::files::parseXmlFileSafely (device, limits, &reason), nullptr) << device.getFullPathName();
        EXPECT_EQ (reason, XmlRefusal::unreadable) << device.getFullPathName();
    }
    // The pipe is not the TemporaryFile's own file, so it is removed by hand.
    pipe.deleteFile();
}
} // namespace
