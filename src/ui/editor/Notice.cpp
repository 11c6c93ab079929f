/*
 * Draws a transient message card and lays out its text. show stores the text, makes the card
 * visible without taking focus, restarts the timer and announces the text to accessibility
 * clients. The timer or a click hides it again. heightFor and layOutText share textAreaOf and
 * layOut, so the height the owner is asked for matches the text paint draws.
 */
#include "ui/editor/Notice.h"

#include "ui/theme/AlertLayout.h"
#include "ui/theme/Theme.h"

#include <cmath>

namespace vorrels::ui
{
namespace
{
constexpr float cornerSize = 4.0f;
constexpr int stripeWidth = 3;
constexpr int padding = 12;
constexpr int closeWidth = 24; // the "✕" at the right end
constexpr int verticalPadding = 8;

juce::Rectangle<int> textAreaOf (juce::Rectangle<int> card)
{
    // For a card 300 × 48, the text area is 300 − 15 − 30 = 255 px wide and 48 − 16 = 32 px high.
    return card.withTrimmedLeft (stripeWidth + padding).withTrimmedRight (padding / 2 + closeWidth)
        .reduced (0, verticalPadding);
}

juce::TextLayout layOut (const juce::String& message, float width, float scale)
{
    auto font = theme::makeRoleFont (theme::Body);
    font.setHeight (font.getHeight() * scale);
    return theme::wrapText (theme::roleText (theme::Body, message), font, theme::textBright, width,
                            juce::Justification::centredLeft);
}
} // namespace

Notice::Notice()
{
    setVisible (false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setAccessible (true);
    setTitle ("Notice");
}

void Notice::show (const juce::String& text)
{
    message = text;
    setDescription (text);
    setVisible (true);
    toFront (false);
    repaint();
    startTimer (shownForMs);

    // The announcement is posted at high priority so a screen reader speaks the message even
    // though the card never takes focus.
    if (auto* handler = getAccessibilityHandler())
        handler->postAnnouncement (text, juce::AccessibilityHandler::AnnouncementPriority::high);
}

void Notice::dismiss()
{
    stopTimer();
    setVisible (false);
}

void Notice::mouseUp (const juce::MouseEvent&)
{
    dismiss();
}

void Notice::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (theme::raised);
    g.fillRoundedRectangle (bounds, cornerSize);
    g.setColour (theme::hot);
    // The stripe is filled as a rounded rectangle a corner wider than needed. The next fill paints
    // over its rounded right end, which leaves the stripe rounded only on the card's left edge.
    g.fillRoundedRectangle (bounds.withWidth ((float) stripeWidth + cornerSize), cornerSize);
    g.setColour (theme::raised);
    g.fillRect (bounds.withTrimmedLeft ((float) stripeWidth).withWidth (cornerSize));
    g.setColour (theme::border);
    g.drawRoundedRectangle (bounds, cornerSize, 1.0f);

    const auto close = getLocalBounds().withTrimmedRight (padding / 2).removeFromRight (closeWidth);
    g.setColour (theme::textMuted);
    g.setFont (theme::makeRoleFont (theme::Small));
    g.drawText (juce::String::fromUTF8 ("\xE2\x9C\x95"), close, juce::Justification::centred, false);

    auto area = getLocalBounds();
    const auto text = layOutText (area);
    text.draw (g, area.toFloat());
}

int Notice::heightFor (int width) const
{
    const auto area = textAreaOf ({ 0, 0, width, minimumHeight });
    const auto text = layOut (message, (float) area.getWidth(), 1.0f);
    // If the text in a 255 px area is 40 px tall, the height is 40 + 16 = 56. A one-line message
    // of 20 px gives 36, which is raised to 48.
    return juce::jmax (minimumHeight, (int) std::ceil (text.getHeight()) + 2 * verticalPadding);
}

juce::TextLayout Notice::layOutText (juce::Rectangle<int>& area) const
{
    area = textAreaOf (getLocalBounds());
    auto text = layOut (message, (float) area.getWidth(), 1.0f);
    // A card smaller than the message asks for (the editor's room is bounded) sets it smaller.
    for (auto scale = 0.9f; text.getHeight() > (float) area.getHeight() && scale > 0.3f; scale *= 0.9f)
        text = layOut (message, (float) area.getWidth(), scale);
    // The loop shrinks the font by 10 % per try. The last scale it can try is about 0.31 (0.9 to
    // the 11th), and text that is still too tall is drawn at that size and may overflow.
    return text;
}
} // namespace vorrels::ui
