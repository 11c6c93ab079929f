#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorrels::ui::theme
{
/** The six typefaces embedded in the program. */
enum EmbeddedTypeface : int
{
    Book = 0,
    BookItalic,
    Semibold,
    Bold,
    WideBook,
    WideBold
};

/** Index into the font-role table; every interface text is drawn in one of these roles. */
enum FontRole : int
{
    Wordmark = 0,
    Title,
    Heading,
    Body,
    Small,
    Value,
    Caption,
    Micro,
    SourceLabel,
    Display
};

/** How a role's text is set: its face (and the family to ask for by name when that face cannot be made),
    its size, its letter spacing and its case. */
struct RoleTypesetting
{
    int typeface;               // an EmbeddedTypeface
    const char* fallbackFamily; // used by name when the embedded face cannot be made
    const char* fallbackStyle;
    float height;               // pixels
    float tracking;             // pixels of extra letter spacing at that height
    bool upperCase;             // the role shows its text in capitals
};

/** The role's row; any index outside 0 to 9 gives the Body row. */
RoleTypesetting getFontRole (FontRole role) noexcept;

/**
    The embedded face, made from its resource bytes on first use and kept until the program exits;
    null for an index outside 0 to 5 or when the bytes cannot be made into a face. The face draws the
    few interface symbols its font file lacks (see SymbolFallbackTypeface). Message thread.
*/
juce::Typeface::Ptr getEmbeddedTypeface (EmbeddedTypeface face);

/** The role's font, from its embedded face or, failing that, its fallback family by name. Cheap: make one per paint. */
juce::Font makeRoleFont (FontRole role);

/** The text as the role shows it: upper-cased for upper-case roles. */
juce::String roleText (FontRole role, const juce::String& text);

/** Width in whole pixels (rounded up) of the role's text drawn in the role's font. */
int textWidth (FontRole role, const juce::String& text);

/** Makes a face from font-file bytes; null when they are not a usable font. Exposed for tests. */
juce::Typeface::Ptr makeTypefaceFromMemory (const void* data, size_t size);
} // namespace vorrels::ui::theme
