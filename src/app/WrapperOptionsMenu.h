#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
class StandalonePluginHolder;
}

namespace vorrels::app
{
/**
    What our window copies from JUCE 7.0.5's standalone wrapper
    (juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h), in one place: its "Options"
    menu (entries, order, texts, and the ids its handleMenuResult answers), the titles and flags of its
    state choosers, and its audio settings dialog. Our window shows the same menu, but saves and loads
    states through our checked file code; an entry it leaves to the wrapper goes to handleMenuResult by
    the wrapper's id. A test reads the wrapper's header and fails when it stops matching this.
*/
namespace WrapperOptionsMenu
{
enum Entry
{
    audioSettings = 1,
    saveState = 2,
    loadState = 3,
    resetState = 4
};

struct Item
{
    Entry entry;
    const char* text;
    bool separatorAbove;
    const char* wrapperAction; // what the wrapper's handleMenuResult does for it
};

/** The menu, in the wrapper's order. */
inline constexpr Item items[] = {
    { audioSettings, "Audio/MIDI Settings...", false, "pluginHolder->showAudioSettingsDialog()" },
    { saveState, "Save current state...", true, "pluginHolder->askUserToSaveState()" },
    { loadState, "Load a saved state...", false, "pluginHolder->askUserToLoadState()" },
    { resetState, "Reset to default state", true, "resetToDefaultState()" },
};

// The wrapper's state choosers (askUserToSaveState, askUserToLoadState) and audio settings dialog.
inline constexpr const char* saveStateTitle = "Save current state";
inline constexpr int saveStateFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::warnAboutOverwriting;
inline constexpr const char* loadStateTitle = "Load a saved state";
inline constexpr int loadStateFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
inline constexpr const char* audioSettingsTitle = "Audio/MIDI Settings";

/** The menu as the wrapper builds it, each entry's id its Entry. */
juce::PopupMenu build();

/** The wrapper's audio settings (the same device selector), as a dialog of anchor's window at its
    scale. The plug-in has no input, so the wrapper's feedback-loop switch never shows. */
void showAudioSettings (juce::StandalonePluginHolder& holder, juce::Component& anchor);
} // namespace WrapperOptionsMenu
} // namespace vorrels::app
