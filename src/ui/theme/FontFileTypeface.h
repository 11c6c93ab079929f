#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace vorrels::ui::theme
{
/**
    One face of a font file on disk, read with FreeType by us: the very file and face index fontconfig
    named. JUCE 7's own typefaces on Linux are found by family and style in JUCE's list of every
    installed font file, or made from a whole file's bytes in memory (a collection's first face only).
    Any format FreeType reads (TrueType, OpenType, collections). Glyph outlines are loaded on first use
    and kept. A character the face lacks gets the face's missing-glyph shape, as JUCE's faces do. Any
    thread.
*/
class FontFileTypeface final : public juce::CustomTypeface
{
public:
    /** Null when the file holds no scalable outline face at that index. faceIndex is FreeType's (a
        collection's face in the low 16 bits, a named instance above). */
    static juce::Typeface::Ptr open (const juce::File& file, int faceIndex);

    ~FontFileTypeface() override;

    /** True when the face maps the character to a glyph of its own. */
    bool hasGlyph (juce::juce_wchar character);

    bool loadGlyphIfPossible (juce::juce_wchar character) override;

private:
    struct FreeTypeFace;
    explicit FontFileTypeface (std::unique_ptr<FreeTypeFace> face);

    std::unique_ptr<FreeTypeFace> freeType;
    juce::CriticalSection lock; // FreeType faces are not safe to use from two threads at once

    // No leak detector: the faces live in a static that outlives its counter.
    JUCE_DECLARE_NON_COPYABLE (FontFileTypeface)
};
} // namespace vorrels::ui::theme
