/*
 * A toggle button that draws its upper-cased label over the theme's chip background, in a colour
 * chosen by its enabled, hover and toggle state. Setting the text also resizes the cell, giving it
 * a fixed height and a width measured from the text; an owner's later setBounds overrides that
 * size. makeSegCell returns a new cell on the heap.
 */
#include "ui/widgets/SegCell.h"

#include "ui/theme/Theme.h"

namespace vorrels::ui::widgets
{
namespace
{
constexpr int cellHeight = 32;
constexpr int minimumWidth = 43;
constexpr int textPadding = 24;
} // namespace

SegCell::SegCell (const juce::String& cellText) : juce::Button (cellText)
{
    // Each click flips the toggle state; when the owner sets a radio group, the other cells in it
    // clear.
    setClickingTogglesState (true);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setText (cellText);
}

void SegCell::setText (const juce::String& cellText)
{
    setButtonText (cellText);
    // The cell is 32 pixels high and as wide as preferredWidth gives.
    setSize (preferredWidth(), cellHeight);
    repaint();
}

int SegCell::preferredWidth() const
{
    // The measured text width plus 24 pixels of padding, never below 43: a label measuring 30
    // pixels gives max(43, 54) = 54.
    return juce::jmax (minimumWidth, theme::textWidth (theme::Heading, getButtonText()) + textPadding);
}

void SegCell::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    using namespace vorrels::ui::theme;

    const auto bounds = getLocalBounds().toFloat();
    const auto enabled = isEnabled();
    paintChipBackground (g, bounds, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown, getToggleState(),
                         hasKeyboardFocus (false), enabled);

    // Disabled takes precedence; otherwise hover or toggled-on uses the bright colour, and
    // anything else the normal text colour.
    const auto colour = ! enabled ? textDisabled
                                  : (shouldDrawButtonAsHighlighted || getToggleState() ? textBright : theme::text);

    juce::AttributedString label;
    label.append (getButtonText().toUpperCase(), makeRoleFont (Heading), colour);
    label.setJustification (juce::Justification::centred);
    label.draw (g, bounds);
}

std::unique_ptr<SegCell> makeSegCell (const juce::String& text)
{
    return std::make_unique<SegCell> (text);
}
} // namespace vorrels::ui::widgets
