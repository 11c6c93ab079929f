/*
 * Loads one face of a font file with FreeType and serves it as a JUCE custom typeface whose units
 * are fractions of the face's ascender-to-descender height. open builds the FreeType state, checks
 * that the face has scalable outlines and a Unicode map, and hands ownership to the typeface.
 * Outlines are read in raw font units, so each glyph's size comes only from unitsToHeight.
 * hasGlyph and loadGlyphIfPossible take the same lock before touching the face.
 */
#include "ui/theme/FontFileTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace vorrels::ui::theme
{
// Owns the library and the face made from it. The destructor frees the face before the library,
// because the face belongs to that library.
struct FontFileTypeface::FreeTypeFace
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // For example, ascender 800 and descender -200 give a height of 1000 and a factor of 0.001.
    float unitsToHeight = 1.0f; // font units to units of the font height (ascender to descender)

    ~FreeTypeFace()
    {
        if (face != nullptr)
            FT_Done_Face (face);

        if (library != nullptr)
            FT_Done_FreeType (library);
    }
};

namespace
{
/** Builds a JUCE path from a FreeType outline in font units: y flipped, scaled to the font height. */
struct OutlineToPath
{
    juce::Path& path;
    float scale;
    // Set once a contour has begun, so that the next move or the end of the outline can close it.
    bool open = false;

    // JUCE's y runs downward and FreeType's runs upward, so y is negated while both coordinates
    // are scaled.
    juce::Point<float> at (const FT_Vector* v) const { return { (float) v->x * scale, (float) -v->y * scale }; }

    static OutlineToPath& of (void* user) { return *static_cast<OutlineToPath*> (user); }

    // FreeType starts each contour with a move, so the contour before it is closed first. Every
    // callback returns 0, because a non-zero value would stop FT_Outline_Decompose.
    static int moveTo (const FT_Vector* to, void* user)
    {
        auto& self = of (user);
        if (self.open)
            self.path.closeSubPath();

        self.path.startNewSubPath (self.at (to));
        self.open = true;
        return 0;
    }

    static int lineTo (const FT_Vector* to, void* user)
    {
        of (user).path.lineTo (of (user).at (to));
        return 0;
    }

    // A FreeType conic is a quadratic Bézier with one control point.
    static int conicTo (const FT_Vector* control, const FT_Vector* to, void* user)
    {
        auto& self = of (user);
        self.path.quadraticTo (self.at (control), self.at (to));
        return 0;
    }

    static int cubicTo (const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
    {
        auto& self = of (user);
        self.path.cubicTo (self.at (control1), self.at (control2), self.at (to));
        return 0;
    }
};
} // namespace

juce::Typeface::Ptr FontFileTypeface::open (const juce::File& file, int faceIndex)
{
    // Each typeface gets its own FreeType library, so no FreeType state is shared between faces.
    auto freeType = std::make_unique<FreeTypeFace>();

    if (FT_Init_FreeType (&freeType->library) != 0)
    {
        // Reset so that the destructor does not free a library that was never made.
        freeType->library = nullptr;
        return {};
    }

    if (FT_New_Face (freeType->library, file.getFullPathName().toRawUTF8(), (FT_Long) faceIndex, &freeType->face) != 0)
    {
        freeType->face = nullptr;
        return {};
    }

    const auto* face = freeType->face;
    // The descender is negative, so this is the full height, for example 800 - (-200) = 1000.
    const auto height = (float) face->ascender - (float) face->descender;

    // Any early return here drops freeType, which frees the face and the library that are already
    // open.
    if (! FT_IS_SCALABLE (face) || height <= 0.0f || FT_Select_Charmap (freeType->face, FT_ENCODING_UNICODE) != 0)
        return {};

    freeType->unitsToHeight = 1.0f / height;
    return juce::Typeface::Ptr (new FontFileTypeface (std::move (freeType)));
}

FontFileTypeface::FontFileTypeface (std::unique_ptr<FreeTypeFace> face) : freeType (std::move (face))
{
    const auto* ft = freeType->face;
    // The ascent is given in units of the height: 800 × 0.001 = 0.8.
    setCharacteristics (juce::String::fromUTF8 (ft->family_name != nullptr ? ft->family_name : ""),
                        juce::String::fromUTF8 (ft->style_name != nullptr ? ft->style_name : ""),
                        (float) ft->ascender * freeType->unitsToHeight, L' ');
}

FontFileTypeface::~FontFileTypeface() = default;

bool FontFileTypeface::hasGlyph (juce::juce_wchar character)
{
    const juce::ScopedLock scoped (lock);
    return FT_Get_Char_Index (freeType->face, (FT_ULong) character) != 0;
}

bool FontFileTypeface::loadGlyphIfPossible (juce::juce_wchar character)
{
    const juce::ScopedLock scoped (lock);
    auto* face = freeType->face;

    // Index 0 is the missing-glyph shape: kept for a character the face lacks, as JUCE's own faces keep
    // it, so that the character shows this face's box rather than a glyph of JUCE's fallback font.
    const auto glyphIndex = FT_Get_Char_Index (face, (FT_ULong) character);

    // NO_SCALE loads raw font units, which unitsToHeight then scales. Hinting and bitmaps are
    // skipped so that only the plain outline is read.
    if (FT_Load_Glyph (face, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING | FT_LOAD_IGNORE_TRANSFORM) != 0
        || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;

    juce::Path outline;
    OutlineToPath builder { outline, freeType->unitsToHeight };
    FT_Outline_Funcs funcs {};
    funcs.move_to = &OutlineToPath::moveTo;
    funcs.line_to = &OutlineToPath::lineTo;
    funcs.conic_to = &OutlineToPath::conicTo;
    funcs.cubic_to = &OutlineToPath::cubicTo;

    if (FT_Outline_Decompose (&face->glyph->outline, &funcs, &builder) != 0)
        return false;

    // The last contour gets no following move, so it is closed here.
    if (builder.open)
        outline.closeSubPath();

    // The advance uses the same scale, so a 600-unit advance becomes 0.6 of the font height.
    addGlyph (character, outline, (float) face->glyph->metrics.horiAdvance * freeType->unitsToHeight);
    return true;
}
} // namespace vorrels::ui::theme
