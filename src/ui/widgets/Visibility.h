#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorrels::ui::widgets
{
/** Whether the component and all its parents are visible in a window that is not minimised.
    Asking a window whether it is minimised is a round trip to the window system, so that answer is
    reused for half a second: cheap enough for a display's every tick. Message thread only. */
bool isShownOnScreen (const juce::Component& component);
} // namespace vorrels::ui::widgets
