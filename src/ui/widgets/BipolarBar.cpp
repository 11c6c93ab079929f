/*
 * Shows a value held in −1..1 as a fill growing left or right from the centre of a track, with the
 * value as a signed percentage in the space to the right. Before setEditCallbacks is given a set
 * callback it only displays what setValue passes in. After that, mouse, wheel and key input change
 * the value. Wheel, key and double-click input goes through editOnce, which reports one begin,
 * value and end. A drag opens its edit on the first move that changes the value and closes it on
 * release. editOpen pairs each reported begin with exactly one end, and that end is also reported
 * when the bar is hidden or destroyed.
 */
#include "ui/widgets/BipolarBar.h"

#include "ui/theme/Theme.h"

namespace vorrels::ui::widgets
{
namespace
{
// Height in pixels of the track and its fill, centred vertically in the bar.
constexpr float trackHeight = 6.0f;
constexpr float keyStep = 0.01f;     // one percent per arrow key or wheel step
constexpr float coarseKeyStep = 0.1f; // with shift
// With shift or ctrl held a drag moves at a quarter rate: with the default 216 px track, 108 px of
// travel then moves the value by 0.25 instead of 1.
constexpr float fineDragFactor = 0.25f;

// Every stored value passes through here or through stepFrom, so value stays within −1..1.
float clampAmount (float v) noexcept
{
    return juce::jlimit (-1.0f, 1.0f, v);
}

// Key and wheel steps land on whole percentages, so the text moves by exactly one step.
float stepFrom (float v, float step) noexcept
{
    // From 0.347 with step 0.01, 35.7 rounds to 36 and gives 0.36. From 0.95 with the coarse step
    // 0.1, the result 1.05 is clamped to 1.
    return clampAmount ((float) std::round ((v + step) * 100.0f) / 100.0f);
}
} // namespace

BipolarBar::BipolarBar()
{
    // The default 216 px track leaves 64 px on the right: an 8 px gap and 56 px of text.
    setSize (280, 15);
    setMouseClickGrabsKeyboardFocus (false); // a display until it is made editable
}

BipolarBar::~BipolarBar()
{
    // endEdit does nothing unless an edit is open, so a bar that was never changed reports nothing
    // here.
    endEdit();
}

void BipolarBar::visibilityChanged()
{
    if (! isVisible())
    {
        // Disarming the drag means a drag event that arrives after the bar is hidden cannot open a
        // new edit.
        dragArmed = false;
        endEdit();
    }
}

void BipolarBar::setValue (float v)
{
    // A non-finite input becomes 0 rather than being clamped: both NaN and +infinity show as 0,
    // not 1.
    const auto clamped = clampAmount (std::isfinite (v) ? v : 0.0f);

    if (clamped == value)
        return;

    value = clamped;
    repaint();
}

void BipolarBar::setEditCallbacks (std::function<void()> begin, std::function<void (float)> set,
                                   std::function<void()> end)
{
    // The open edit is closed first, so its end goes to the callbacks that saw its begin, not to
    // the new ones.
    if (editOpen)
        endEdit();

    onEditBegin = std::move (begin);
    onEditValue = std::move (set);
    onEditEnd = std::move (end);

    // Editability depends only on whether set is non-empty. Focus, click-to-focus and the cursor
    // all follow it.
    const auto editable = isEditable();
    setWantsKeyboardFocus (editable);
    setMouseClickGrabsKeyboardFocus (editable);
    setMouseCursor (editable ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

juce::String BipolarBar::valueText (float v)
{
    // 0.347 gives 35 and "+35 %". −0.004 rounds to 0 and gives "0 %", with no sign.
    const auto percent = juce::roundToInt (clampAmount (v) * 100.0f);
    return percent == 0 ? juce::String ("0 %") : juce::String::formatted ("%+d %%", percent);
}

void BipolarBar::paint (juce::Graphics& g)
{
    using namespace vorrels::ui::theme;

    const auto w = getWidth(), h = getHeight();
    // The track never draws wider than the component.
    const auto tw = (float) juce::jmin (w, trackWidth);
    const auto trackY = ((float) h - trackHeight) * 0.5f;

    g.setColour (border);
    g.fillRoundedRectangle (0.0f, trackY, tw, trackHeight, 1.0f);

    const auto cx = tw * 0.5f;
    // With value 0.5 and a 216 px track, reach is 54, so the fill runs from x 108 to 162.
    const auto reach = std::abs (value) * tw * 0.5f;
    g.setColour (accent);

    // A negative value fills leftwards, ending at the centre.
    if (value >= 0.0f)
        g.fillRoundedRectangle (cx, trackY, reach, trackHeight, 1.0f);
    else
        g.fillRoundedRectangle (cx - reach, trackY, reach, trackHeight, 1.0f);

    g.setColour (textMuted);
    g.fillRect (cx - 0.5f, (float) h * 0.5f - 5.0f, 1.0f, 10.0f);

    // The ring appears only while the bar itself has focus. focusGained and focusLost repaint so
    // that it appears and disappears.
    if (hasKeyboardFocus (false))
    {
        g.setColour (focus);
        g.drawRoundedRectangle (0.5f, trackY - 2.5f, juce::jmax (tw - 1.0f, 0.0f), trackHeight + 5.0f, 2.0f, 1.0f);
    }

    if (showValue)
    {
        // With the default sizes, rest is 64, giving text at x 224 that is 56 px wide. A bar no
        // wider than its track leaves an empty text area.
        const auto rest = w - (int) tw;
        const auto gap = juce::jmin (rest, 8);
        const auto textArea = juce::Rectangle<int> ((int) tw + gap, 0, juce::jmin (rest - gap, 56), h);
        g.setFont (makeRoleFont (Value));
        g.setColour (textBright);
        g.drawText (valueText (value), textArea, juce::Justification::centredLeft, true);
    }
}

//==============================================================================
void BipolarBar::beginEdit()
{
    // mouseDrag calls this on every change, so the guard reports begin once per drag.
    if (editOpen)
        return;

    editOpen = true;

    if (onEditBegin)
        onEditBegin();
}

void BipolarBar::endEdit()
{
    if (! editOpen)
        return;

    // The flag is cleared before the callback, so an endEdit reached from inside onEditEnd returns
    // at once.
    editOpen = false;

    if (onEditEnd)
        onEditEnd();
}

void BipolarBar::showAndReport (float v)
{
    // Not clamped here: every caller passes a clamped value or one of −1, 0 and 1.
    value = v;
    repaint();

    if (onEditValue)
        onEditValue (v);
}

void BipolarBar::editOnce (float v)
{
    // Pressing Home at −1 or double-clicking at 0 reports nothing, because the value would not
    // change.
    if (! isEditable() || ! isEnabled() || v == value)
        return;

    beginEdit();
    showAndReport (v);
    endEdit();
}

void BipolarBar::mouseDown (const juce::MouseEvent& e)
{
    // The start values are recorded even when the drag is not armed; mouseDrag ignores them in
    // that case.
    dragArmed = isEditable() && isEnabled() && e.mods.isLeftButtonDown();
    dragStartValue = value;
    dragStartX = e.getPosition().x;
    // Recorded so that mouseDrag can tell when shift or ctrl changes during the drag.
    dragFine = e.mods.isShiftDown() || e.mods.isCtrlDown();
}

void BipolarBar::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragArmed)
        return;

    // The fill's end follows the mouse: half the track spans a full unit.
    const auto halfTrack = juce::jmax ((float) juce::jmin (getWidth(), trackWidth) * 0.5f, 1.0f);
    const auto fine = e.mods.isShiftDown() || e.mods.isCtrlDown();

    // A fine key pressed or released mid-drag carries on from where the value is, without a jump.
    if (fine != dragFine)
    {
        dragFine = fine;
        dragStartValue = value;
        dragStartX = e.getPosition().x;
    }

    // With a 108 px half-track, 54 px to the right adds 0.5, or 0.125 when fine. halfTrack is held
    // to at least 1 px so a zero-width bar cannot divide by zero.
    const auto offset = (float) (e.getPosition().x - dragStartX) / halfTrack * (fine ? fineDragFactor : 1.0f);
    const auto v = clampAmount (dragStartValue + offset);

    // A press without movement, or a drag pushed past either end, leaves the value unchanged, so
    // no edit is opened.
    if (v == value)
        return;

    beginEdit(); // the first move that changes the value opens the drag's one edit
    showAndReport (v);
}

void BipolarBar::mouseUp (const juce::MouseEvent&)
{
    // Closes the edit only if a move actually opened one.
    dragArmed = false;
    endEdit();
}

void BipolarBar::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Resets to 0 on a left double-click, or when the event reports no button held.
    if (e.mods.isLeftButtonDown() || ! e.mods.isAnyMouseButtonDown())
        editOnce (0.0f);
}

void BipolarBar::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Non-editable bars and wheel events with only horizontal movement go to the base Component
    // handler, which passes them up to the parent.
    if (! isEditable() || wheel.deltaY == 0.0f)
    {
        Component::mouseWheelMove (e, wheel);
        return;
    }

    const auto step = e.mods.isShiftDown() ? coarseKeyStep : keyStep;
    // Each wheel event moves one step whatever its size; only the sign of deltaY picks the
    // direction.
    editOnce (stepFrom (value, wheel.deltaY > 0.0f ? step : -step));
}

bool BipolarBar::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets the key go to other handlers.
    if (! isEditable())
        return false;

    const auto code = key.getKeyCode();
    const auto step = key.getModifiers().isShiftDown() ? coarseKeyStep : keyStep;

    if (code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey)
        editOnce (stepFrom (value, step));
    else if (code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey)
        editOnce (stepFrom (value, -step));
    else if (code == juce::KeyPress::homeKey)
        editOnce (-1.0f);
    else if (code == juce::KeyPress::endKey)
        editOnce (1.0f);
    else if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        editOnce (0.0f);
    else
        return false;

    // A handled key is consumed even when editOnce changed nothing, for example End at 1.
    return true;
}
} // namespace vorrels::ui::widgets
