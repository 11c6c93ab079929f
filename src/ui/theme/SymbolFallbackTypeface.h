#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

namespace vorrels::ui::theme
{
/**
    Wraps an embedded face and draws what it lacks. JUCE 7 on Linux shows the face's missing-glyph box
    for a character the face has no glyph for instead of falling back to another font, so every font
    made from the theme goes through this wrapper:
    - the few interface symbols ("✕" U+2715, "↗" U+2197, "▸" U+25B8) are drawn as shapes sized and
      weighted from the face's own glyphs;
    - any other character the face lacks (a preset named in Cyrillic, Greek or CJK) is drawn with the
      glyph of a system face that has it (SystemFontFallback), scaled to the face's capital height;
    - characters no face has keep the face's missing-glyph shape.
    All characters the face has, their advances and kerning are the wrapped face's. Any thread.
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

    /** True when the character is drawn by a system face because this face lacks it. For tests. */
    bool drawsWithSystemFace (juce::juce_wchar character);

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

    /** A glyph of a system face: which face, its own glyph number there and the scale to this face. */
    struct SystemGlyph
    {
        juce::Typeface::Ptr face;
        int glyphNumber = -1;
        float scale = 1.0f;
    };

    const DrawnGlyph* findDrawn (juce::juce_wchar character) const noexcept;
    const DrawnGlyph* findDrawnGlyph (int glyphNumber) const noexcept;
    int systemFaceFor (juce::juce_wchar character);
    float scaleFor (int systemFace);
    SystemGlyph findSystemGlyph (int glyphNumber);
    bool needsHelp (const juce::String& text);

    juce::Typeface::Ptr face;
    std::vector<DrawnGlyph> drawn; // only the symbols the face lacks
    bool bold = false;             // system faces are taken in their bold weight for a bold face

    juce::CriticalSection systemLock; // guards the two maps below
    std::map<juce::juce_wchar, int> systemFaceOf; // -1: the face has it (or nobody has)
    std::map<int, float> systemScales;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SymbolFallbackTypeface)
};
} // namespace vorrels::ui::theme
