/*
 * Handles the wrapper's "save state" and "load state" entries, and is built only for a custom
 * standalone app. Both public functions pass launchStateChooser the wrapper's title and flags,
 * plus a callback. launchStateChooser opens the chooser at the holder's last file. Once a file is
 * picked, and if the window still exists, it records the file in the holder's settings and runs
 * the callback with a newly asked anchor. Save writes the processor's state through
 * files::saveStateFile; load checks and applies a file through files::loadStateFile. A failure in
 * either is reported with tell.
 */
#include "app/StateFileDialogs.h"

#include "desktop/Dialogs.h"
#include "app/WrapperOptionsMenu.h"
#include "files/NameBytes.h"
#include "files/StateFile.h"
#include "core/PluginProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>

#if JucePlugin_Build_Standalone && JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP
 #include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace vorrels::app::StateFileDialogs
{
namespace
{
using Anchor = std::function<juce::Component&()>;

// Shows a warning with one OK button, tied to anchor, without waiting for it to be dismissed, so
// the chooser callback that calls it returns at once.
void tell (juce::Component& anchor, const juce::String& title, const juce::String& text)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, text, "OK", &anchor);
}

/** The wrapper's chooser as a dialog of the window; chosen runs only while the window is still there. */
void launchStateChooser (juce::StandaloneFilterWindow& window, Anchor anchor, const juce::String& title,
                         int chooserFlags,
                         std::function<void (juce::StandaloneFilterWindow&, juce::Component& anchor, const juce::File&)> chosen)
{
    // anchor is asked here for the chooser and asked again when a file arrives, so the message
    // goes where anchor points at that moment rather than to a reference kept across the dialog.
    auto& dialogAnchor = anchor();
    desktop::Dialogs::chooseFile (title, chooserFlags, window.getPluginHolder()->getLastFile(), juce::String(), dialogAnchor,
                         [safeWindow = juce::Component::SafePointer<juce::StandaloneFilterWindow> (&window),
                          anchor = std::move (anchor), chosen = std::move (chosen)] (const juce::File& file)
                         {
                             // The window can close while the chooser is open; the SafePointer is
                             // then null and the pick is dropped, with no save, load or message.
                             if (safeWindow == nullptr)
                                 return;

                             // When the holder has no settings the file is not remembered, but
                             // chosen still runs.
                             if (auto* settings = safeWindow->getPluginHolder()->settings.get())
                                 files::rememberStateFile (*settings, file);
                             // chosen gets the window, an anchor asked only now that the window is
                             // known to exist, and the file.
                             chosen (*safeWindow, anchor(), file);
                         });
}
} // namespace

void askUserToSaveState (juce::StandaloneFilterWindow& window, Anchor anchor)
{
    launchStateChooser (window, std::move (anchor), TRANS (WrapperOptionsMenu::saveStateTitle),
                        WrapperOptionsMenu::saveStateFlags,
                        [] (juce::StandaloneFilterWindow& w, juce::Component& dialogAnchor, const juce::File& file)
                        {
                            // Only a failed Result leads to a message; a save that works is
                            // silent.
                            const auto saved = files::saveStateFile (file, *w.getAudioProcessor());
                            if (saved.failed())
                                tell (dialogAnchor, TRANS ("State not saved"),
                                      saved.getErrorMessage() + "\n\nThe file was left as it was.");
                        });
}

void askUserToLoadState (juce::StandaloneFilterWindow& window, Anchor anchor)
{
    launchStateChooser (window, std::move (anchor), TRANS (WrapperOptionsMenu::loadStateTitle),
                        WrapperOptionsMenu::loadStateFlags,
                        [] (juce::StandaloneFilterWindow& w, juce::Component& dialogAnchor, const juce::File& file)
                        {
                            // The cast is needed because checkStateInformation belongs to
                            // VorrelsAudioProcessor; any other processor type gets a failure
                            // naming the file instead of a load.
                            auto* processor = dynamic_cast<VorrelsAudioProcessor*> (w.getAudioProcessor());
                            // loadStateFile is given the processor's checkStateInformation as the
                            // test the file's bytes (data, size) must pass.
                            const auto loaded = processor != nullptr
                                                    ? files::loadStateFile (file, *processor,
                                                                          [processor] (const void* data, int size)
                                                                          { return processor->checkStateInformation (data, size); })
                                                    : juce::Result::fail ("Not loaded: \"" + files::shownName (file.getFileName())
                                                                          + "\" could not be read.");
                            if (loaded.failed())
                                tell (dialogAnchor, TRANS ("State not loaded"),
                                      loaded.getErrorMessage() + "\n\nThe sound was left as it was.");
                        });
}
} // namespace vorrels::app::StateFileDialogs
#endif
