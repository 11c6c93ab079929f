#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorrels::ui::widgets
{
/**
    A centre-zero amount bar, −1..1: a track, a fill from the centre towards the value, a centre tick
    and the value as a signed percentage to the right of the track.

    It is a display until its owner gives it edit callbacks (setEditCallbacks); then a horizontal
    drag, the arrow keys, the wheel and a double-click (back to 0) change the value, each reported
    between one begin and one end: a drag press to release, one per key, wheel step or double-click.
    A click that does not move the value reports nothing; a drag cut short (the bar hidden or destroyed)
    still reports its end. Message thread.
*/
class BipolarBar : public juce::Component
{
public:
    BipolarBar();
    ~BipolarBar() override;

    /** Width of the track in pixels; the rest of the bar holds the text. */
    int trackWidth = 216;

    /** Draw the percentage text. */
    bool showValue = true;

    /** Clamped to −1..1; repaints. Reports nothing. */
    void setValue (float v);
    float getValue() const noexcept { return value; }

    /** Makes the bar editable (focusable, with a resize cursor) when set is given, a display when it is empty. */
    void setEditCallbacks (std::function<void()> begin, std::function<void (float)> set, std::function<void()> end);
    bool isEditable() const noexcept { return static_cast<bool> (onEditValue); }

    /** The text drawn for a value: "0 %" when it rounds to 0, else the signed whole percentage ("+35 %"). */
    static juce::String valueText (float v);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }

private:
    /** One whole edit (begin, value, end) when v differs from the shown value. */
    void editOnce (float v);
    void beginEdit();
    void endEdit();
    void showAndReport (float v);

    float value = 0.0f;

    std::function<void()> onEditBegin;
    std::function<void (float)> onEditValue;
    std::function<void()> onEditEnd;

    float dragStartValue = 0.0f; // value and x where the drag's current rate took over
    int dragStartX = 0;
    bool dragFine = false;
    bool dragArmed = false; // a left press on an editable bar
    bool editOpen = false;  // begin was reported and end is owed

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BipolarBar)
};
} // namespace vorrels::ui::widgets
