#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorrels::ui::theme
{
/** The text with a line break inside every word wider than width (a long path, which has no space to
    wrap at): after a slash, dot, hyphen, underscore or colon in the second half of the piece that fits,
    else after the last character that fits. Each piece is at most width wide in font (one character at
    least). Text that fits is returned as it is. */
juce::String breakLongWords (const juce::String& text, const juce::Font& font, float width);

/** Lays the text out as wrapping text within width: lines break at spaces and inside long words. */
juce::TextLayout wrapText (const juce::String& text, const juce::Font& font, juce::Colour colour, float width,
                           juce::Justification justification = juce::Justification::topLeft);

/**
    How our alert windows (message boxes, questions, the Save As name) hold their contents, in the
    dialog's own units: its icon in the top-left corner inside the margin, the title and message beside
    it wrapping within the dialog (long words broken), the extra components (a text field and its name)
    below, the buttons in a row at the bottom. JUCE's own layout draws the icon partly outside the
    dialog and cuts lines that are wider than the dialog.

    The dialog is as wide as its text wants, up to the room it has on its screen, and as tall as its
    contents; where even the whole room is too small, the text is set smaller until it fits.
*/
namespace AlertLayout
{
constexpr int margin = 20;
constexpr int iconSize = 48;
constexpr int iconGap = 16;       // between the icon and the text
constexpr int nameHeight = 18;    // room above a text field for its name, which the window draws
constexpr int gap = 10;           // between the text, the extra components and the button row
constexpr int buttonGap = 16;     // between two buttons
constexpr int screenMargin = 12;  // kept free around the dialog on its screen

/** Where the icon and the text of an alert of this width are drawn. */
struct Parts
{
    juce::Rectangle<float> icon; // empty without an icon
    juce::Rectangle<float> textArea;
    juce::TextLayout text;       // the title, a blank line and the message
};

/** The parts of the alert at width, with its fonts scaled by the text scale layOut chose (1 before). */
Parts partsOf (juce::AlertWindow& alert, int width);

/** Sizes the alert (its top-left corner stays) and lays its children out for the largest size room
    allows, in the alert's units. */
void layOut (juce::AlertWindow& alert, juce::Rectangle<int> room);

/** The room the alert has on the screen of anchor (or of the main display without one), in the alert's
    units: the display's work area less screenMargin all round. */
juce::Rectangle<int> roomOnScreen (const juce::AlertWindow& alert, const juce::Component* anchor);

/** Lays the alert out for its screen and centres it on anchor (the active window without one). Call it
    once its buttons and fields are added, before it is shown. */
void fit (juce::AlertWindow& alert, juce::Component* anchor);

/** Draws the background, outline, icon and text of an alert laid out as above. */
void paint (juce::Graphics& g, juce::AlertWindow& alert);
} // namespace AlertLayout
} // namespace vorrels::ui::theme
