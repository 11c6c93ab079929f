/*
 * Makes sure folder exists, creating it when missing, then hands it to open when a callback is
 * given.
 */
#include "ui/editor/RevealFolder.h"

namespace vorrels::ui
{
bool revealFolder (const juce::File& folder, const std::function<void (const juce::File&)>& open)
{
    if (folder.getFullPathName().isEmpty())
        return false;

    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return false;

    if (open)
        open (folder);

    return true;
}
} // namespace vorrels::ui
