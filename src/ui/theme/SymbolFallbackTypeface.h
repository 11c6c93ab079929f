#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vorrels::ui::theme
{
/**
    Wraps an embedded face and draws the few interface symbols it lacks ("✕" U+2715, "↗" U+2197,
    "▸" U+25B8) as shapes sized and weighted from the face's own glyphs. JUCE 7 on Linux shows the
    face's missing-glyph box for such characters instead of falling back to another font, so every
    font made from the theme goes through this wrapper. All other characters, their advances and
    kerning are the wrapped face's.
*/
class SymbolFallbackTypeface final : public juce::Typeface
{
public:
    /** The characters this wrapper can draw when the face lacks them. */
    static constexpr juce::juce_wchar drawnCharacters[] = { 0x2715, 0x2197, 0x25b8 };

    /** Null when face is null. */
    static juce::Typeface::Ptr wrap (juce::Typeface::Ptr face);

    /** True when the face has no glyph of its own for the character (it would show its missing-glyph shape). */
    static bool faceLacksGlyph (juce::Typeface& face, juce::juce_wchar character);

    float getAscent() const override { return face->getAscent(); }
    float getDescent() const override { return face->getDescent(); }
    float getHeightToPointsFactor() const override { return face->getHeightToPointsFactor(); }
    bool isHinted() const override { return face->isHinted(); }

    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                           float fontHeight) override;

private:
    explicit SymbolFallbackTypeface (juce::Typeface::Ptr face);

    struct DrawnGlyph
    {
        juce::juce_wchar character;
        int glyphNumber;
        juce::Path outline; // font height 1, origin on the baseline
        float advance;
    };

    const DrawnGlyph* findDrawn (juce::juce_wchar character) const noexcept;
    const DrawnGlyph* findDrawnGlyph (int glyphNumber) const noexcept;
    bool containsDrawn (const juce::String& text) const noexcept;

    juce::Typeface::Ptr face;
    std::vector<DrawnGlyph> drawn; // only the symbols the face lacks

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SymbolFallbackTypeface)
};
} // namespace vorrels::ui::theme
