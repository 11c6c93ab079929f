#include "ui/editor/Notice.h"

#include "ui/theme/Theme.h"

namespace vorrels::ui
{
namespace
{
constexpr float cornerSize = 4.0f;
constexpr int stripeWidth = 3;
constexpr int padding = 12;
constexpr int closeWidth = 24; // the "✕" at the right end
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
    g.fillRoundedRectangle (bounds.withWidth ((float) stripeWidth + cornerSize), cornerSize);
    g.setColour (theme::raised);
    g.fillRect (bounds.withTrimmedLeft ((float) stripeWidth).withWidth (cornerSize));
    g.setColour (theme::border);
    g.drawRoundedRectangle (bounds, cornerSize, 1.0f);

    auto area = getLocalBounds().withTrimmedLeft (stripeWidth + padding).withTrimmedRight (padding / 2);
    const auto close = area.removeFromRight (closeWidth);

    g.setColour (theme::textMuted);
    g.setFont (theme::makeRoleFont (theme::Small));
    g.drawText (juce::String::fromUTF8 ("\xE2\x9C\x95"), close, juce::Justification::centred, false);

    g.setColour (theme::textBright);
    g.setFont (theme::makeRoleFont (theme::Body));
    g.drawFittedText (theme::roleText (theme::Body, message), area, juce::Justification::centredLeft, 2, 1.0f);
}
} // namespace vorrels::ui
