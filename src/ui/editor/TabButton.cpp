/*
 * Sets up a focusable toggle button, 96 × 56 by default, whose name is its text and accessible
 * title, and paints it as a theme chip with centred upper-case text.
 */
#include "ui/editor/TabButton.h"

#include "ui/theme/Theme.h"

namespace vorrels::ui::widgets
{
TabButton::TabButton (const juce::String& name)
    : juce::Button (name)
{
    setButtonText (name);
    setClickingTogglesState (true);
    setSize (96, 56);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle (name);
}

void TabButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto on = getToggleState();
    theme::paintChipBackground (g, getLocalBounds().toFloat(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown,
                                on, hasKeyboardFocus (false), isEnabled());

    // Disabled wins over everything. Otherwise hover or the on state brightens the text, and the
    // plain text colour is used in all other cases.
    if (! isEnabled())
        g.setColour (theme::textDisabled);
    else if (shouldDrawButtonAsHighlighted || on)
        g.setColour (theme::textBright);
    else
        g.setColour (theme::text);

    g.setFont (theme::makeRoleFont (theme::Heading));
    g.drawText (getButtonText().toUpperCase(), getLocalBounds(), juce::Justification::centred, true);
}
} // namespace vorrels::ui::widgets
