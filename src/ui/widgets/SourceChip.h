#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorrels::ui::widgets
{
/** One row of the source chips' assign menu: menu item id, ModDestination index, text. */
struct AssignMenuDestination
{
    int itemId;
    int destination;
    const char* text;
};

/** The fourteen destinations of the assign menu, in menu order. */
extern const AssignMenuDestination assignMenuDestinations[14];

/**
    A draggable modulation source: dot, label and grip. Dragging it onto a knob or value chip routes
    the source there (the drag description is the source id); a click, Return or Space opens a menu of
    destinations that routes it through assignModulation. The nearest DragAndDropContainer above the
    chip carries the drag. Message thread.
*/
class SourceChip : public juce::Component
{
public:
    /** sourceId: "velocity", "key", "modwheel", "aftertouch", "lfo1", "dcw1Env" or "dcw2Env". */
    SourceChip (juce::String sourceId, juce::String label);

    /** The state that menu assignments write; without one the menu does not open. */
    void setParameterState (juce::AudioProcessorValueTreeState* newState) noexcept { state = newState; }

    const juce::String& getSourceId() const noexcept { return sourceId; }
    const juce::String& getLabel() const noexcept { return label; }

    /** The narrowest width at which the label shows whole, with the chip's own margins. */
    int widthForWholeLabel() const;

    /** What a drag carries: the source id. */
    juce::var dragDescription() const { return sourceId; }

    /** The assign menu: a header "Assign " + label, then the destinations in table order. */
    juce::PopupMenu buildAssignMenu() const;

    /** Acts on a menu result: 0 does nothing, an item id routes the source to its destination. */
    void assignFromMenu (int result);

    /** Shows a built menu and later hands its result to onResult. Empty: the menu is shown
        asynchronously at the chip. Tests put their own here. */
    std::function<void (juce::PopupMenu menu, juce::PopupMenu::Options options, std::function<void (int)> onResult)>
        menuPresenter;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }
    void paint (juce::Graphics&) override;

private:
    void showAssignMenu();

    juce::String sourceId;
    juce::String label;
    juce::Colour colour;
    juce::AudioProcessorValueTreeState* state = nullptr;
    bool dragStarted = false;
    bool hovered = false;
    bool pressed = false;
    bool movedSincePress = false; // any drag event away from the press, below the platform's drag threshold too

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceChip)
};
} // namespace vorrels::ui::widgets
