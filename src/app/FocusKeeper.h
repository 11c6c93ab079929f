#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorrels::ui
{
/**
    Keeps the keyboard where the user expects it in one window's content.

    - A press gives the keyboard focus to the nearest component, from the pressed one upwards, that
      takes keys. The framework would hand a press on a display, or on a card's background, to the
      first control of the card instead, which then takes arrow keys the user never aimed at it.
    - When the last popup menu or dialog closes, the window takes the focus back: with no window
      manager, X gives it to the root window, and a window manager may give it to another application;
      the shortcuts would go nowhere until the next click.

    Message thread only; lives no longer than the window content (root) it watches.
*/
class FocusKeeper : private juce::MouseListener,
                    private juce::Timer
{
public:
    explicit FocusKeeper (juce::Component& root);
    ~FocusKeeper() override;

    /** The component a press on pressed gives the focus to: itself or its nearest ancestor below root
        that takes keys, else root. */
    juce::Component& focusTargetFor (juce::Component& pressed) const;

private:
    void mouseDown (const juce::MouseEvent&) override;
    void timerCallback() override;
    static bool anotherWindowOfOursIsFocused (const juce::ComponentPeer& mainPeer);

    juce::Component& root;
    bool modalWasOpen = false;
    int ticksSinceModal = 0;

    JUCE_DECLARE_NON_COPYABLE (FocusKeeper)
};
} // namespace vorrels::ui
