/*
 * Turns a modulation source into a chip that can be dragged onto a destination or clicked to pick
 * one from a menu. The mouse handlers keep hovered, pressed, dragStarted and movedSincePress in
 * step, so mouseUp can tell a plain click from a drag. A click, Return or Space opens the assign
 * menu. The menu is built from the fixed destination table and shown through menuPresenter, or
 * asynchronously at the chip. Its result goes to assignFromMenu, which writes the routing into the
 * bound parameter state. Nothing opens until setParameterState has given the chip a state.
 */
#include "ui/widgets/SourceChip.h"

#include "ui/theme/Theme.h"
#include "ui/widgets/KnobWiring.h"

namespace vorrels::ui::widgets
{
// Item ids start at 101, so none equals 0, the result a dismissed popup menu reports. The second
// field is the destination index handed to assignModulation.
const AssignMenuDestination assignMenuDestinations[14] = {
    { 101, 4, "OSC 1 DCW" },         { 102, 5, "OSC 2 DCW" },    { 103, 10, "OSC 2 detune" },
    { 104, 8, "OSC 1 level" },       { 105, 9, "OSC 2 level" },  { 106, 1, "Filter cutoff" },
    { 107, 14, "Filter resonance" }, { 108, 15, "Filter envelope" }, { 109, 2, "Drive" },
    { 110, 6, "Sub level" },         { 111, 20, "Noise level" }, { 112, 17, "LFO 1 rate" },
    { 113, 18, "LFO 1 depth" },      { 114, 19, "Output" },
};

SourceChip::SourceChip (juce::String id, juce::String text)
    : sourceId (std::move (id)), label (std::move (text)), colour (theme::sourceColour (sourceId))
{
    setSize (156, 44);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setTitle (label);
    setHelpText ("Drag to a destination, or press Return to choose a modulation destination.");
}

void SourceChip::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void SourceChip::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    // Clearing pressed here keeps the chip from staying drawn pressed when the pointer leaves
    // before release.
    pressed = false;
    repaint();
}

void SourceChip::mouseDown (const juce::MouseEvent&)
{
    grabKeyboardFocus();
    dragStarted = false;
    movedSincePress = false;
    pressed = true;
    repaint();
}

void SourceChip::mouseDrag (const juce::MouseEvent& event)
{
    // Any movement at all counts, so a press that wobbles by one pixel is no longer a click on
    // release.
    if (event.getDistanceFromDragStart() > 0)
        movedSincePress = true;

    // The drag starts on the first drag event, with no distance threshold.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
    {
        // Every mouseDrag event reaches this point; the check keeps one gesture from starting a
        // second drag.
        if (! container->isDragAndDropActive())
        {
            dragStarted = true;
            // The description is the source id, which ValueChip accepts as any non-empty string;
            // false keeps the drag from crossing into other JUCE windows.
            container->startDragging (dragDescription(), this, juce::ScaledImage(), false);
        }
    }
}

void SourceChip::mouseUp (const juce::MouseEvent& event)
{
    // A click needs all three: no drag was started, no drag event moved the pointer, and the
    // pointer stayed inside the platform's drag threshold.
    const bool isClick = ! dragStarted && ! movedSincePress && ! event.mouseWasDraggedSinceMouseDown();

    dragStarted = false;
    movedSincePress = false;
    pressed = false;
    repaint();

    if (isClick)
        showAssignMenu();
}

bool SourceChip::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey || key == juce::KeyPress::spaceKey)
    {
        showAssignMenu();
        return true;
    }

    // Other keys go unhandled, so they reach the parent.
    return false;
}

// Matches paint: at w = text + 58 the label box there is exactly as wide as the text. Example: w =
// 156 gives a = 132, x0 = 26 and a label box 98 wide, ending 8 px before the grip.
int SourceChip::widthForWholeLabel() const
{
    // Dot and its margins take 26 px on the left, the grip with its gap and margin 32 on the right.
    return theme::textWidth (theme::SourceLabel, label) + 58;
}

juce::PopupMenu SourceChip::buildAssignMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Assign " + label);

    for (const auto& row : assignMenuDestinations)
        menu.addItem (row.itemId, row.text, true, false);

    return menu;
}

void SourceChip::assignFromMenu (int result)
{
    // 0 is what a dismissed menu reports.
    if (state == nullptr || result == 0)
        return;

    int destination = 0;
    for (const auto& row : assignMenuDestinations)
        if (row.itemId == result)
            destination = row.destination;

    // A refused assignment (every slot busy elsewhere) changes nothing and reports nothing.
    matrix::assignModulation (*state, matrix::modSourceIndexOf (sourceId), destination);
}

void SourceChip::showAssignMenu()
{
    if (state == nullptr)
        return;

    // The menu answers later; the SafePointer drops the result if the chip has been deleted in the
    // meantime.
    auto onResult = [safeThis = juce::Component::SafePointer<SourceChip> (this)] (int result)
    {
        if (safeThis != nullptr)
            safeThis->assignFromMenu (result);
    };

    // A menu window has no parent to inherit from: it takes the chip's look, so it uses the theme's font.
    auto menu = buildAssignMenu();
    menu.setLookAndFeel (&getLookAndFeel());
    auto options = juce::PopupMenu::Options().withTargetComponent (this);

    if (menuPresenter)
        menuPresenter (std::move (menu), options, std::move (onResult));
    else
        menu.showMenuAsync (options, std::move (onResult));
}

void SourceChip::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto fh = (float) h;

    theme::paintChipBackground (g, getLocalBounds().toFloat(), hovered, pressed, false, hasKeyboardFocus (false),
                                isEnabled());

    g.setColour (colour);
    g.fillEllipse (8.0f, fh / 2.0f - 5.0f, 10.0f, 10.0f);

    // a is the grip's left edge, 24 px in from the right side and held at zero or more on a very
    // narrow chip.
    const int a = juce::jmax (juce::jmax (w - 8, 0) - 16, 0);
    g.setColour (hovered || pressed ? colour : theme::text);
    for (const int dx : { 0, 5 })
        for (const float dy : { -4.0f, 1.0f })
            g.fillEllipse ((float) (a + dx), fh / 2.0f + dy, 3.0f, 3.0f);

    // Once a reaches 18 the label starts at x = 26, and its box ends 16 px before the grip; on a
    // narrower chip both shrink toward the left edge.
    const int x0 = juce::jmin (a, 18) + 8;
    const int lw = juce::jmax (a - juce::jmin (a, 18) - 16, 0);
    g.setColour (theme::textBright);
    g.setFont (theme::makeRoleFont (theme::SourceLabel));
    g.drawText (label.toUpperCase(), x0, 0, lw, h, juce::Justification::centredLeft, true);
}
} // namespace vorrels::ui::widgets
