#include "ui/theme/FontFileTypeface.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/SymbolFallbackTypeface.h"
#include "ui/theme/SystemFontFallback.h"

#include "support/ScopedFolder.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace vorrels::ui::theme;
using vorrels::test::ScopedFolder;

namespace
{
// The outline of one character at font height 1 and its advance, as a face draws it.
struct Drawn
{
    juce::Path outline;
    float advance = 0.0f;
};

Drawn drawnBy (juce::Typeface& face, juce::juce_wchar character)
{
    Drawn drawn;
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);

    if (! glyphs.isEmpty() && offsets.size() > 1)
    {
        face.getOutlineForGlyph (glyphs.getFirst(), drawn.outline);
        drawn.advance = offsets[1];
    }

    return drawn;
}

juce::File writeFile (const juce::File& folder, const juce::String& name, const void* data, size_t size)
{
    const auto file = folder.getChildFile (name);
    file.replaceWithData (data, size);
    return file;
}
} // namespace

TEST (FontFileTypeface, DrawsAFontFileAsJuceDrawsTheSameBytes)
{
    ScopedFolder temp;
    const auto embedded = writeFile (temp.folder, "face.otf", BinaryData::UiBook_otf, (size_t) BinaryData::UiBook_otfSize);

    // Cubic outlines (the embedded CFF face) and quadratic ones (a TrueType face the build installs).
    for (const auto& file : { embedded, juce::File ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf") })
    {
        SCOPED_TRACE (file.getFullPathName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));

        auto own = FontFileTypeface::open (file, 0);
        auto juces = makeTypefaceFromMemory (bytes.getData(), bytes.getSize());
        ASSERT_NE (own, nullptr);
        ASSERT_NE (juces, nullptr);

        EXPECT_EQ (own->getName(), juces->getName());
        EXPECT_NEAR (own->getAscent(), juces->getAscent(), 1.0e-5f);

        auto& fileFace = dynamic_cast<FontFileTypeface&> (*own);

        // Curves and lines of every kind the face has; the missing-glyph shape for what it lacks.
        for (const juce::juce_wchar c : { (juce::juce_wchar) 'H', (juce::juce_wchar) 'g', (juce::juce_wchar) '@',
                                          (juce::juce_wchar) 0xe8, (juce::juce_wchar) 0x0416, (juce::juce_wchar) 0x4f4e })
        {
            const auto ours = drawnBy (*own, c), theirs = drawnBy (*juces, c);
            EXPECT_FALSE (ours.outline.isEmpty()) << (int) c;
            EXPECT_NEAR (ours.advance, theirs.advance, 1.0e-5f) << (int) c;
            EXPECT_TRUE (ours.outline.getBounds().expanded (1.0e-4f).contains (theirs.outline.getBounds())) << (int) c;
            EXPECT_TRUE (theirs.outline.getBounds().expanded (1.0e-4f).contains (ours.outline.getBounds())) << (int) c;
            EXPECT_EQ (fileFace.hasGlyph (c), ! SymbolFallbackTypeface::faceLacksGlyph (*juces, c)) << (int) c;
            EXPECT_EQ (SymbolFallbackTypeface::faceLacksGlyph (*own, c), ! fileFace.hasGlyph (c)) << (int) c;
        }
    }
}

TEST (FontFileTypeface, WhatIsNoFontGivesNoFace)
{
    ScopedFolder temp;
    const char text[] = "not a font at all";

    EXPECT_EQ (FontFileTypeface::open (writeFile (temp.folder, "text.ttf", text, sizeof (text)), 0), nullptr);
    EXPECT_EQ (FontFileTypeface::open (writeFile (temp.folder, "empty.otf", text, 0), 0), nullptr);
    EXPECT_EQ (FontFileTypeface::open (temp.folder.getChildFile ("missing.otf"), 0), nullptr);
    EXPECT_EQ (FontFileTypeface::open (temp.folder, 0), nullptr);

    // A face index the file does not have.
    const auto whole = writeFile (temp.folder, "face.otf", BinaryData::UiBook_otf, (size_t) BinaryData::UiBook_otfSize);
    EXPECT_EQ (FontFileTypeface::open (whole, 3), nullptr);

    // Damaged: cut short, or overwritten from some point on. FreeType refuses most such files at once,
    // but opens one whose first tables are whole and reads the rest only to draw: drawing from it must
    // not crash, and gives finite shapes and advances.
    const auto size = (size_t) BinaryData::UiBook_otfSize;
    int opened = 0;
    for (size_t eighth = 1; eighth < 8; ++eighth)
        for (const bool overwritten : { false, true })
        {
            const auto from = size * eighth / 8;
            std::string bytes (static_cast<const char*> (BinaryData::UiBook_otf), overwritten ? size : from);
            for (auto i = from; i < bytes.size(); ++i)
                bytes[i] = (char) (i * 7);

            const auto name = juce::String (overwritten ? "overwritten-" : "cut-") + juce::String ((int) from) + ".otf";
            auto damaged = FontFileTypeface::open (writeFile (temp.folder, name, bytes.data(), bytes.size()), 0);
            if (damaged == nullptr)
                continue;

            ++opened;
            for (const juce::juce_wchar c : { (juce::juce_wchar) 'A', (juce::juce_wchar) 'z', (juce::juce_wchar) 0x0416 })
            {
                const auto drawn = drawnBy (*damaged, c);
                const auto bounds = drawn.outline.getBounds();
                EXPECT_TRUE (std::isfinite (drawn.advance)) << name << " " << (int) c;
                EXPECT_TRUE (bounds.isFinite()) << name << " " << (int) c;
            }
        }

    // Else nothing above was drawn at all.
    EXPECT_GT (opened, 0);
}

TEST (SystemFontFallback, FindsAFaceThatHasTheCharacterInEachScript)
{
    // Faces of the packages the build installs: DejaVu (Cyrillic, Greek) and Droid Sans Fallback (CJK).
    const struct
    {
        const char* script;
        juce::juce_wchar character;
    } cases[] = {
        { "Cyrillic", 0x0416 }, { "Greek", 0x03a9 }, { "Japanese kana", 0x30d9 }, { "Chinese", 0x4f4e },
    };

    for (const auto& c : cases)
        for (const bool bold : { false, true })
        {
            SCOPED_TRACE (juce::String (c.script) + (bold ? " bold" : " regular"));
            const int index = SystemFontFallback::faceFor (c.character, bold);
            ASSERT_GE (index, 0);
            EXPECT_EQ (SystemFontFallback::faceFor (c.character, bold), index);

            auto face = SystemFontFallback::face (index);
            ASSERT_NE (face, nullptr);
            EXPECT_FALSE (SymbolFallbackTypeface::faceLacksGlyph (*face, c.character));
            EXPECT_FALSE (drawnBy (*face, c.character).outline.isEmpty());
        }

    // A name in one script keeps one face.
    EXPECT_EQ (SystemFontFallback::faceFor (0x0411, false), SystemFontFallback::faceFor (0x0416, false));
}

TEST (SystemFontFallback, NothingForCharactersNoFaceMayLend)
{
    const juce::juce_wchar nobodys[] = {
        0x0378,   // unassigned
        0xe000,   // private use
        0xf8ff,   // private use (a logo in some fonts)
        0xf0000,  // supplementary private use A
        0x10fffd, // supplementary private use B
        0xd800,   // a surrogate
        0xfdd0,   // non-characters
        0xffff,
        0x10ffff,
        0x110000, // beyond Unicode
        0x7fffffff,
        0x01,     // controls
        0x85,
    };

    for (const auto c : nobodys)
    {
        EXPECT_EQ (SystemFontFallback::faceFor (c, false), -1) << std::hex << (int) c;
        EXPECT_EQ (SystemFontFallback::faceFor (c, true), -1) << std::hex << (int) c;
    }

    EXPECT_EQ (SystemFontFallback::face (-1), nullptr);
    EXPECT_EQ (SystemFontFallback::face (1 << 20), nullptr);

    // A character with no face of its own still draws as the embedded face's own box.
    auto wrapped = getEmbeddedTypeface (Book);
    ASSERT_NE (wrapped, nullptr);
    EXPECT_FALSE (dynamic_cast<SymbolFallbackTypeface&> (*wrapped).drawsWithSystemFace (0x0378));
    EXPECT_FALSE (dynamic_cast<SymbolFallbackTypeface&> (*wrapped).drawsWithSystemFace (0xe000));
}
