#pragma once

namespace juce
{
class Component;
}

namespace vorrels::desktop
{
/**
    What the desktop knows of our windows that JUCE 7 does not ask or tell on Linux, through JUCE's own
    X connection (the display it opened, whatever DISPLAY says). Each does nothing, or answers false, where
    there is no X display. Message thread only.
*/

/** True when the desktop's keyboard focus is on no application's window (X gave it back to the root
    window, or to nothing, as it does when a popup closes without a window manager, or the window manager
    parked it on a window of its own). False when another window has it, or when this cannot be told.
    JUCE asks only whether one of its own windows is focused, which cannot tell "nobody" from "another
    application". */
bool desktopFocusIsOnNoWindow();

/** Tells the window manager that dialog's window is a dialog of owner's window (WM_TRANSIENT_FOR and
    the dialog window type), so that it stacks the two together. JUCE 7 sets neither on Linux. Call it
    once the dialog is on the desktop, best before it is shown. Does nothing when either has no window
    of its own. */
void markAsDialogOf (juce::Component& dialog, const juce::Component& owner);

/** Sets the modifier keys JUCE believes are held (Shift, Ctrl, Alt) to the ones X says are held now.
    JUCE learns them only from the key events its windows receive: the release of a key the window
    manager took for a shortcut of its own (Alt of Alt+Tab) never arrives, and every later key would
    carry that modifier. */
void refreshModifierKeys();

/** Tells the window manager that window's size is fixed at width x height (in the window's own logical
    pixels): WM_NORMAL_HINTS with that size as its minimum and its maximum, the other hints kept. JUCE 7
    writes these hints with every move or resize it makes of a window, leaving no limits: call this after
    each. Does nothing where the window has no window of its own. */
void holdWindowSize (const juce::Component& window, int width, int height);

/** Takes a maximised or full-screen state the window manager gave the window off it (_NET_WM_STATE), so
    that it may take its own size back. Does nothing where no window manager runs or the window has
    neither state. */
void leaveMaximisedState (const juce::Component& window);
} // namespace vorrels::desktop
