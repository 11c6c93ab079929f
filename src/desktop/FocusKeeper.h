#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorrels::desktop
{
/** How takeFocusBack found the focus. */
enum class FocusReturn
{
    held,     // the window has it already
    asked,    // nobody else had it: the window asked for it
    leftAlone // another application has it, or another menu or dialog of ours is open
};

/**
    The one rule by which a window of ours takes the keyboard focus back after a menu or dialog: only
    while no other application's window has it. The window asks for it when the focus is on no window
    (X gave it to the root window, or the window manager parked it on a window of its own) or on another
    window of ours (a menu or dialog as it closes). It never takes it from another application, nor from
    a menu or dialog of ours that is open, other than closing (the one going). Message thread only.
*/
FocusReturn takeFocusBack (juce::Component& window, const juce::Component* closing = nullptr);

/**
    Keeps the keyboard where the user expects it in one window's content.

    - A press gives the keyboard focus to the nearest component, from the pressed one upwards, that
      takes keys. The framework would hand a press on a display, or on a card's background, to the
      first control of the card instead, which then takes arrow keys the user never aimed at it.
    - When the last popup menu or dialog closes, the window takes the focus back by takeFocusBack, for a
      moment while X settles, until it has it or another application does: with no window manager X
      gives it to the root window, and the shortcuts would go nowhere until the next click.
    - Whenever the focus moves, the modifier keys the framework believes held are read again from X: the
      release of Alt in Alt+Tab goes to the window manager, and the first key after it would come as
      Alt+key (lost in a dialog's field, Return no longer its default button).

    Message thread only; lives no longer than the window content (root) it watches.
*/
class FocusKeeper : private juce::MouseListener,
                    private juce::Timer,
                    private juce::FocusChangeListener
{
public:
    explicit FocusKeeper (juce::Component& root);
    ~FocusKeeper() override;

    /** Looks for an open menu or dialog this often while one is open, has just closed, or may be about to
        open (after a press or a focus change); slowly otherwise. */
    static constexpr int modalCheckMs = 50, restingCheckMs = 250;
    /** The current pace of that look, in milliseconds. */
    int getCheckMs() const noexcept { return getTimerInterval(); }

    /** The component a press on pressed gives the focus to: itself or its nearest ancestor below root
        that takes keys, else root. */
    juce::Component& focusTargetFor (juce::Component& pressed) const;

private:
    void mouseDown (const juce::MouseEvent&) override;
    void timerCallback() override;
    void lookForModals();
    void watchQuickly();
    void globalFocusChanged (juce::Component*) override;

    juce::Component& root;
    bool modalWasOpen = false;
    int ticksSinceModal = 0;
    int quietTicks = 0;

    JUCE_DECLARE_NON_COPYABLE (FocusKeeper)
};
} // namespace vorrels::desktop
