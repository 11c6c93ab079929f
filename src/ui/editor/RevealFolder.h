#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vorrels::ui
{
/**
    Creates folder when it is missing and shows it in the desktop's file manager. With no file manager
    (or a folder that cannot be created) nothing is shown and nothing is reported. Returns whether the
    folder exists afterwards. open is what shows the folder; tests pass their own. Message thread.
*/
bool revealFolder (const juce::File& folder,
                   const std::function<void (const juce::File&)>& open = [] (const juce::File& f) { f.revealToUser(); });
} // namespace vorrels::ui
