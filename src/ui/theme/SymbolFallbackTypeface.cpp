#include "ui/theme/SymbolFallbackTypeface.h"

namespace vorrels::ui::theme
{
namespace
{
// Glyph numbers past the last code point, so they never meet a number the face hands out.
constexpr int firstDrawnGlyphNumber = 0x110000;

// A code point no font maps: asking for it yields the face's missing-glyph shape.
constexpr juce::juce_wchar unmappedCharacter = 0x10ffff;

struct GlyphShape
{
    int glyphNumber = -1;
    float advance = 0.0f;
    juce::Path outline;
};

GlyphShape shapeOf (juce::Typeface& face, juce::juce_wchar character)
{
    GlyphShape shape;
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);

    if (glyphs.isEmpty() || offsets.size() < 2)
        return shape;

    shape.glyphNumber = glyphs.getFirst();
    shape.advance = offsets[1];
    face.getOutlineForGlyph (shape.glyphNumber, shape.outline);
    return shape;
}

/** The proportions the drawn symbols borrow from the face, in units of the font height. */
struct FaceMetrics
{
    float stroke = 0.08f;      // weight of a horizontal bar
    float xHeight = 0.4f;
    float axis = -0.2f;        // vertical centre of the minus sign (y grows downwards)
    float sideBearing = 0.05f;
};

FaceMetrics measure (juce::Typeface& face)
{
    FaceMetrics m;
    m.xHeight = face.getAscent() * 0.55f;

    auto boundsOf = [&face] (juce::juce_wchar c) -> juce::Rectangle<float>
    {
        if (SymbolFallbackTypeface::faceLacksGlyph (face, c))
            return {};

        return shapeOf (face, c).outline.getBounds();
    };

    if (const auto x = boundsOf ('x'); ! x.isEmpty())
        m.xHeight = -x.getY();

    m.axis = -m.xHeight * 0.5f;

    auto bar = boundsOf (0x2212);

    if (bar.isEmpty())
        bar = boundsOf ('-');

    if (! bar.isEmpty())
    {
        m.stroke = bar.getHeight();
        m.axis = bar.getCentreY();
        m.sideBearing = juce::jlimit (0.02f, 0.08f, bar.getX());
    }

    return m;
}

juce::Path strokeOf (const juce::Path& centreLine, float thickness)
{
    juce::Path outline;
    juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (outline, centreLine);
    return outline;
}

// "✕": two crossed bars in a square a little smaller than the x-height, on the minus sign's axis;
// a little larger than the face's "×" so a close button reads as one.
juce::Path drawCross (const FaceMetrics& m, float& advance)
{
    const auto side = m.xHeight * 0.9f;
    const auto left = m.sideBearing + m.stroke * 0.5f;
    const auto top = m.axis - side * 0.5f;

    juce::Path bars;
    bars.startNewSubPath (left, top);
    bars.lineTo (left + side, top + side);
    bars.startNewSubPath (left, top + side);
    bars.lineTo (left + side, top);

    advance = side + m.stroke + 2.0f * m.sideBearing;
    return strokeOf (bars, m.stroke);
}

// "↗": a diagonal shaft with an open, square-cornered head, in a box the size of the cross.
juce::Path drawNorthEastArrow (const FaceMetrics& m, float& advance)
{
    const auto side = m.xHeight * 0.85f;
    const auto head = side * 0.55f;
    const auto left = m.sideBearing + m.stroke * 0.5f;
    const auto top = m.axis - side * 0.5f;
    const auto right = left + side;

    juce::Path shaft;
    shaft.startNewSubPath (left, top + side);
    // Stops short of the tip so the head's mitred corner alone forms the point.
    shaft.lineTo (right - m.stroke * 0.5f, top + m.stroke * 0.5f);

    juce::Path headLine;
    headLine.startNewSubPath (right - head, top);
    headLine.lineTo (right, top);
    headLine.lineTo (right, top + head);

    auto outline = strokeOf (shaft, m.stroke);
    outline.addPath (strokeOf (headLine, m.stroke));

    advance = side + m.stroke + 2.0f * m.sideBearing;
    return outline;
}

// "▸": a small solid triangle pointing right, centred on the axis.
juce::Path drawSmallRightTriangle (const FaceMetrics& m, float& advance)
{
    const auto height = m.xHeight * 0.7f;
    const auto width = height * 0.85f;
    const auto left = m.sideBearing;

    juce::Path triangle;
    triangle.addTriangle (left, m.axis - height * 0.5f, left + width, m.axis, left, m.axis + height * 0.5f);

    advance = width + 2.0f * m.sideBearing;
    return triangle;
}

} // namespace

//==============================================================================
juce::Typeface::Ptr SymbolFallbackTypeface::wrap (juce::Typeface::Ptr face)
{
    if (face == nullptr)
        return {};

    return juce::Typeface::Ptr (new SymbolFallbackTypeface (std::move (face)));
}

bool SymbolFallbackTypeface::faceLacksGlyph (juce::Typeface& face, juce::juce_wchar character)
{
    const auto wanted = shapeOf (face, character);

    if (wanted.glyphNumber < 0)
        return true;

    const auto missing = shapeOf (face, unmappedCharacter);
    return missing.glyphNumber >= 0 && wanted.advance == missing.advance && wanted.outline == missing.outline;
}

SymbolFallbackTypeface::SymbolFallbackTypeface (juce::Typeface::Ptr wrappedFace)
    : juce::Typeface (wrappedFace->getName(), wrappedFace->getStyle()),
      face (std::move (wrappedFace))
{
    const auto metrics = measure (*face);
    int nextGlyphNumber = firstDrawnGlyphNumber;

    for (auto character : drawnCharacters)
    {
        if (! faceLacksGlyph (*face, character))
            continue;

        DrawnGlyph glyph { character, nextGlyphNumber++, {}, 0.0f };

        switch (character)
        {
            case 0x2715: glyph.outline = drawCross (metrics, glyph.advance); break;
            case 0x2197: glyph.outline = drawNorthEastArrow (metrics, glyph.advance); break;
            case 0x25b8: glyph.outline = drawSmallRightTriangle (metrics, glyph.advance); break;
            default: continue;
        }

        drawn.push_back (std::move (glyph));
    }
}

const SymbolFallbackTypeface::DrawnGlyph* SymbolFallbackTypeface::findDrawn (juce::juce_wchar character) const noexcept
{
    for (const auto& glyph : drawn)
        if (glyph.character == character)
            return &glyph;

    return nullptr;
}

bool SymbolFallbackTypeface::containsDrawn (const juce::String& text) const noexcept
{
    if (drawn.empty())
        return false;

    for (auto t = text.getCharPointer(); ! t.isEmpty();)
        if (findDrawn (t.getAndAdvance()) != nullptr)
            return true;

    return false;
}

const SymbolFallbackTypeface::DrawnGlyph* SymbolFallbackTypeface::findDrawnGlyph (int glyphNumber) const noexcept
{
    for (const auto& glyph : drawn)
        if (glyph.glyphNumber == glyphNumber)
            return &glyph;

    return nullptr;
}

float SymbolFallbackTypeface::getStringWidth (const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    getGlyphPositions (text, glyphs, offsets);
    return offsets.isEmpty() ? 0.0f : offsets.getLast();
}

void SymbolFallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs,
                                                juce::Array<float>& xOffsets)
{
    if (! containsDrawn (text))
    {
        face->getGlyphPositions (text, glyphs, xOffsets);
        return;
    }

    // Runs of the face's own characters keep its advances and kerning; drawn symbols sit between them.
    xOffsets.add (0.0f);
    float x = 0.0f;
    auto runStart = text.getCharPointer();

    auto flushRun = [&] (juce::String::CharPointerType runEnd)
    {
        if (runStart == runEnd)
            return;

        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        face->getGlyphPositions (juce::String (runStart, runEnd), runGlyphs, runOffsets);

        for (int i = 0; i < runGlyphs.size() && i + 1 < runOffsets.size(); ++i)
        {
            glyphs.add (runGlyphs.getUnchecked (i));
            xOffsets.add (x + runOffsets.getUnchecked (i + 1));
        }

        if (! runOffsets.isEmpty())
            x += runOffsets.getLast();
    };

    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto here = t;

        if (const auto* glyph = findDrawn (t.getAndAdvance()))
        {
            flushRun (here);
            runStart = t;
            x += glyph->advance;
            glyphs.add (glyph->glyphNumber);
            xOffsets.add (x);
        }
    }

    flushRun (text.getCharPointer().findTerminatingNull());
}

bool SymbolFallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    if (const auto* glyph = findDrawnGlyph (glyphNumber))
    {
        path = glyph->outline;
        return true;
    }

    return face->getOutlineForGlyph (glyphNumber, path);
}

juce::EdgeTable* SymbolFallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                                               float fontHeight)
{
    if (const auto* glyph = findDrawnGlyph (glyphNumber))
        return new juce::EdgeTable (glyph->outline.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1, 0),
                                    glyph->outline, transform);

    return face->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
}
} // namespace vorrels::ui::theme
