/*
 * Sizes, places and paints JUCE alert windows so that every word of their text fits. Words too
 * long for the line are split, the width is chosen from the text length and the room on screen,
 * and the text is scaled down in steps when even the full room is too short. partsOf computes the
 * icon rectangle and the text layout for a width, using a text scale stored as a property on the
 * alert. layOut calls partsOf repeatedly to settle the size, then places the message label, the
 * extra children and the buttons. paint calls partsOf again at the final width, so drawing matches
 * the layout.
 */
#include "ui/theme/AlertLayout.h"

#include <cmath>

namespace vorrels::ui::theme
{
namespace
{
// Carries the text scale that layOut chooses through to later partsOf calls from paint.
const juce::Identifier textScaleKey ("vorrelsAlertTextScale");

// Characters after which a split word is preferably cut, so a path or dotted name breaks at its
// separators.
bool isBreakAfter (juce::juce_wchar c)
{
    return c == '/' || c == '\\' || c == '.' || c == '-' || c == '_' || c == ':';
}

/** The longest head of word (one character at least) no wider than width in font. */
int charactersThatFit (const juce::String& word, const juce::Font& font, float width)
{
    // Binary search over head lengths from 2 up; fits starts at 1, so every piece has at least one
    // character and the caller always advances. Example: six characters of 10 px each in 35 px
    // give 3.
    int fits = 1, low = 2, high = word.length();
    while (low <= high)
    {
        const auto middle = (low + high) / 2;
        if (font.getStringWidthFloat (word.substring (0, middle)) <= width)
        {
            fits = middle;
            low = middle + 1;
        }
        else
        {
            high = middle - 1;
        }
    }
    return fits;
}

void appendBroken (juce::String& out, juce::String word, const juce::Font& font, float width)
{
    // A single character is never split further, even when it is wider than width.
    while (word.length() > 1 && font.getStringWidthFloat (word) > width)
    {
        const auto fits = charactersThatFit (word, font, width);
        auto cut = fits;
        // Looks back for a break character only in the latter half of the piece. Example: fits 10
        // checks word[9] down to word[5]; a '/' at index 7 gives cut 8, so the '/' ends the first
        // piece.
        for (int i = fits; i > fits / 2; --i)
        {
            if (isBreakAfter (word[i - 1]))
            {
                cut = i;
                break;
            }
        }
        out << word.substring (0, cut) << '\n';
        word = word.substring (cut);
    }
    out << word;
}

/** The alert's message: JUCE 7 keeps it private, and tells it only in the description it gives screen
    readers ("title. message"). */
juce::String messageOf (const juce::AlertWindow& alert)
{
    // If the description does not start with "title. ", no message is taken and only the title is
    // shown.
    const auto description = alert.getDescription();
    const auto prefix = alert.getName() + ". ";
    return description.startsWith (prefix) ? description.substring (prefix.length()) : juce::String();
}

float textScaleOf (const juce::AlertWindow& alert)
{
    // Defaults to 1.0 when layOut has not set a scale.
    return (float) (double) alert.getProperties().getWithDefault (textScaleKey, 1.0);
}

juce::Font scaled (juce::Font font, float scale)
{
    font.setHeight (font.getHeight() * scale);
    return font;
}

void paintIcon (juce::Graphics& g, juce::MessageBoxIconType type, juce::Rectangle<float> area)
{
    // JUCE's own shapes and colours: a triangle with "!" cut out, or a disc with "i" or "?".
    juce::Path icon;
    juce::juce_wchar character = '?';
    juce::Colour colour (0xff00b0b9);

    // The warning type gets the triangle, the info type a disc with 'i', and every other type a
    // disc with '?'.
    if (type == juce::MessageBoxIconType::WarningIcon)
    {
        icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(),
                          area.getBottom());
        icon = icon.createPathWithRoundedCorners (5.0f);
        character = '!';
        colour = juce::Colour (0x66ff2a00);
    }
    else
    {
        icon.addEllipse (area);
        character = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        colour = colour.withAlpha (0.4f);
    }

    juce::GlyphArrangement glyph;
    glyph.addFittedText ({ area.getHeight() * 0.9f, juce::Font::bold }, juce::String::charToString (character),
                         area.getX(), area.getY() + area.getHeight() * 0.1f, area.getWidth(), area.getHeight() * 0.9f,
                         juce::Justification::centred, 1);
    glyph.createPath (icon);

    // The glyph outline shares the path with the shape, so even-odd filling leaves their overlap
    // empty and the character appears cut out.
    icon.setUsingNonZeroWinding (false);
    g.setColour (colour);
    g.fillPath (icon);
}
} // namespace

juce::String breakLongWords (const juce::String& text, const juce::Font& font, float width)
{
    // The negated test also returns text unchanged for a NaN width.
    if (! (width > 0.0f))
        return text;

    juce::String out, word;
    out.preallocateBytes (text.getNumBytesAsUTF8() + 16);
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // Whitespace is copied as it is, and each run of other characters is one word. Consecutive
        // whitespace gives empty words, which append nothing.
        if (juce::CharacterFunctions::isWhitespace (c))
        {
            appendBroken (out, word, font, width);
            word.clear();
            out << juce::String::charToString (c);
        }
        else
        {
            word << juce::String::charToString (c);
        }
    }
    // Flushes the word after the last whitespace.
    appendBroken (out, word, font, width);
    return out;
}

// Splits over-long words first, so the layout's own wrapping at width never has to overflow a
// line.
juce::TextLayout wrapText (const juce::String& text, const juce::Font& font, juce::Colour colour, float width,
                           juce::Justification justification)
{
    juce::AttributedString attributed;
    attributed.setJustification (justification);
    attributed.append (breakLongWords (text, font, width), font, colour);

    juce::TextLayout layout;
    layout.createLayout (attributed, width);
    return layout;
}

namespace AlertLayout
{
Parts partsOf (juce::AlertWindow& alert, int width)
{
    auto& look = alert.getLookAndFeel();
    const auto scale = textScaleOf (alert);
    const auto titleFont = scaled (look.getAlertWindowTitleFont(), scale);
    const auto messageFont = scaled (look.getAlertWindowMessageFont(), scale);
    const auto colour = alert.findColour (juce::AlertWindow::textColourId);
    const bool hasIcon = alert.getAlertType() != juce::MessageBoxIconType::NoIcon;

    Parts parts;
    const auto textLeft = margin + (hasIcon ? iconSize + iconGap : 0);
    if (hasIcon)
        parts.icon = { (float) margin, (float) margin, (float) iconSize, (float) iconSize };

    // Kept at 1 px or more, so a very narrow alert still gets a positive layout width.
    const auto textWidth = (float) juce::jmax (1, width - textLeft - margin);
    juce::AttributedString text;
    // Without an icon the text is centred; with one it sits left-aligned beside it.
    text.setJustification (hasIcon ? juce::Justification::topLeft : juce::Justification::centredTop);
    text.append (breakLongWords (alert.getName(), titleFont, textWidth), titleFont, colour);
    // A blank line separates title and message, and a whitespace-only message is left out.
    if (const auto message = messageOf (alert); message.containsNonWhitespaceChars())
        text.append ("\n\n" + breakLongWords (message, messageFont, textWidth), messageFont, colour);

    parts.text.createLayout (text, textWidth);
    parts.textArea = { (float) textLeft, (float) margin, textWidth, parts.text.getHeight() };
    return parts;
}

void layOut (juce::AlertWindow& alert, juce::Rectangle<int> room)
{
    juce::Array<juce::Component*> buttons, extras;
    juce::Label* messageLabel = nullptr; // JUCE's invisible copy of the message, for screen readers
    for (auto* child : alert.getChildren())
    {
        // Every text button counts as a button, the first label is taken as the message label, and
        // every other child is placed as an extra.
        if (dynamic_cast<juce::TextButton*> (child) != nullptr)
            buttons.add (child);
        else if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && messageLabel == nullptr)
            messageLabel = label;
        else
            extras.add (child);
    }

    int buttonsWidth = 0, buttonHeight = 0;
    for (auto* button : buttons)
    {
        // Buttons sit side by side with buttonGap between them; the row height is the tallest
        // button's height.
        buttonsWidth += (buttonsWidth > 0 ? buttonGap : 0) + button->getWidth();
        buttonHeight = juce::jmax (buttonHeight, button->getHeight());
    }

    int extrasHeight = 0;
    for (auto* extra : extras)
        extrasHeight += nameHeight + extra->getHeight() + gap;

    // Fills parts as a side effect, so after the last call parts holds the layout that is then
    // placed.
    const auto heightAt = [&] (int width, Parts& parts)
    {
        parts = partsOf (alert, width);
        const auto top = margin + (int) std::ceil (juce::jmax (parts.textArea.getHeight(), parts.icon.getHeight()));
        return top + gap + extrasHeight + (buttons.isEmpty() ? 0 : buttonHeight) + margin;
    };

    // As wide as the text wants (longer texts wider), at least as wide as the buttons, up to the room.
    alert.getProperties().set (textScaleKey, 1.0);
    auto& look = alert.getLookAndFeel();
    const auto messageFont = look.getAlertWindowMessageFont();
    const auto oneLine = juce::jmax (look.getAlertWindowTitleFont().getStringWidthFloat (alert.getName()),
                                     messageFont.getStringWidthFloat (messageOf (alert)));
    // Grows with the square root of text area: the longest one-line width times the font height.
    // Example: height 15 and 1000 px of text give round(2 × √15000) + 120 = 365, inside the
    // 240–520 limits.
    const auto wantedTextWidth = juce::jlimit (240, 520, juce::roundToInt (2.0f * std::sqrt (messageFont.getHeight() * oneLine)) + 120);
    const bool hasIcon = alert.getAlertType() != juce::MessageBoxIconType::NoIcon;
    const auto textLeft = margin + (hasIcon ? iconSize + iconGap : 0);
    // At least 360, the buttons' width or the wanted text width, whichever is largest, but never
    // wider than the room.
    auto width = juce::jmin (room.getWidth(), juce::jmax (360, buttonsWidth + 2 * margin, textLeft + wantedTextWidth + margin));

    Parts parts;
    auto height = heightAt (width, parts);
    // Widening to the whole room is tried only when too tall and not already at full width.
    if (height > room.getHeight() && width < room.getWidth())
    {
        width = room.getWidth();
        height = heightAt (width, parts);
    }

    // Where even the whole room is too small the text is set smaller: every word stays in the dialog.
    for (auto scale = 0.9; height > room.getHeight() && scale > 0.3; scale *= 0.9)
    {
        // Steps the scale through 0.9, 0.81 and on, stopping once the alert fits or the scale is
        // no longer above 0.3. That is at most 11 steps, so the height can still exceed the room.
        alert.getProperties().set (textScaleKey, scale);
        height = heightAt (width, parts);
    }

    alert.setSize (width, height);

    // Matches the screen readers' label to where the text is drawn.
    if (messageLabel != nullptr)
        messageLabel->setBounds (parts.textArea.getSmallestIntegerContainer());

    auto y = margin + (int) std::ceil (juce::jmax (parts.textArea.getHeight(), parts.icon.getHeight())) + gap;
    for (auto* extra : extras)
    {
        y += nameHeight;
        extra->setBounds (margin, y, width - 2 * margin, extra->getHeight());
        y += extra->getHeight() + gap;
    }

    // The buttons are centred across the width and set along the bottom margin, each centred
    // vertically in the row of the tallest button.
    auto x = (width - buttonsWidth) / 2;
    for (auto* button : buttons)
    {
        button->setTopLeftPosition (x, height - margin - buttonHeight + (buttonHeight - button->getHeight()) / 2);
        x += button->getWidth() + buttonGap;
    }
}

juce::Rectangle<int> roomOnScreen (const juce::AlertWindow& alert, const juce::Component* anchor)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // Uses the display that holds the anchor, or the primary display when there is no anchor.
    const auto* display = anchor != nullptr ? displays.getDisplayForRect (anchor->getScreenBounds())
                                            : displays.getPrimaryDisplay();
    if (display == nullptr)
        return { 0, 0, 1 << 14, 1 << 14 }; // no screen: nothing limits it

    // The alert is drawn at its own scale (the anchor's) on a screen measured at the global scale.
    const auto scale = static_cast<const juce::Component&> (alert).getDesktopScaleFactor()
                       / juce::Desktop::getInstance().getGlobalScaleFactor();
    // Example: an alert scale of 1.5 with a global scale of 1.0 turns a 1920 px wide user area
    // into 1280 alert units.
    const auto area = display->userArea.toFloat() / scale;
    return area.toNearestIntEdges().reduced (screenMargin);
}

void fit (juce::AlertWindow& alert, juce::Component* anchor)
{
    layOut (alert, roomOnScreen (alert, anchor));
    // Layout must come first, since centring uses the width and height it sets; with a null
    // anchor, JUCE centres on the screen.
    alert.centreAroundComponent (anchor, alert.getWidth(), alert.getHeight());
}

void paint (juce::Graphics& g, juce::AlertWindow& alert)
{
    constexpr float cornerSize = 4.0f;
    const auto bounds = alert.getLocalBounds().toFloat();
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // The 2 px outline is drawn first; the background then fills inside it, inset by 1 px.
    g.drawRoundedRectangle (bounds, cornerSize, 2.0f);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.reduced (1.0f), cornerSize);

    // Recomputed at the current width with the stored text scale, so what is drawn matches what
    // layOut measured.
    auto parts = partsOf (alert, alert.getWidth());
    if (! parts.icon.isEmpty())
        paintIcon (g, alert.getAlertType(), parts.icon);

    parts.text.draw (g, parts.textArea);
}
} // namespace AlertLayout
} // namespace vorrels::ui::theme
