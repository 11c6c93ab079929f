#pragma once

#include "files/SettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vorrels::files
{
/** The options of the per-user settings file: "Vorrels", suffix "settings", per user, case-sensitive keys,
    saving after 3000 ms, XML, no process lock. On Linux the folder is "~/.config", as the standalone
    wrapper's own, so that both name the same file there too. */
juce::PropertiesFile::Options settingsFileOptions();

/**
    The one settings object of the process: the standalone wrapper's own settings when the wrapper runs
    (the application gives it a SettingsFile), else one process-wide SettingsFile with the same options.
    Never null. Message thread only.

    Every user of the file (the wrapper, the editor, the browser) writes through this one object, so none
    can write an older value over another's newer key. Writers save at once (saveIfNeeded).
*/
files::SettingsFile& sharedSettingsFile();

/** In the standalone application: has the wrapper store the processor's state in its settings now, as it does
    when its window closes (it does that before the editor goes, so a view that puts the state back while it is
    destroyed calls this). Nothing without the wrapper. Message thread only. */
void storeWrapperPluginState();

/** Saves and drops the process-wide object (never the wrapper's); the next sharedSettingsFile() reads the
    file from disk again. Message thread only. */
void closeSharedSettingsFile();
} // namespace vorrels::files
