#pragma once

#include "ui/theme/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>

namespace vorrels::ui::widgets
{
// Pieces the section cards and displays share: row layout, frames, titles and knob attachments.

/**
    What is left of one row of a card while its controls take their widths from either end: every
    width is limited to what is left, and so is every gap.
*/
struct RowCursor
{
    int left = 0, right = 0; // the span still free, [left, right)

    int remaining() const noexcept { return std::max (right - left, 0); }

    /** Takes up to width from the left end; returns the span taken. */
    juce::Range<int> takeLeft (int width) noexcept
    {
        const int got = std::clamp (width, 0, remaining());
        left += got;
        return { left - got, left };
    }

    /** Takes up to width from the right end; returns the span taken. */
    juce::Range<int> takeRight (int width) noexcept
    {
        const int got = std::clamp (width, 0, remaining());
        right -= got;
        return { right, right + got };
    }

    void gapLeft (int gap) noexcept { left += std::clamp (gap, 0, remaining()); }
    void gapRight (int gap) noexcept { right -= std::clamp (gap, 0, remaining()); }
};

/** A control of width wanted placed centred on the span it got (the span may be narrower). */
inline juce::Rectangle<int> centredOn (juce::Range<int> got, int wanted, int y, int height) noexcept
{
    return { got.getStart() + (got.getLength() - wanted) / 2, y, wanted, height };
}

/** One line of text in a font role, with an ellipsis when it does not fit. */
inline void drawRoleText (juce::Graphics& g, theme::FontRole role, const juce::String& text, juce::Colour colour,
                          juce::Rectangle<int> area, juce::Justification justification)
{
    g.setColour (colour);
    g.setFont (theme::makeRoleFont (role));
    g.drawText (theme::roleText (role, text), area, justification, true);
}

/** A rounded rectangle filled with fill, with an outline of outlineWidth on its half-pixel inset edge. */
inline void paintRoundedFrame (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour fill, juce::Colour outline,
                               float corner, float outlineWidth = 1.0f)
{
    const auto a = area.toFloat();
    g.setColour (fill);
    g.fillRoundedRectangle (a, corner);
    g.setColour (outline);
    g.drawRoundedRectangle (a.getX() + 0.5f, a.getY() + 0.5f, std::max (a.getWidth() - 1.0f, 0.0f),
                            std::max (a.getHeight() - 1.0f, 0.0f), corner, outlineWidth);
}
} // namespace vorrels::ui::widgets
