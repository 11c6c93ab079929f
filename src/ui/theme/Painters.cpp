/*
 * Paints the theme's shared surfaces and sets up stock text controls in the palette's colours.
 * Chips build their state from overlays laid one on another, then draw either a focus ring or a
 * border. Cards and wells are a rounded fill with a 1-pixel border. The remaining functions draw a
 * caption line or set the font and colour ids of an editor or label.
 */
#include "ui/theme/Painters.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"

namespace vorrels::ui::theme
{
namespace
{
constexpr float chipCorner = 2.0f;
constexpr float cardCorner = 4.0f;

// A 1-pixel line stroked on the half-pixel sits exactly on the bounds' outer pixels.
juce::Rectangle<float> outlineArea (juce::Rectangle<float> bounds)
{
    // For example, bounds of (0, 0, 40, 20) become (0.5, 0.5, 39, 19), so a 1-pixel stroke covers
    // pixels 0 and 39 across. Sizes below 1 pixel clamp to zero.
    return { bounds.getX() + 0.5f, bounds.getY() + 0.5f,
             juce::jmax (bounds.getWidth() - 1.0f, 0.0f), juce::jmax (bounds.getHeight() - 1.0f, 0.0f) };
}
} // namespace

void paintChipBackground (juce::Graphics& g, juce::Rectangle<float> bounds,
                          bool hovered, bool pressed, bool on, bool focused, bool enabled)
{
    // The on state starts from a slightly brighter base before its tint is laid over it.
    g.setColour (on ? raised.brighter (0.08f) : raised);
    g.fillRoundedRectangle (bounds, chipCorner);

    if (on)
    {
        g.setColour (accentTint);
        g.fillRoundedRectangle (bounds, chipCorner);
        g.setColour (accentDeep);
        // A 2-pixel accent bar along the top edge marks the on state.
        g.fillRect (bounds.withHeight (2.0f));
    }

    // The overlays are drawn in a fixed order: hover, pressed, disabled. The disabled wash is
    // therefore painted last and dims the ones below it.
    if (hovered)
    {
        g.setColour (hoverOverlay);
        g.fillRoundedRectangle (bounds, chipCorner);
    }

    if (pressed)
    {
        g.setColour (pressedOverlay);
        g.fillRoundedRectangle (bounds, chipCorner);
    }

    if (! enabled)
    {
        g.setColour (disabledOverlay);
        g.fillRoundedRectangle (bounds, chipCorner);
    }

    if (focused)
    {
        g.setColour (focus);
        g.drawRoundedRectangle (outlineArea (bounds), chipCorner, 2.0f);
        // Focus draws a 2-pixel ring in place of the state border, so no border is drawn under it.
        return;
    }

    if (! enabled)
        g.setColour (border.withAlpha ((juce::uint8) 71));
    else if (on)
        g.setColour (accent.withAlpha ((juce::uint8) 140));
    else
        g.setColour (border);

    g.drawRoundedRectangle (outlineArea (bounds), chipCorner, 1.0f);
}

void paintCardBackground (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    const auto area = bounds.toFloat();
    g.setColour (surface);
    g.fillRoundedRectangle (area, cardCorner);
    g.setColour (border);
    g.drawRoundedRectangle (outlineArea (area), cardCorner, 1.0f);
}

void paintWellBackground (juce::Graphics& g, juce::Rectangle<int> bounds, float cornerSize)
{
    const auto area = bounds.toFloat();
    g.setColour (well);
    g.fillRoundedRectangle (area, cornerSize);
    g.setColour (border);
    g.drawRoundedRectangle (outlineArea (area), cornerSize, 1.0f);
}

void drawCaption (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& caption, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (makeRoleFont (Caption));
    // This matches roleText (Caption, …), since the Caption role is upper-case.
    g.drawText (caption.toUpperCase(), area.toFloat(), juce::Justification::centredLeft, true);
}

void styleTextEditor (juce::TextEditor& editor, const juce::Font& font, juce::Colour fieldBackground,
                      juce::Colour outline, juce::Colour focusedOutline, juce::Colour textColour,
                      juce::Colour highlight)
{
    editor.setFont (font);
    editor.setColour (juce::TextEditor::backgroundColourId, fieldBackground);
    editor.setColour (juce::TextEditor::textColourId, textColour);
    editor.setColour (juce::TextEditor::outlineColourId, outline);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, focusedOutline);
    editor.setColour (juce::TextEditor::highlightColourId, highlight);
    // Selected text keeps the plain text colour, and the caret takes the focused outline colour.
    editor.setColour (juce::TextEditor::highlightedTextColourId, textColour);
    editor.setColour (juce::CaretComponent::caretColourId, focusedOutline);
}

void configureLabel (juce::Label& label, const juce::String& labelText, const juce::Font& font, juce::Colour colour)
{
    // dontSendNotification keeps label listeners from being called during setup.
    label.setText (labelText, juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour);

    label.setJustificationType (juce::Justification::centredLeft); // repaints only on a change

    // The label takes no clicks, so they pass to whatever lies beneath it.
    label.setInterceptsMouseClicks (false, false);
}
} // namespace vorrels::ui::theme
