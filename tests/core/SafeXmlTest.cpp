/*
 * Tests the guarded XML reader against JUCE's own parser. A table of good and hostile texts checks
 * that checkXmlText and parseXmlSafely give the same XmlRefusal for each text, and that a tree
 * comes back exactly when the refusal is none. Every accepted tree is then written in two formats
 * and read back with JUCE's parser to check that nothing changes. Further tests compare parsed
 * text and attributes with what JUCE reads, and check parseXmlFileSafely on settings files,
 * oversized files, missing files, folders and files that are not regular.
 */
#include "core/SafeXml.h"
#include "support/XmlTrees.h"

#include <BinaryData.h>
#include <juce_data_structures/juce_data_structures.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using vorrels::core::XmlRefusal;

namespace
{
std::string nested (int depth, const std::string& tag = "a")
{
    // Opens depth tags and then closes them all, so nested (3) is "<a><a><a></a></a></a>": a
    // document exactly depth elements deep, with nothing else in it.
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<" + tag + ">";
    for (int i = 0; i < depth; ++i)
        text += "</" + tag + ">";
    return text;
}

std::string repeated (const std::string& s, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

std::string withAttributes (int count)
{
    // withAttributes (2) gives "<PARAMS a0=\"1\" a1=\"1\"/>". Each attribute name is distinct, so
    // only the per-element attribute count grows.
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
    // Names run n0 to n(count - 1). next starts at 1 because n0 is the root, and each element
    // takes one name as its tag, then up to maxAttributesPerElement more as attributes. If that
    // limit were 2, count 6 would give "<n0><n1 n2=\"1\" n3=\"1\"/><n4 n5=\"1\"/></n0>". copies
    // repeats those elements without adding any name, and count 1 gives just "<n0></n0>".
    for (int next = 1; next < count;)
    {
        std::string element = "<n" + std::to_string (next++);
        for (int k = 0; k < vorrels::core::maxAttributesPerElement && next < count; ++k)
            element += " n" + std::to_string (next++) + "=\"1\"";
        elements += element + "/>";
    }
    return "<n0>" + repeated (elements, copies) + "</n0>";
}

std::string presetWithPadding (size_t totalBytes)
{
    std::string text = "<PARAMS><PARAM id=\"drive\" value=\"3\"/></PARAMS>";
    // Pads with spaces after the root element to exactly totalBytes. totalBytes must not be less
    // than the base text's length, or the unsigned subtraction wraps.
    text.append (totalBytes - text.size(), ' ');
    return text;
}

const char* name (XmlRefusal r)
{
    // Gives each refusal a fixed string, so EXPECT_STREQ failures print readable names rather than
    // enum numbers. "?" is returned only for a value outside the listed enumerators.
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

struct Case
{
    const char* what;
    std::string text;
    XmlRefusal expected;
};

std::vector<Case> cases()
{
    // The limits are read once, so the at-the-limit and one-past cases follow whatever
    // presetFileLimits returns. Each bound is pinned from both sides: the value at the limit is
    // accepted and one more is refused.
    const auto limits = vorrels::core::presetFileLimits();
    return {
        // Good texts of the shapes our files have.
        { "factory preset", std::string (BinaryData::acid_runner_xml, (size_t) BinaryData::acid_runner_xmlSize), XmlRefusal::none },
        { "saved state", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PARAMS><PARAM id=\"drive\" value=\"1\"/>"
                         "<MIDILEARN><MAP cc=\"7\" param=\"drive\"/></MIDILEARN>"
                         "<UISTATE presetName=\"a &lt;b&gt; &amp; &quot;c&quot; &apos;\" presetDirty=\"0\"/></PARAMS>", XmlRefusal::none },
        { "byte-order mark", "\xEF\xBB\xBF<PARAMS/>", XmlRefusal::none },
        { "letters beyond ASCII", "<PARAMS displayName=\"\xD0\x91\xD0\xB0\xD1\x81 \xE2\x80\xA2 \xF0\x9F\x8E\xB9\"/>", XmlRefusal::none },
        { "numeric references", "<PARAMS displayName=\"&#65;&#x263A;&#x1F3B9;\"/>", XmlRefusal::none },
        { "comment, CDATA and instruction", "<?xml version=\"1.0\"?><?pi <b> ?><!-- <a><a> --><PARAMS><![CDATA[<c><c>]]></PARAMS>", XmlRefusal::none },
        { "markup characters inside quotes", "<PARAMS a=\"x>y\" b='/'><PARAM/></PARAMS>", XmlRefusal::none },
        { "depth at the limit", nested (limits.maxDepth), XmlRefusal::none },
        { "size at the limit", presetWithPadding (limits.maxBytes), XmlRefusal::none },
        { "a preset name full of escapes", "<PARAMS displayName=\"" + repeated ("&lt;&amp;&gt;", 300) + "\"/>", XmlRefusal::none },
        { "an instruction in an element's text", "<r>a<?p ?>b</r>", XmlRefusal::none },
        { "an instruction in a parameter's text", "<PARAMS><PARAM id=\"drive\" value=\"3\">a<?p ?>b</PARAM></PARAMS>", XmlRefusal::none },
        { "a UTF-16 declaration over UTF-8 bytes", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><PARAMS/>", XmlRefusal::none },
        { "a megabyte of escapes in text", "<PARAMS>" + repeated ("&lt;", 200000) + "</PARAMS>", XmlRefusal::none },
        { "attributes at the limit", withAttributes (vorrels::core::maxAttributesPerElement), XmlRefusal::none },
        { "distinct names at the limit", withDistinctNames (limits.maxDistinctNames), XmlRefusal::none },
        { "names at the limit used again and again", withDistinctNames (limits.maxDistinctNames, 100), XmlRefusal::none },
        { "a name both an element's and an attribute's", "<PARAMS><id id=\"1\"/></PARAMS>", XmlRefusal::none },
        { "a megabyte of line breaks as references", "<PARAMS>" + repeated ("&#13;&#10;", 100000) + "</PARAMS>", XmlRefusal::none },
        { "many siblings", "<PARAMS>" + [] { std::string s; for (int i = 0; i < 5000; ++i) s += "<PARAM/>"; return s; }() + "</PARAMS>", XmlRefusal::none },

        // Hostile and broken texts.
        { "byte-order mark only", "\xEF\xBB\xBF", XmlRefusal::malformed },
        { "byte-order mark and white space", "\xEF\xBB\xBF \r\n", XmlRefusal::malformed },
        { "a stray quote in a start tag, then deep nesting",
          "<PARAMS><PARAM id=\"drive\" value=\"3\"c\"/>" + nested (100000) + "</PARAMS>", XmlRefusal::malformed },
        // Found by fuzzing: JUCE's one-line writer (PropertiesFile, copyXmlToBinary) dereferences a null
        // pointer writing an element that follows text.
        { "text, then an element", "<PARAMS>x<PARAM id=\"drive\" value=\"3\"/></PARAMS>", XmlRefusal::malformed },
        { "an element, then text", "<PARAMS><PARAM id=\"drive\" value=\"3\"/>x</PARAMS>", XmlRefusal::malformed },
        { "a letter beyond ASCII in a tag name", "<PAR\xC3\x84MS/>", XmlRefusal::malformed },
        { "a letter beyond ASCII in an attribute name", "<PARAMS n\xC3\xA4me=\"x\"/>", XmlRefusal::malformed },
        { "attributes one past the limit", withAttributes (vorrels::core::maxAttributesPerElement + 1), XmlRefusal::tooLarge },
        { "distinct names one past the limit", withDistinctNames (limits.maxDistinctNames + 1), XmlRefusal::tooLarge },
        { "a megabyte of distinct names", withDistinctNames (100000), XmlRefusal::tooLarge },
        { "Latin-1 declared and used", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><PARAMS a=\"\xE9\"/>", XmlRefusal::badEncoding },
        { "a second document element", "<PARAMS/><PARAMS/>", XmlRefusal::malformed },
        { "repeated attribute", "<PARAMS a=\"1\" a=\"2\"/>", XmlRefusal::malformed },
        { "nesting 40,000 deep", nested (40000), XmlRefusal::tooDeep },
        { "depth one past the limit", nested (limits.maxDepth + 1), XmlRefusal::tooDeep },
        { "recursive entity", "<!DOCTYPE PARAMS [<!ENTITY a \"X&a;\">]><PARAMS v=\"&a;\"/>", XmlRefusal::declaration },
        { "external entity", "<!DOCTYPE PARAMS [<!ENTITY % f SYSTEM \"/etc/hostname\"> %f;]><PARAMS displayName=\"&f;\"/>", XmlRefusal::declaration },
        { "plain document type", "<!DOCTYPE PARAMS><PARAMS/>", XmlRefusal::declaration },
        { "document type after a comment", "<!-- x --><!DOCTYPE PARAMS><PARAMS/>", XmlRefusal::declaration },
        { "undeclared entity", "<PARAMS displayName=\"&hostname;\"/>", XmlRefusal::declaration },
        { "undeclared entity in text", "<PARAMS>&x;</PARAMS>", XmlRefusal::declaration },
        { "ends inside a two-byte character", "<PARAMS displayName=\"\xC3", XmlRefusal::badEncoding },
        { "ends inside a four-byte character", "<PARAMS/>\xF0\x9F\x8E", XmlRefusal::badEncoding },
        { "invalid byte", "<PARAMS displayName=\"\xFF\"/>", XmlRefusal::badEncoding },
        { "overlong slash", "<PARAMS displayName=\"\xC0\xAF\"/>", XmlRefusal::badEncoding },
        { "encoded surrogate", "<PARAMS displayName=\"\xED\xA0\x80\"/>", XmlRefusal::badEncoding },
        { "zero byte", std::string ("<PARAMS/>\0<a>", 13), XmlRefusal::badEncoding },
        { "UTF-16", std::string ("\xFF\xFE<\0P\0/\0>\0", 10), XmlRefusal::badEncoding },
        { "one byte past the size limit", presetWithPadding (limits.maxBytes + 1), XmlRefusal::tooLarge },
        // JUCE's parser takes seconds over a megabyte of references in one attribute (quadratic copying).
        { "a name of 100,000 escaped characters", "<PARAMS displayName=\"" + repeated ("&lt;a&gt;b", 100000) + "\"/>", XmlRefusal::tooLarge },
        { "empty", "", XmlRefusal::malformed },
        { "not XML", "hello", XmlRefusal::malformed },
        { "cut inside a tag", "<PARAMS><PARAM id=\"drive\" value=", XmlRefusal::malformed },
        { "unterminated comment", "<PARAMS><!-- ", XmlRefusal::malformed },
        { "unterminated CDATA", "<PARAMS><![CDATA[ ", XmlRefusal::malformed },
        { "more closing than opening tags", "<a></a></a><a><a>", XmlRefusal::malformed },
        { "reference to character zero", "<PARAMS displayName=\"&#0;\"/>", XmlRefusal::malformed },
        { "reference past Unicode", "<PARAMS displayName=\"&#x110000;\"/>", XmlRefusal::malformed },
        { "hexadecimal reference with a capital X", "<PARAMS displayName=\"&#X41;\"/>", XmlRefusal::malformed },
        { "bare ampersand", "<PARAMS displayName=\"a & b\"/>", XmlRefusal::malformed },
    };
}

// Test names and failures show the case's words, not its bytes.
void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.what;
}

// An empty fixture, needed only so that TEST_P can take a Case as its parameter.
class SafeXmlTable : public ::testing::TestWithParam<Case>
{
};

TEST_P (SafeXmlTable, RefusesWhatOurFilesNeverHoldAndParsesTheRest)
{
    const auto& c = GetParam();
    const auto limits = vorrels::core::presetFileLimits();

    // checkXmlText is asked for its verdict alone, without building a tree. parseXmlSafely below
    // must agree with it on the same bytes.
    EXPECT_STREQ (name (vorrels::core::checkXmlText (c.text.data(), c.text.size(), limits)),
                  name (c.expected)) << c.what;

    // reason starts as none, so if parseXmlSafely fails without writing a refusal, the comparison
    // below fails for every refused case.
    auto reason = XmlRefusal::none;
    const auto xml = vorrels::core::parseXmlSafely (c.text.data(), c.text.size(), limits, &reason);
    EXPECT_STREQ (name (reason), name (c.expected)) << c.what;
    // A tree must come back exactly when the refusal is none: never a tree together with a
    // refusal, and never null without one.
    EXPECT_EQ (xml != nullptr, c.expected == XmlRefusal::none) << c.what;
}

INSTANTIATE_TEST_SUITE_P (Texts, SafeXmlTable, ::testing::ValuesIn (cases()),
                          [] (const ::testing::TestParamInfo<Case>& param)
                          {
                              // gtest needs parameter names made of letters, digits and
                              // underscores, and they must be unique. Keeping only letters and
                              // digits turns "depth at the limit" into "depthatthelimit", so two
                              // descriptions that differ only in spaces or punctuation would
                              // clash.
                              return juce::String (param.param.what).retainCharacters (
                                  "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString();
                          });

TEST (SafeXml, EveryAcceptedTextIsATreeJucesWriterAndParserKeep)
{
    for (const auto& c : cases())
    {
        const auto xml = vorrels::core::parseXmlSafely (c.text.data(), c.text.size(), vorrels::core::presetFileLimits());
        // Refused texts are skipped; only trees that parseXmlSafely returns are written out and
        // read back.
        if (xml == nullptr)
            continue;

        // Both the default indented output and the single-line output must read back unchanged,
        // since the two writers lay out text and children differently.
        for (const auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine() })
        {
            const auto written = xml->toString (format);
            const auto reparsed = vorrels::test::parseWithJuceOnSmallStack (written);
            ASSERT_NE (reparsed, nullptr) << c.what;
            // A null result from differenceBetween is taken to mean the two trees are equal.
            EXPECT_EQ (vorrels::test::differenceBetween (*xml, *reparsed), nullptr) << c.what;
        }
    }
}

TEST (SafeXml, TextIsKeptAsJucesParserKeepsIt)
{
    const auto read = [] (const std::string& text)
    {
        // A failure is recorded with the offending text, but the lambda still returns, so each
        // caller asserts non-null before dereferencing.
        auto xml = vorrels::core::parseXmlSafely (text.data(), text.size(), vorrels::core::presetFileLimits());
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
    // Traced: a, b and c join across the comment and the instruction, the CDATA gives <d>, &amp;
    // gives &, &#13;&#10; becomes one line feed, then e, the raw CR LF becomes one line feed, then
    // f. That makes "abc<d>&\ne\nf" in a single text child.
    ASSERT_NE (text, nullptr);
    ASSERT_EQ (text->getNumChildElements(), 1);
    EXPECT_TRUE (text->getFirstChildElement()->isTextElement());
    EXPECT_EQ (text->getAllSubText(), "abc<d>&\ne\nf");

    // Carriage returns on their own, in a row and at the end.
    const auto returns = read ("<r>&#13;a&#13;&#13;&#10;b&#13;&#10;&#10;c&#13;</r>");
    // A lone CR becomes one line feed and CR LF also becomes one, so &#13;&#13;&#10; yields two
    // line feeds, and &#13;&#10;&#10; yields two as well.
    ASSERT_NE (returns, nullptr);
    EXPECT_EQ (returns->getAllSubText(), "\na\n\nb\n\nc\n");

    // Attribute values keep their order and their characters, white space included.
    const auto attributes = read ("<r b=\"2\" a=\"&#9;x&#10;\" c=\"\xE2\x80\xA2\"/>");
    ASSERT_NE (attributes, nullptr);
    // Index 0 is "b" because attributes stay in document order, not sorted by name. The tab and
    // line feed from references stay as they are rather than turning into spaces.
    ASSERT_EQ (attributes->getNumAttributes(), 3);
    EXPECT_EQ (attributes->getAttributeName (0), "b");
    EXPECT_EQ (attributes->getAttributeValue (1), "\tx\n");
    EXPECT_EQ (attributes->getAttributeValue (2), juce::String::fromUTF8 ("\xE2\x80\xA2"));
}

TEST (SafeXml, ParsedTextIsWhatJuceReads)
{
    const std::string text = "\xEF\xBB\xBF<PARAMS displayName=\"Bass &amp; \xE2\x80\xA2\"><PARAM id=\"drive\" value=\"2.5\"/></PARAMS>";
    const auto xml = vorrels::core::parseXmlSafely (text.data(), text.size(), vorrels::core::presetFileLimits());
    // The leading byte-order mark is skipped and &amp; is decoded, so the attribute compares equal
    // to the plain UTF-8 string.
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
    // Quotes and angle brackets in the nested value force the properties writer to escape them
    // inside the stored element.
    setup.createNewChildElement ("MIDIINPUT")->setAttribute ("identifier", "a \"quoted\" <name>");
    properties.setValue ("audioSetup", &setup);
    // A long plain value of 12,000 characters, so the file's size and not only its depth is
    // checked against settingsFileLimits.
    properties.setValue ("filterState", juce::String::repeatedString ("QUJD", 3000));
    ASSERT_TRUE (properties.saveIfNeeded());

    // reason starts as tooDeep, so seeing none afterwards shows that parseXmlFileSafely wrote it.
    auto reason = XmlRefusal::tooDeep;
    const auto xml = vorrels::core::parseXmlFileSafely (file, vorrels::core::settingsFileLimits(), &reason);
    EXPECT_NE (xml, nullptr);
    EXPECT_EQ (reason, XmlRefusal::none);
    file.deleteFile();
}

TEST (SafeXml, FilesAreReadNoFurtherThanTheLimit)
{
    const juce::TemporaryFile huge (".xml");
    const auto limits = vorrels::core::presetFileLimits();
    ASSERT_TRUE (huge.getFile().replaceWithText ("<PARAMS/>"));
    // A sparse 50 MB file: refused without being read whole.
    ASSERT_EQ (::truncate (huge.getFile().getFullPathName().toRawUTF8(), 50 * 1024 * 1024), 0);

    auto reason = XmlRefusal::none;
    EXPECT_EQ (vorrels::core::parseXmlFileSafely (huge.getFile(), limits, &reason), nullptr);
    EXPECT_EQ (reason, XmlRefusal::tooLarge);

    const juce::TemporaryFile good (".xml");
    ASSERT_TRUE (good.getFile().replaceWithText ("<PARAMS><PARAM id=\"drive\" value=\"3\"/></PARAMS>"));
    // The same reason is reused across calls. Reading none here, after tooLarge, shows that each
    // call overwrites it.
    EXPECT_NE (vorrels::core::parseXmlFileSafely (good.getFile(), limits, &reason), nullptr);
    EXPECT_EQ (reason, XmlRefusal::none);

    // A missing file and a folder are both reported as unreadable, not as malformed XML.
    EXPECT_EQ (vorrels::core::parseXmlFileSafely (good.getFile().getSiblingFile ("missing.xml"), limits, &reason), nullptr);
    EXPECT_EQ (reason, XmlRefusal::unreadable);

    EXPECT_EQ (vorrels::core::parseXmlFileSafely (good.getFile().getParentDirectory(), limits, &reason), nullptr);
    EXPECT_EQ (reason, XmlRefusal::unreadable);

    // Not regular files: a device is not read, and a pipe without a writer does not wait for one.
    const auto pipe = good.getFile().getSiblingFile (good.getFile().getFileName() + ".pipe");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    for (const auto& device : { juce::File ("/dev/zero"), pipe })
    {
        reason = XmlRefusal::none;
        // A reader that ignored the file type would never reach the end of /dev/zero. Opening a
        // FIFO for reading blocks until some writer opens it.
        EXPECT_EQ (vorrels::core::parseXmlFileSafely (device, limits, &reason), nullptr) << device.getFullPathName();
        EXPECT_EQ (reason, XmlRefusal::unreadable) << device.getFullPathName();
    }
    // The pipe is not a TemporaryFile, so it has to be deleted here by hand.
    pipe.deleteFile();
}
} // namespace
