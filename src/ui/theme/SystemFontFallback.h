#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorrels::ui::theme
{
/**
    The system's typefaces, asked for characters the embedded faces lack (Cyrillic, Greek, CJK, ...).
    JUCE 7 on Linux draws a missing glyph as the face's box and never falls back to another font, so the
    theme's faces ask here. fontconfig names the face that has the character (sans-serif preferred, the
    bold weight for bold text); that one face is opened from its file by our own FreeType reader
    (FontFileTypeface), at the index fontconfig gives. A face chosen for one character is tried first
    for the others of its Unicode block, so a name in one script keeps one face; every answer is kept.
    Private-use code points, surrogates and non-characters never borrow a face. Any thread.
*/
namespace SystemFontFallback
{
/** Starts loading the system's font list on a thread of its own, so that a character asked for later
    waits at most for the rest of that loading. Cheap to call again. */
void prepare();

/** Index of a system face that has a glyph of its own for the character, in the bold or the regular
    weight where the family has both; -1 when no system face has one. */
int faceFor (juce::juce_wchar character, bool bold);

/** The face of an index faceFor gave; null for any other index. */
juce::Typeface::Ptr face (int index);
} // namespace SystemFontFallback
} // namespace vorrels::ui::theme
