#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vorrels::desktop
{
/** Told on the message thread how showing a folder went: a failure says why, in words for the user. */
using RevealDone = std::function<void (const juce::Result&)>;

/** Shows folder with a program, then calls done with the outcome. */
using FolderOpener = std::function<void (const juce::File& folder, RevealDone done)>;

/**
    Shows the folder in the desktop's file manager through the desktop's opener (xdg-open, found on
    PATH), run with the folder as its one argument as a program of its own: in a new session (a signal
    to our process group or terminal leaves it and its file manager alone), with default signal handling
    and no descriptor of ours beyond standard input, output and error. A thread of its own waits for the
    child, so none is left defunct, and done learns on the message thread whether it worked (it is always
    called, unless the application is quitting): it failed when no opener is on PATH, it could not be
    started, or it ended with a non-zero exit code (xdg-open's answer when nothing can show folders) or
    by a signal. Never blocks the caller. program replaces xdg-open (a name searched on PATH, or a path).
    Any thread.
*/
void openWithDesktop (const juce::File& folder, RevealDone done, const juce::String& program = "xdg-open");

/**
    Creates folder when it is missing and shows it with open; whenFailed gets the reason (on the message
    thread) when the folder cannot be made or the opener fails, and is not called when it worked.
    Returns whether the folder exists afterwards. Message thread.
*/
bool revealFolder (const juce::File& folder, RevealDone whenFailed,
                   const FolderOpener& open = [] (const juce::File& f, RevealDone done) { openWithDesktop (f, std::move (done)); });
} // namespace vorrels::desktop
