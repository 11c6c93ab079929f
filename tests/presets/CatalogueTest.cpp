/*
 * Tests the preset catalogue: the manifest shipped in the embedded data, how the parser treats odd
 * or malformed manifests and exactly which warnings it logs, how loading handles missing or
 * cut-off data, and lookup of embedded preset files. LogCapture registers itself as the
 * framework's logger for as long as it lives, so a test can compare every logged message against
 * an expected list. parse turns text into XML and only then hands it to parseManifest. The
 * expected tables are walked in order, because categories and presets are compared by index and
 * not by name.
 */
#include "presets/Catalogue.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using vorrels::presets::Catalogue;

/** Collects what is written to the framework's logger while it lives. */
class LogCapture : public juce::Logger
{
public:
    // Only one capture is meant to live at a time: the destructor sets the logger to null rather
    // than restoring an earlier one, so each test scope holds exactly one.
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    // Clearing the logger before the object dies keeps later log calls from reaching a destroyed
    // capture.
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }

    // Messages are appended in arrival order, so a comparison with an expected StringArray checks
    // order and count as well as text.
    void logMessage (const juce::String& message) override { messages.add (message); }

    juce::StringArray messages;
};

// Both strings are built from UTF-8 bytes rather than literal text, so the expected strings do not
// depend on how the source file is encoded.
const juce::String emDash = juce::String::fromUTF8 ("\xe2\x80\x94");
const juce::String middleDot = juce::String::fromUTF8 ("\xc2\xb7");

// Rebuilds the exact warning for an entry whose xml is not embedded, e.g. notAvailable
// ("missing.xml", "ghost") gives "preset manifest: referenced xml 'missing.xml' not available",
// the em dash, then "entry 'ghost' marked unavailable". It is also used with an empty xml, because
// entries with no xml attribute end up unavailable too.
juce::String notAvailable (const juce::String& xml, const juce::String& name)
{
    return "preset manifest: referenced xml '" + xml + "' not available " + emDash + " entry '" + name
           + "' marked unavailable";
}

// When the text is not XML, a default catalogue comes back and parseManifest is never called, so
// no warning is logged; parse failures of embedded data are tested through fromManifestData
// instead.
Catalogue parse (const juce::String& text)
{
    Catalogue catalogue;
    const auto root = juce::parseXML (text);
    if (root != nullptr)
        catalogue.parseManifest (*root);
    return catalogue;
}

//==============================================================================
struct ExpectedCategory
{
    const char* id;
    juce::String name;
    std::vector<const char*> presets;
};

// Compared index by index with catalogue.categories, so the order must match the manifest. The
// preset counts 4+10+7+8+7+5+7+5+5+3+3 add up to the 64 the tests expect.
const std::vector<ExpectedCategory> shippedCategories = {
    { "init", "INIT", { "init clean", "init shape", "init reese", "init sub" } },
    { "bass-reese", "BASS " + middleDot + " REESE",
      { "murk line", "glass reese", "hollow drift", "pressure fold", "constant beat", "diode weight", "wide crawl",
        "rubber void", "iron split", "steady roller" } },
    { "bass-sub", "BASS " + middleDot + " SUB",
      { "foundation sine", "warm hollow", "glide floor", "knock root", "low air", "low grit", "octave shadow" } },
    { "bass-mid", "BASS " + middleDot + " MID",
      { "square bite", "wood grain", "concrete edge", "nasal block", "folded plank", "rubber stab", "hollow cut",
        "dry punch" } },
    { "bass-motion", "BASS " + middleDot + " MOTION",
      { "pulse well", "vowel bend", "sweep range", "pressure bloom", "rising growl", "sweep shove", "drift engine" } },
    { "bass-resonant", "BASS " + middleDot + " RESONANT",
      { "acid runner", "squelch knot", "ladder throat", "liquid notch", "clipped chirp" } },
    { "leads", "LEADS",
      { "clean ribbon", "glass cry", "folded horn", "reed line", "sweep flare", "resonant scream", "thin whistle" } },
    { "plucks", "PLUCKS", { "glass tine", "wood key", "clipped clav", "hollow bell", "soft mallet" } },
    { "textures", "TEXTURES", { "tide bed", "pink vorrel", "pressure dust", "frozen wire", "distant choir" } },
    { "percussion", "PERCUSSION", { "root kick", "noise body", "metal tick" } },
    { "fx", "FX", { "lift shaft", "drop stone", "sonar ping" } },
};

// Exactly these eight shipped presets must be flagships with six signature pairs; every other
// shipped entry has no signature.
const juce::StringArray flagships { "murk line",  "constant beat", "foundation sine", "concrete edge",
                                    "pulse well", "acid runner",   "glass cry",       "tide bed" };

TEST (Catalogue, ShippedManifestHasElevenCategoriesOfSixtyFourPresets)
{
    LogCapture log;
    // Loading happens while the capture lives, so any warning from the shipped manifest fails the
    // test and is printed.
    const auto catalogue = Catalogue::loadEmbedded();

    EXPECT_TRUE (log.messages.isEmpty()) << log.messages.joinIntoString ("\n");
    ASSERT_EQ (catalogue.categories.size(), shippedCategories.size());

    for (size_t c = 0; c < shippedCategories.size(); ++c)
    {
        const auto& expected = shippedCategories[c];
        const auto& category = catalogue.categories[c];
        SCOPED_TRACE (expected.id);

        EXPECT_EQ (category.id, expected.id);
        EXPECT_EQ (category.name, expected.name);
        // For shipped data the displayed count equals the number of listed presets, although the
        // parser takes displayCount from its own attribute.
        EXPECT_EQ (category.displayCount, (int) expected.presets.size());
        ASSERT_EQ (category.presets.size(), expected.presets.size());

        for (size_t p = 0; p < expected.presets.size(); ++p)
        {
            const auto& entry = category.presets[p];
            const juce::String name (expected.presets[p]);
            // For example "murk line" gives the stem "murk_line", so xml must be "murk_line.xml"
            // and the preview "murk_line_preview.png".
            const auto stem = name.replaceCharacter (' ', '_');
            SCOPED_TRACE (name);

            EXPECT_EQ (entry.displayName, name);
            EXPECT_EQ (entry.xml, stem + ".xml");
            EXPECT_EQ (entry.previewSrc, stem + "_preview.png");
            EXPECT_TRUE (entry.description.isNotEmpty());
            EXPECT_TRUE (entry.available);
            EXPECT_EQ (entry.flagship, flagships.contains (name));
            EXPECT_EQ (entry.signature.size(), entry.flagship ? 6u : 0u);

            for (const auto& pair : entry.signature)
                EXPECT_TRUE (pair.label.isNotEmpty() && pair.value.isNotEmpty());
        }
    }

    // allPresets flattens categories then presets in order, and its pointers must point into the
    // catalogue's own vectors, as the identity checks on the first and last entries show.
    const auto all = catalogue.allPresets();
    EXPECT_EQ (catalogue.totalPresetCount(), 64);
    ASSERT_EQ (all.size(), 64u);
    EXPECT_EQ (all.front()->displayName, "init clean");
    EXPECT_EQ (all.back()->displayName, "sonar ping");
    EXPECT_EQ (all.front(), &catalogue.categories.front().presets.front());
    EXPECT_EQ (all.back(), &catalogue.categories.back().presets.back());
}

TEST (Catalogue, MurkLineIsDescribedAsShipped)
{
    const auto catalogue = Catalogue::loadEmbedded();
    // at() throws if the manifest has fewer entries, failing the test instead of reading past the
    // vectors.
    const auto& entry = catalogue.categories.at (1).presets.at (0);

    EXPECT_EQ (entry.displayName, "murk line");
    EXPECT_TRUE (entry.flagship);
    EXPECT_EQ (entry.description,
               "dark slow-beating Reese " + middleDot + " warm drive, tucked PD sub, wheel opens the top");
    EXPECT_EQ (entry.previewSrc, "murk_line_preview.png");

    // Signature pairs must come back in manifest order, including a value built from raw UTF-8
    // bytes.
    const std::vector<std::pair<juce::String, juce::String>> pairs = {
        { "DETUNE", "+5" + juce::String::fromUTF8 ("\xc2\xa2") },
        { "CUTOFF", "700 hz" },
        { "DRIVE", "4 db" },
        { "SUB", "-6 db" },
        { "FILTER", "ladder" },
        { "MOD", "wheel top" },
    };
    ASSERT_EQ (entry.signature.size(), pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        EXPECT_EQ (entry.signature[i].label, pairs[i].first);
        EXPECT_EQ (entry.signature[i].value, pairs[i].second);
    }
}

TEST (Catalogue, CopiesOwnTheirEntries)
{
    // Clearing the original after copying proves the copy holds its own entries: its count stays
    // 64 and allPresets on the copy points into the copy's vectors.
    auto original = Catalogue::loadEmbedded();
    const auto copy = original;
    original.categories.clear();

    EXPECT_EQ (copy.totalPresetCount(), 64);
    EXPECT_EQ (copy.allPresets().front(), &copy.categories.front().presets.front());
}

//==============================================================================
struct ParserCase
{
    // label names the case in failure traces; warnings lists the expected log in order, empty
    // meaning none; check inspects the parsed result.
    const char* label;
    juce::String manifest;
    juce::StringArray warnings;
    std::function<void (const Catalogue&)> check;
};

// Wraps the given preset elements in one category with displayCount 1, so a case only varies its
// presets.
juce::String inCategory (const juce::String& presets)
{
    return "<presetManifest version=\"1\"><category id=\"c\" name=\"C\" displayCount=\"1\">" + presets
           + "</category></presetManifest>";
}

// For example pairs (2) gives L0/V0 and L1/V1, so checking the last pair's label shows that every
// pair was kept in order.
juce::String pairs (int count)
{
    juce::String text;
    for (int i = 0; i < count; ++i)
        text << "<pair label=\"L" << i << "\" value=\"V" << i << "\"/>";
    return text;
}

TEST (Catalogue, ParserHandlesEveryCaseWithItsWarning)
{
    // Together these cases show a lenient parser: tags match without regard to letter case,
    // entries missing attributes are kept with a warning, only a wrong root tag empties the
    // catalogue, and for repeated description, preview or signature elements the first one wins.
    const std::vector<ParserCase> cases = {
        { "root tag in other letter case is read",
          "<PRESETMANIFEST><category id=\"a\" name=\"A\"><preset xml=\"init_clean.xml\" displayName=\"init clean\"/>"
          "</category></PRESETMANIFEST>",
          {},
          [] (const Catalogue& c) {
              ASSERT_EQ (c.totalPresetCount(), 1);
              EXPECT_TRUE (c.categories[0].presets[0].available);
          } },
        { "wrong root tag gives an empty catalogue",
          "<presets><category id=\"a\" name=\"A\"/></presets>",
          { "preset manifest: root element is 'presets', expected 'presetManifest'" },
          [] (const Catalogue& c) { EXPECT_TRUE (c.categories.empty()); } },
        { "categories without id stay",
          "<presetManifest><category name=\"A\"/><category id=\"\" name=\"B\"/></presetManifest>",
          { "preset manifest: category missing id", "preset manifest: category missing id" },
          [] (const Catalogue& c) {
              // Both id-less categories are kept, one warning each, whether the id is absent or
              // empty.
              ASSERT_EQ (c.categories.size(), 2u);
              EXPECT_EQ (c.categories[1].name, "B");
          } },
        { "category without name stays",
          "<presetManifest><category id=\"bass\"/></presetManifest>",
          { "preset manifest: category 'bass' missing name" },
          [] (const Catalogue& c) {
              ASSERT_EQ (c.categories.size(), 1u);
              EXPECT_EQ (c.categories[0].id, "bass");
          } },
        { "preset without xml is unavailable",
          inCategory ("<preset displayName=\"lost\"/>"),
          { "preset manifest: entry 'lost' missing xml attribute", notAvailable ("", "lost") },
          [] (const Catalogue& c) {
              // An entry with no xml is still listed, but cannot be available.
              ASSERT_EQ (c.totalPresetCount(), 1);
              EXPECT_FALSE (c.allPresets()[0]->available);
          } },
        { "preset without displayName",
          inCategory ("<preset xml=\"init_clean.xml\"/>"),
          { "preset manifest: entry with xml='init_clean.xml' missing displayName attribute" },
          [] (const Catalogue& c) { EXPECT_TRUE (c.allPresets().at (0)->available); } },
        { "preset without any attribute",
          inCategory ("<preset/>"),
          { "preset manifest: entry '' missing xml attribute",
            "preset manifest: entry with xml='' missing displayName attribute", notAvailable ("", "") },
          [] (const Catalogue& c) { EXPECT_EQ (c.totalPresetCount(), 1); } },
        { "file that is not embedded is listed but unavailable",
          inCategory ("<preset xml=\"missing.xml\" displayName=\"ghost\"/>"
                      "<preset xml=\"init_clean.xml\" displayName=\"init clean\"/>"),
          { notAvailable ("missing.xml", "ghost") },
          [] (const Catalogue& c) {
              const auto all = c.allPresets();
              ASSERT_EQ (all.size(), 2u);
              EXPECT_EQ (all[0]->displayName, "ghost");
              EXPECT_FALSE (all[0]->available);
              EXPECT_TRUE (all[1]->available);
          } },
        { "four signature pairs are kept with a warning",
          inCategory ("<preset xml=\"glass_cry.xml\" displayName=\"glass cry\"><signature>" + pairs (4)
                      + "</signature></preset>"),
          { "preset manifest: 'glass cry' has 4 signature pairs (expected 0 or 6)" },
          [] (const Catalogue& c) {
              // A pair count other than 0 or 6 only warns; all four pairs stay, in order.
              const auto& signature = c.allPresets().at (0)->signature;
              ASSERT_EQ (signature.size(), 4u);
              EXPECT_EQ (signature[3].label, "L3");
              EXPECT_EQ (signature[3].value, "V3");
          } },
        { "six pairs, an empty signature and a second signature",
          inCategory ("<preset xml=\"init_clean.xml\" displayName=\"a\"><signature>" + pairs (6)
                      + "</signature><signature>" + pairs (1) + "</signature></preset>"
                      + "<preset xml=\"init_clean.xml\" displayName=\"b\"><signature/></preset>"),
          {},
          [] (const Catalogue& c) {
              // The second signature element is ignored, so the first gives six pairs, and an
              // empty signature element gives zero; neither case warns.
              const auto all = c.allPresets();
              EXPECT_EQ (all.at (0)->signature.size(), 6u);
              EXPECT_EQ (all.at (1)->signature.size(), 0u);
          } },
        { "flagship texts",
          inCategory ("<preset xml=\"init_clean.xml\" displayName=\"a\" flagship=\"yes\"/>"
                      "<preset xml=\"init_clean.xml\" displayName=\"b\" flagship=\" True\"/>"
                      "<preset xml=\"init_clean.xml\" displayName=\"c\" flagship=\"1\"/>"
                      "<preset xml=\"init_clean.xml\" displayName=\"d\" flagship=\"false\"/>"
                      "<preset xml=\"init_clean.xml\" displayName=\"e\" flagship=\"0\"/>"
                      "<preset xml=\"init_clean.xml\" displayName=\"f\"/>"),
          {},
          [] (const Catalogue& c) {
              const auto all = c.allPresets();
              ASSERT_EQ (all.size(), 6u);
              // "yes", " True" with a leading space and "1" make a flagship; "false", "0" and a
              // missing attribute do not.
              const bool expected[] = { true, true, true, false, false, false };
              for (size_t i = 0; i < all.size(); ++i)
                  EXPECT_EQ (all[i]->flagship, expected[i]) << all[i]->displayName;
          } },
        { "display counts",
          "<presetManifest><category id=\"a\" name=\"A\" displayCount=\"7 presets\"/>"
          "<category id=\"b\" name=\"B\" displayCount=\"x\"/><category id=\"c\" name=\"C\"/></presetManifest>",
          {},
          [] (const Catalogue& c) {
              ASSERT_EQ (c.categories.size(), 3u);
              // "7 presets" reads as its leading number 7, while "x" and a missing attribute both
              // give 0, without a warning.
              EXPECT_EQ (c.categories[0].displayCount, 7);
              EXPECT_EQ (c.categories[1].displayCount, 0);
              EXPECT_EQ (c.categories[2].displayCount, 0);
          } },
        { "first description, preview in any case; other elements skipped",
          "<presetManifest>text<notes/><Category id=\"a\" name=\"A\"><extra/>"
          "<Preset xml=\"init_clean.xml\" displayName=\"a\"><DESCRIPTION>\n  warm <b>and</b> round  \n</DESCRIPTION>"
          "<description>second</description><Preview src=\"a.png\"/><preview src=\"b.png\"/></Preset>"
          "</Category></presetManifest>",
          {},
          [] (const Catalogue& c) {
              ASSERT_EQ (c.totalPresetCount(), 1);
              const auto* entry = c.allPresets()[0];
              // The description joins the text of nested elements and trims the ends: "\n  warm "
              // + "and" + " round  \n" becomes "warm and round".
              EXPECT_EQ (entry->description, "warm and round");
              EXPECT_EQ (entry->previewSrc, "a.png");
              EXPECT_TRUE (entry->signature.empty());
          } },
        { "a preset without description or preview",
          inCategory ("<preset xml=\"init_clean.xml\" displayName=\"bare\"/>"),
          {},
          [] (const Catalogue& c) {
              const auto* entry = c.allPresets().at (0);
              EXPECT_TRUE (entry->description.isEmpty());
              EXPECT_TRUE (entry->previewSrc.isEmpty());
              EXPECT_FALSE (entry->flagship);
          } },
    };

    // Each case gets a fresh capture, so warnings from one case cannot leak into the next case's
    // comparison.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        LogCapture log;
        const auto catalogue = parse (c.manifest);
        EXPECT_EQ (log.messages, c.warnings) << log.messages.joinIntoString ("\n");
        c.check (catalogue);
    }
}

TEST (Catalogue, MissingOrBrokenManifestDataGivesAnEmptyCatalogue)
{
    // notXml is declared before the table because the table keeps its raw UTF-8 pointer, which
    // must stay valid through the loop.
    const juce::String notXml ("this is no manifest <");
    const struct
    {
        const char* label;
        const char* data;
        int size;
        const char* warning;
    } cases[] = {
        { "no data", nullptr, 0, "preset manifest: manifest_xml not embedded in BinaryData" },
        { "size 0", "<presetManifest/>", 0, "preset manifest: manifest_xml not embedded in BinaryData" },
        { "not XML", notXml.toRawUTF8(), (int) notXml.getNumBytesAsUTF8(),
          "preset manifest: failed to parse embedded manifest_xml" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        LogCapture log;
        const auto catalogue = Catalogue::fromManifestData (c.data, c.size);
        EXPECT_TRUE (catalogue.categories.empty());
        EXPECT_EQ (log.messages, juce::StringArray (c.warning));
    }
}

// Shows that fromManifestData parses exactly size bytes and ignores anything after them.
TEST (Catalogue, ReadsExactlyTheGivenBytes)
{
    const juce::String text ("<presetManifest><category id=\"a\" name=\"A\"/></presetManifest>");
    const auto* data = text.toRawUTF8();

    {
        LogCapture log;
        EXPECT_EQ (Catalogue::fromManifestData (data, (int) text.getNumBytesAsUTF8()).categories.size(), 1u);
        EXPECT_TRUE (log.messages.isEmpty());
    }
    {
        // Cut before the closing tag: the rest of the buffer must not be read.
        LogCapture log;
        // indexOf gives a byte offset here because the text is ASCII. The cut leaves the document
        // unclosed, so a parse failure proves the loader stopped at the size instead of reading on
        // to the terminating zero, where it would find a complete document.
        EXPECT_TRUE (Catalogue::fromManifestData (data, text.indexOf ("</presetManifest>")).categories.empty());
        EXPECT_EQ (log.messages, juce::StringArray ("preset manifest: failed to parse embedded manifest_xml"));
    }
}

TEST (Catalogue, IsPresetXmlEmbedded)
{
    EXPECT_TRUE (Catalogue::isPresetXmlEmbedded ("murk_line.xml"));
    EXPECT_FALSE (Catalogue::isPresetXmlEmbedded ("murk_line"));
    EXPECT_FALSE (Catalogue::isPresetXmlEmbedded ("murk line.xml"));
    EXPECT_FALSE (Catalogue::isPresetXmlEmbedded (""));
    // Lookup is by embedded resource file name, not by content, so names must use underscores as
    // the resources do and need the ".xml" ending.
    EXPECT_TRUE (Catalogue::isPresetXmlEmbedded ("manifest.xml")); // any embedded resource counts
}

// A tree comes back only for embedded data that parses as XML with a PARAMS root.
TEST (Catalogue, LoadPresetXmlGivesOnlyParameterTrees)
{
    auto murk = Catalogue::loadPresetXml ("murk_line.xml");
    ASSERT_NE (murk, nullptr);
    EXPECT_TRUE (murk->hasTagName ("PARAMS"));
    EXPECT_GT (murk->getNumChildElements(), 0);

    // The manifest parses but its root is not PARAMS, the font is not XML at all, and unknown or
    // empty names have no resource; each gives null.
    EXPECT_EQ (Catalogue::loadPresetXml ("manifest.xml"), nullptr);   // embedded, but not a preset
    EXPECT_EQ (Catalogue::loadPresetXml ("UiBook.otf"), nullptr);     // not text at all
    EXPECT_EQ (Catalogue::loadPresetXml ("missing.xml"), nullptr);
    EXPECT_EQ (Catalogue::loadPresetXml (""), nullptr);
}
} // namespace
