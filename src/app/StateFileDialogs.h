#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace juce
{
class StandaloneFilterWindow;
}

namespace vorrels::app
{
/**
    The "Save current state" and "Load a saved state" entries of the wrapper's Options menu, through our
    checked file code: the wrapper's chooser (its title, last file and flags) as a dialog of the window,
    the chosen file remembered as the wrapper's last file, and a failure told in a message.
    anchor gives where the dialogs belong, asked each time one is shown. Message thread.
*/
namespace StateFileDialogs
{
void askUserToSaveState (juce::StandaloneFilterWindow& window, std::function<juce::Component&()> anchor);
void askUserToLoadState (juce::StandaloneFilterWindow& window, std::function<juce::Component&()> anchor);
} // namespace StateFileDialogs
} // namespace vorrels::app
