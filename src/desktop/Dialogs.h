#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorrels::desktop
{
/**
    Dialogs that belong to the application's window. JUCE 7 on Linux opens each dialog as a window of
    its own that the window manager knows nothing about, drawn at 100 % whatever the editor's scale.
    Each dialog opened here is a dialog of its anchor's window for the window manager (stacked with it,
    the focus given back to it on closing), drawn at the scale the anchor is drawn at, and keeps the
    keys in its text field from the moment it is shown. Message thread only.
*/
namespace Dialogs
{
/** Marks dialog, a window on the desktop not yet shown, as a dialog of anchor's window, or of the
    application's main window when anchor is null. */
void belongToWindowOf (juce::Component& dialog, const juce::Component* anchor);

/** The scale anchor is drawn at on the desktop (its transforms included); 1 for null. */
float scaleOf (const juce::Component* anchor);

/** Opens JUCE's file browser (flags as for juce::FileBrowserComponent, warnAboutOverwriting included)
    in a dialog titled title, starting at start, showing files that match patterns ("*.xml"; empty for
    all). chosen gets the file picked, never called when the dialog is cancelled. */
void chooseFile (const juce::String& title, int flags, const juce::File& start, const juce::String& patterns,
                 juce::Component& anchor, std::function<void (const juce::File&)> chosen);

/** Shows the options' dialog window modally, as a dialog of anchor's window at anchor's scale. */
void launch (juce::DialogWindow::LaunchOptions& options, juce::Component& anchor);

/** Keeps the keys in the dialog's text field while the dialog is open, until the user moves them with
    Tab or a click: a focus gain of the dialog's window puts them back in the field, however the window
    manager hands the window the focus, and keys that reach the dialog while no part of it has the focus
    (our main window had it) go to the field. Puts the focus there now, with the text selected; a later
    focus gain keeps the text and caret as they are. */
void keepKeysIn (juce::Component& dialog, juce::TextEditor& field);
} // namespace Dialogs
} // namespace vorrels::desktop
