/*
 * Wraps a typeface so text lays out and draws even where the face lacks a glyph. The constructor
 * builds the missing interface symbols as paths proportioned from the face's own x, minus and H.
 * Other non-ASCII characters the face lacks are borrowed from system faces via SystemFontFallback.
 * getGlyphPositions encodes each substitute's source in its glyph number, which getOutlineForGlyph
 * and getEdgeTableForGlyph decode. System-face choices and scales are cached under one lock.
 */
#include "ui/theme/SymbolFallbackTypeface.h"

#include "ui/theme/SystemFontFallback.h"

#include <limits>

namespace vorrels::ui::theme
{
namespace
{
// Glyph numbers past the last code point, so they never meet a number the face hands out.
constexpr int firstDrawnGlyphNumber = 0x110000;

// A code point no font maps: asking for it yields the face's missing-glyph shape.
constexpr juce::juce_wchar unmappedCharacter = 0x10ffff;

// Glyphs of system faces: each face gets a block of numbers as large as the code space (JUCE's
// faces number their glyphs by code point), after the drawn symbols' block.
constexpr int firstSystemGlyphNumber = 0x120000, systemGlyphBlock = 0x110000;
// With these numbers the limit is 1925: face 1925's last glyph, 2,146,959,359, still fits an int,
// while face 1926's block would pass the int maximum, hence the final minus one.
constexpr int systemFaceLimit = (std::numeric_limits<int>::max() - firstSystemGlyphNumber) / systemGlyphBlock - 1;

// Height of a capital above the baseline, in units of the font height; 0 when the face lacks "H".
float capitalHeight (juce::Typeface& face)
{
    // No "H" means no capital to measure; 0 makes scaleFor keep a scale of 1.
    if (SymbolFallbackTypeface::faceLacksGlyph (face, 'H'))
        return 0.0f;

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face.getGlyphPositions ("H", glyphs, offsets);
    juce::Path outline;
    if (glyphs.isEmpty() || ! face.getOutlineForGlyph (glyphs.getFirst(), outline))
        return 0.0f;

    // y grows downwards from the baseline, so an "H" whose top is at -0.7 has a capital height of
    // 0.7.
    return -outline.getBounds().getY();
}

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

    // offsets holds one more entry than glyphs and offsets[1] is the first glyph's advance, so
    // fewer than two entries leave the shape empty with glyph number -1.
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
    // Starting guess when the face has no "x": an ascent of 0.9 gives 0.495.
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
        // A bar starting at x 0.1 gives a side bearing of 0.08; one starting at 0.01 gives 0.02.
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
    // Inset by half a stroke so the stroked bars stay right of the side bearing: a bearing of 0.05
    // and a stroke of 0.08 start the square at 0.09.
    const auto left = m.sideBearing + m.stroke * 0.5f;
    const auto top = m.axis - side * 0.5f;

    juce::Path bars;
    bars.startNewSubPath (left, top);
    bars.lineTo (left + side, top + side);
    bars.startNewSubPath (left, top + side);
    bars.lineTo (left + side, top);

    // Square, one stroke and two bearings: x-height 0.4, stroke 0.08 and bearing 0.05 give 0.36 +
    // 0.08 + 0.10 = 0.54.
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
    // The head is one open line along the top and down the right side, so its single mitred corner
    // lands at the box's top-right.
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
    // 85% as wide as tall: an x-height of 0.4 gives a triangle 0.28 tall and 0.238 wide.
    const auto width = height * 0.85f;
    const auto left = m.sideBearing;

    juce::Path triangle;
    // Filled, not stroked, so the advance is just its width plus both bearings.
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

    // U+10FFFF maps in no font, so its glyph is the missing-glyph shape, and a character with the
    // same advance and outline counts as lacking. When the face yields no glyph even for U+10FFFF,
    // the character counts as present.
    const auto missing = shapeOf (face, unmappedCharacter);
    return missing.glyphNumber >= 0 && wanted.advance == missing.advance && wanted.outline == missing.outline;
}

SymbolFallbackTypeface::SymbolFallbackTypeface (juce::Typeface::Ptr wrappedFace)
    : juce::Typeface (wrappedFace->getName(), wrappedFace->getStyle()),
      face (std::move (wrappedFace))
{
    SystemFontFallback::prepare();

    // A style such as "Semi Bold Italic" contains a heavy word, so system faces are then chosen in
    // bold.
    for (auto* heavy : { "Bold", "Semibold", "Semi Bold", "Demi", "Heavy", "Black" })
        bold = bold || face->getStyle().containsIgnoreCase (heavy);

    const auto metrics = measure (*face);
    int nextGlyphNumber = firstDrawnGlyphNumber;

    // Only symbols the face lacks are drawn; their glyph numbers run on from 0x110000, so with all
    // three lacking they get 0x110000 to 0x110002.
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

int SymbolFallbackTypeface::systemFaceFor (juce::juce_wchar character)
{
    // The embedded faces have every ASCII character; nothing below 0x20 is drawn.
    if (character < 0x80)
        return -1;

    // SystemFontFallback is queried while this lock is held; every answer, -1 included, is cached
    // so each character is decided once.
    const juce::ScopedLock lock (systemLock);

    if (const auto known = systemFaceOf.find (character); known != systemFaceOf.end())
        return known->second;

    int index = -1;
    if (faceLacksGlyph (*face, character))
        index = SystemFontFallback::faceFor (character, bold);

    // A face index past the limit would push glyph numbers out of int range, so the character
    // keeps the missing-glyph shape.
    if (index > systemFaceLimit)
        index = -1;

    systemFaceOf.emplace (character, index);
    return index;
}

float SymbolFallbackTypeface::scaleFor (int systemFace)
{
    const juce::ScopedLock lock (systemLock);

    if (const auto known = systemScales.find (systemFace); known != systemScales.end())
        return known->second;

    // Matched by the height of a capital, so a name mixing scripts keeps one size.
    float scale = 1.0f;
    // Own capital 0.7 against theirs 0.5 gives 1.4; against 0.4 it would be 1.75, clamped to 1.5.
    // A system face that is null or lacks "H" keeps 1, and the result is cached per face.
    if (auto other = SystemFontFallback::face (systemFace))
        if (const auto own = capitalHeight (*face), theirs = capitalHeight (*other); own > 0.0f && theirs > 0.0f)
            scale = juce::jlimit (0.75f, 1.5f, own / theirs);

    systemScales.emplace (systemFace, scale);
    return scale;
}

SymbolFallbackTypeface::SystemGlyph SymbolFallbackTypeface::findSystemGlyph (int glyphNumber)
{
    if (glyphNumber < firstSystemGlyphNumber)
        return {};

    // Reverses the encoding: 0x120000 + 2 × 0x110000 + 0x41 decodes to system face 2, glyph 0x41.
    const int systemFace = (glyphNumber - firstSystemGlyphNumber) / systemGlyphBlock;
    return { SystemFontFallback::face (systemFace), (glyphNumber - firstSystemGlyphNumber) % systemGlyphBlock,
             scaleFor (systemFace) };
}

bool SymbolFallbackTypeface::drawsWithSystemFace (juce::juce_wchar character)
{
    return findDrawn (character) == nullptr && systemFaceFor (character) >= 0;
}

// True when any non-ASCII character is drawn or borrowed; false hands the whole text to the face,
// keeping all its kerning.
bool SymbolFallbackTypeface::needsHelp (const juce::String& text)
{
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();

        if (c >= 0x80 && (findDrawn (c) != nullptr || systemFaceFor (c) >= 0))
            return true;
    }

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
    // The last offset is where the last glyph ends, the total advance; 0 when none come back.
    return offsets.isEmpty() ? 0.0f : offsets.getLast();
}

void SymbolFallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs,
                                                juce::Array<float>& xOffsets)
{
    if (! needsHelp (text))
    {
        face->getGlyphPositions (text, glyphs, xOffsets);
        return;
    }

    // Runs of the face's own characters keep its advances and kerning; drawn symbols and characters
    // of system faces sit between them.
    xOffsets.add (0.0f);
    float x = 0.0f;
    auto runStart = text.getCharPointer();

    // Lays out runStart to runEnd with the face in one call and appends its glyphs shifted by x,
    // skipping the run's leading 0 because xOffsets already ends at x; then x moves to the run's
    // end.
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

        const auto c = t.getAndAdvance();

        if (const auto* glyph = findDrawn (c))
        {
            // The run before the symbol is laid out first so the symbol lands at its end; the next
            // run begins after it.
            flushRun (here);
            runStart = t;
            x += glyph->advance;
            glyphs.add (glyph->glyphNumber);
            xOffsets.add (x);
        }
        else if (const int systemFace = systemFaceFor (c); systemFace >= 0)
        {
            auto other = SystemFontFallback::face (systemFace);
            juce::Array<int> theirGlyphs;
            juce::Array<float> theirOffsets;

            if (other != nullptr)
                other->getGlyphPositions (juce::String::charToString (c), theirGlyphs, theirOffsets);

            // Encoding needs an advance and a glyph number inside one 0x110000 block; otherwise
            // nothing is flushed.
            if (theirGlyphs.isEmpty() || theirOffsets.size() < 2 || theirGlyphs.getFirst() < 0
                || theirGlyphs.getFirst() >= systemGlyphBlock)
                continue; // left in the face's run: its missing-glyph shape

            flushRun (here);
            runStart = t;
            // Their advance is scaled like their outline: a glyph 0.6 wide at scale 1.25 advances
            // 0.75.
            x += theirOffsets[1] * scaleFor (systemFace);
            // System face 1, glyph 0x416 encodes as 0x120000 + 0x110000 + 0x416 = 0x230416.
            glyphs.add (firstSystemGlyphNumber + systemFace * systemGlyphBlock + theirGlyphs.getFirst());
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

    if (const auto system = findSystemGlyph (glyphNumber); system.face != nullptr)
    {
        if (! system.face->getOutlineForGlyph (system.glyphNumber, path))
            return false;

        // With the origin on the baseline, scaling about it resizes the borrowed glyph without
        // lifting it off the baseline.
        path.applyTransform (juce::AffineTransform::scale (system.scale));
        return true;
    }

    return face->getOutlineForGlyph (glyphNumber, path);
}

juce::EdgeTable* SymbolFallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                                               float fontHeight)
{
    // The table spans the transformed outline's pixel bounds, one pixel wider on each side; the
    // caller receives the new table.
    if (const auto* glyph = findDrawnGlyph (glyphNumber))
        return new juce::EdgeTable (glyph->outline.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1, 0),
                                    glyph->outline, transform);

    if (const auto system = findSystemGlyph (glyphNumber); system.face != nullptr)
        return system.face->getEdgeTableForGlyph (system.glyphNumber,
                                                  juce::AffineTransform::scale (system.scale).followedBy (transform),
                                                  fontHeight);

    return face->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
}
} // namespace vorrels::ui::theme
