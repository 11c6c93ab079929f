/*
 * Lays out one modulation slot as fixed-width columns and paints its slot number and status dot;
 * the row holds no link to parameters. Its child controls are public members that the owner
 * configures. The row's own state, which is slot number, active and empty, changes only through
 * setters that repaint when a value differs. The clear button calls onClear when one is set.
 */
#include "ui/widgets/RoutingRow.h"

#include "ui/theme/Theme.h"

#include <utility>

namespace vorrels::ui::widgets
{
namespace
{
constexpr int inset = 12;
constexpr int numberWidth = 24;
constexpr int dotColumnWidth = 12;
constexpr float dotSize = 6.0f;
constexpr int sourceWidth = 140;
constexpr int destinationWidth = 160;
constexpr int amountSlotWidth = 220;
constexpr int amountBarHeight = 15;
constexpr int amountTrackWidth = 156; // leaves the rest of the 220-wide slot for the percentage
constexpr int cellWidth = 40;
constexpr int clearWidth = 32;
constexpr int gap = 8;
// The two curve cells share this group, so turning one on turns the other off; it only has to
// differ from other groups among this row's children.
constexpr int curveRadioGroup = 1;
} // namespace

RoutingRow::RoutingRow()
{
    sourceButton.setWantsKeyboardFocus (true);
    sourceButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    sourceButton.setTitle ("Modulation source");
    sourceButton.setHelpText ("Choose the source for this modulation slot.");
    addAndMakeVisible (sourceButton);

    destinationBox.setWantsKeyboardFocus (true);
    destinationBox.setTooltip ("Choose modulation destination");
    addAndMakeVisible (destinationBox);

    amountBar.trackWidth = amountTrackWidth;
    addAndMakeVisible (amountBar);

    linCell = makeSegCell ("LIN");
    expCell = makeSegCell ("EXP");
    linCell->setRadioGroupId (curveRadioGroup);
    expCell->setRadioGroupId (curveRadioGroup);
    // LIN starts on without notification, so building the row fires no click handler.
    linCell->setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (*linCell);
    addAndMakeVisible (*expCell);

    const auto clearTip = juce::String ("Clear modulation slot");
    clearButton.setButtonText (juce::String::fromUTF8 ("\xe2\x9c\x95"));
    clearButton.setLookAndFeel (&symbolButtonLook);
    clearButton.setWantsKeyboardFocus (true);
    clearButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    clearButton.setTitle (clearTip);
    clearButton.setTooltip (clearTip);
    clearButton.setHelpText ("Remove the source, destination, and amount from this modulation slot.");
    clearButton.onClick = [this]
    {
        // With no onClear set, a click does nothing.
        if (onClear)
            onClear();
    };
    addAndMakeVisible (clearButton);

    // A starting size only; the owner may resize the row.
    setSize (680, 60);
}

void RoutingRow::setSlotNumber (int n)
{
    // std::exchange stores the new number and returns the old one, so repaint runs only when it
    // changed.
    if (std::exchange (slotNumber, n) != n)
        repaint();
}

void RoutingRow::setActive (bool flag)
{
    if (std::exchange (active, flag) != flag)
        repaint();
}

void RoutingRow::setEmpty (bool flag)
{
    // Child visibility follows the flag on every call, while the row itself repaints only when the
    // flag changes.
    sourceButton.setVisible (! flag);
    amountBar.setVisible (! flag);

    // The box repaints on every setText, so only when it shows something else.
    if (flag && (destinationBox.getSelectedId() != 0 || destinationBox.getText() != "--"))
        destinationBox.setText ("--", juce::dontSendNotification);

    if (std::exchange (empty, flag) != flag)
        repaint();
}

void RoutingRow::setAmount (float amount)
{
    amountBar.setValue (amount); // the bar repaints itself when the value changes; the row draws nothing of it
}

void RoutingRow::setSourceText (const juce::String& text)
{
    sourceButton.setButtonText (text);
}

void RoutingRow::paint (juce::Graphics& g)
{
    using namespace vorrels::ui::theme;

    const auto w = getWidth(), h = getHeight();
    // Inner width and height inside the 12-pixel inset on each side, never negative.
    const auto iw = juce::jmax (w - 2 * inset, 0), ih = juce::jmax (h - 2 * inset, 0);

    g.setColour (surface);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 2.0f);
    g.setColour (border);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0), 2.0f, 1.0f);

    // The number column is 24 pixels wide, or the inner width if that is smaller; "%02d" pads the
    // number, so slot 3 shows as "03".
    const auto nb = juce::jmin (iw, numberWidth);
    g.setFont (makeRoleFont (Caption));
    g.setColour (text);
    g.drawText (roleText (Caption, juce::String::formatted ("%02d", slotNumber)), inset, inset, nb, ih,
                juce::Justification::centredLeft, true);

    if (! empty)
    {
        // Centres the dot in the 12-pixel column right of the number: on a full-width row, x = (12
        // − 6) / 2 + 24 + 12 = 39.
        const auto x = ((float) juce::jmin (iw - nb, dotColumnWidth) - dotSize) * 0.5f + (float) (nb + inset);
        const auto y = ((float) ih - dotSize) * 0.5f + (float) inset;
        // An inactive slot draws its dot at alpha 64 of 255.
        g.setColour (active ? modulation : modulation.withAlpha ((juce::uint8) 64));
        g.fillEllipse (x, y, dotSize, dotSize);
    }
}

void RoutingRow::resized()
{
    const auto ih = juce::jmax (getHeight() - 2 * inset, 0);
    auto x = inset;
    auto remaining = juce::jmax (getWidth() - 2 * inset, 0);

    // Each item takes its width from the left, or what is left of it.
    const auto take = [&] (int width)
    {
        // No item gets more than the width still left, so on a narrow row later items shrink to
        // zero instead of overflowing.
        const auto taken = juce::jmin (remaining, width);
        const auto at = x;
        x += taken;
        remaining -= taken;
        return juce::Rectangle<int> (at, inset, taken, ih);
    };

    // The number and dot columns are only skipped here, because paint draws them.
    take (numberWidth);
    take (dotColumnWidth);
    sourceButton.setBounds (take (sourceWidth));
    take (gap);
    destinationBox.setBounds (take (destinationWidth));
    take (gap);

    const auto slot = take (amountSlotWidth);
    // The bar keeps its full 220-pixel width and is centred on its slot and in the row's height:
    // with a 60-pixel row, ih is 36 and the bar's top is 12 + (36 − 15) / 2 = 22.
    amountBar.setBounds (slot.getX() + (slot.getWidth() - amountSlotWidth) / 2, inset + (ih - amountBarHeight) / 2,
                         amountSlotWidth, amountBarHeight);
    take (gap);
    linCell->setBounds (take (cellWidth));
    expCell->setBounds (take (cellWidth));
    take (gap);
    clearButton.setBounds (take (clearWidth));
}
} // namespace vorrels::ui::widgets
