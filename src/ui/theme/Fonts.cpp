#include "ui/theme/Fonts.h"

#include "ui/theme/SymbolFallbackTypeface.h"

#include "BinaryData.h"

#include <cmath>
#include <iterator>

#if JUCE_LINUX || JUCE_BSD
 #include <ft2build.h>
 #include FT_FREETYPE_H
#endif

namespace vorrels::ui::theme
{
namespace
{
constexpr RoleTypesetting roleTable[] = {
    { Semibold, "Inter", "Semi Bold", 12.0f, 0.96f, false },          // Wordmark
    { WideBold, "Inter", "Bold", 20.0f, 0.0f, false },                // Title
    { Semibold, "Inter", "Medium", 13.0f, 0.5f, true },               // Heading
    { Book, "Inter", "Regular", 14.0f, 0.0f, false },                 // Body
    { Book, "Inter", "Regular", 11.0f, 0.0f, false },                 // Small
    { WideBook, "JetBrains Mono", "Regular", 11.0f, 0.0f, false },    // Value
    { WideBold, "JetBrains Mono", "Medium", 10.0f, 1.2f, true },      // Caption
    { WideBold, "JetBrains Mono", "Medium", 9.0f, 1.08f, true },      // Micro
    { WideBold, "JetBrains Mono", "Medium", 10.0f, 1.2f, true },      // SourceLabel
    { WideBold, "Inter", "Bold", 28.0f, 0.0f, false },                // Display
};

constexpr int numRoles = (int) std::size (roleTable);

// JUCE 7's FreeType loader dereferences a null face when the bytes are not a font, so on these
// platforms the bytes are tried with FreeType first, exactly as JUCE will open them.
bool freeTypeAccepts ([[maybe_unused]] const void* data, [[maybe_unused]] size_t size)
{
   #if JUCE_LINUX || JUCE_BSD
    FT_Library library = nullptr;

    if (FT_Init_FreeType (&library) != 0)
        return false;

    FT_Face face = nullptr;
    const bool accepted = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) == 0;

    if (face != nullptr)
        FT_Done_Face (face);

    FT_Done_FreeType (library);
    return accepted;
   #else
    return true;
   #endif
}

juce::Typeface::Ptr makeEmbeddedFace (EmbeddedTypeface face)
{
    struct Resource
    {
        const char* data;
        int size;
    };

    const Resource resources[] = {
        { BinaryData::UiBook_otf, BinaryData::UiBook_otfSize },
        { BinaryData::UiBookItalic_otf, BinaryData::UiBookItalic_otfSize },
        { BinaryData::UiSemibold_otf, BinaryData::UiSemibold_otfSize },
        { BinaryData::UiBold_otf, BinaryData::UiBold_otfSize },
        { BinaryData::UiWideBook_otf, BinaryData::UiWideBook_otfSize },
        { BinaryData::UiWideBold_otf, BinaryData::UiWideBold_otfSize },
    };

    const auto& resource = resources[face];
    return SymbolFallbackTypeface::wrap (makeTypefaceFromMemory (resource.data, (size_t) resource.size));
}

// One static per face: each is parsed only when first asked for, initialised thread-safely,
// and released at program exit.
template <EmbeddedTypeface face>
juce::Typeface::Ptr sharedFace()
{
    static const juce::Typeface::Ptr typeface = makeEmbeddedFace (face);
    return typeface;
}
} // namespace

juce::Typeface::Ptr makeTypefaceFromMemory (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || ! freeTypeAccepts (data, size))
        return {};

    // The first typeface JUCE makes, of any kind, builds JUCE's list of every installed font file (it
    // reads fonts.conf and opens each file in its folders): the first embedded face pays for that.
    auto typeface = juce::Typeface::createSystemTypefaceFor (data, size);

    // A face the platform cannot read may still come back, only without a name.
    if (typeface == nullptr || typeface->getName().isEmpty())
        return {};

    return typeface;
}

RoleTypesetting getFontRole (FontRole role) noexcept
{
    return roleTable[role >= 0 && role < numRoles ? role : Body];
}

juce::Typeface::Ptr getEmbeddedTypeface (EmbeddedTypeface face)
{
    switch (face)
    {
        case Book: return sharedFace<Book>();
        case BookItalic: return sharedFace<BookItalic>();
        case Semibold: return sharedFace<Semibold>();
        case Bold: return sharedFace<Bold>();
        case WideBook: return sharedFace<WideBook>();
        case WideBold: return sharedFace<WideBold>();
    }

    return {};
}

juce::Font makeRoleFont (FontRole role)
{
    const auto typesetting = getFontRole (role);
    juce::Font font;

    if (auto face = getEmbeddedTypeface (static_cast<EmbeddedTypeface> (typesetting.typeface)))
    {
        font = juce::Font (face);
        font.setHeight (typesetting.height);
    }
    else
    {
        font = juce::Font (typesetting.fallbackFamily, typesetting.height, juce::Font::plain);

        if (juce::String (typesetting.fallbackStyle) != "Regular")
            font.setTypefaceStyle (typesetting.fallbackStyle);
    }

    if (typesetting.tracking != 0.0f && typesetting.height > 0.0f)
        font.setExtraKerningFactor (typesetting.tracking / typesetting.height);

    return font;
}

juce::String roleText (FontRole role, const juce::String& text)
{
    return getFontRole (role).upperCase ? text.toUpperCase() : text;
}

int textWidth (FontRole role, const juce::String& text)
{
    // JUCE 7 has no static GlyphArrangement::getStringWidth; this is what it measures: the line's
    // bounding box with whitespace included.
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (makeRoleFont (role), roleText (role, text), 0.0f, 0.0f);
    const auto width = arrangement.getBoundingBox (0, -1, true).getWidth();
    return (int) std::ceil (width);
}
} // namespace vorrels::ui::theme
