#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorrels::ui::theme
{
/**
    The system's typefaces, asked in turn for characters the embedded faces lack (Cyrillic, Greek,
    CJK, ...). JUCE 7 on Linux draws a missing glyph as the face's box and never falls back to another
    font, so the theme's faces ask here. Sans-serif families with wide coverage are asked first, then
    every other family; the answer for each character is kept. Any thread.
*/
namespace SystemFontFallback
{
/** Index of a system face that has a glyph of its own for the character, in the bold or the regular
    weight where the family has both; -1 when no system face has one. */
int faceFor (juce::juce_wchar character, bool bold);

/** The face of an index faceFor gave; null for any other index. */
juce::Typeface::Ptr face (int index);
} // namespace SystemFontFallback
} // namespace vorrels::ui::theme
