#pragma once

namespace vorrels::ui
{
/** True when the desktop's keyboard focus is on no application's window (X gave it back to the root
    window, or to nothing, as it does when a popup closes without a window manager). False when another
    window has it, or when this cannot be told. JUCE asks only whether one of its own windows is
    focused, which cannot tell "nobody" from "another application". Message thread only. */
bool desktopFocusIsOnNoWindow();
} // namespace vorrels::ui
