#pragma once

namespace juce
{
class Component;
}

namespace vorrels::ui
{
/** True when the desktop's keyboard focus is on no application's window (X gave it back to the root
    window, or to nothing, as it does when a popup closes without a window manager, or the window manager
    parked it on a window of its own, as openbox does when a dialog closes). False when another
    window has it, or when this cannot be told. JUCE asks only whether one of its own windows is
    focused, which cannot tell "nobody" from "another application". Message thread only. */
bool desktopFocusIsOnNoWindow();

/** Tells the window manager that dialog's window is a dialog of owner's window (WM_TRANSIENT_FOR and
    the dialog window type), so that it stacks the two together and gives the focus back to owner when
    the dialog closes. JUCE 7 sets neither on Linux. Call it once the dialog is on the desktop, best
    before it is shown. Does nothing when either has no window of its own. Message thread only. */
void markAsDialogOf (juce::Component& dialog, const juce::Component& owner);
} // namespace vorrels::ui
