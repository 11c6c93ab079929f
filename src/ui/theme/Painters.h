#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorrels::ui::theme
{
/**
    Background of every chip-like control (buttons, combo boxes, value chips, wave cells, source chips,
    segment cells, tab and header buttons): body, switched-on tint and strip, hover, press and disabled
    washes, then the outline (2-pixel focus outline when focused).
*/
void paintChipBackground (juce::Graphics& g, juce::Rectangle<float> bounds,
                          bool hovered, bool pressed, bool on, bool focused, bool enabled);

/** A card: rounded surface fill with a 1-pixel border. */
void paintCardBackground (juce::Graphics& g, juce::Rectangle<int> bounds);

/** An inset display (scope, curves, previews): rounded well fill with a 1-pixel border. */
void paintWellBackground (juce::Graphics& g, juce::Rectangle<int> bounds, float cornerSize);

/** One upper-case line in the Caption role, centred-left, with an ellipsis when it does not fit. */
void drawCaption (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& caption, juce::Colour colour);

/** Styles an inline text field; the font applies to text typed from then on. */
void styleTextEditor (juce::TextEditor& editor, const juce::Font& font, juce::Colour fieldBackground,
                      juce::Colour outline, juce::Colour focusedOutline, juce::Colour textColour,
                      juce::Colour highlight);

/** A static label: text (no notification), font, colour, centred-left, transparent to the mouse. */
void configureLabel (juce::Label& label, const juce::String& labelText, const juce::Font& font, juce::Colour colour);
} // namespace vorrels::ui::theme
