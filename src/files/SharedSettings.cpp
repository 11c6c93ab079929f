/*
 * Gives the process one settings object. In a standalone build whose wrapper is running and holds
 * a SettingsFile, that is the wrapper's own. Otherwise it is a process-wide singleton, made on
 * first use with settingsFileOptions(). The singleton is a DeletedAtShutdown, so JUCE deletes it
 * at shutdown, and closeSharedSettingsFile deletes it sooner so that the next call builds a fresh
 * one. Every entry point asserts the message thread, which the single-threaded singleton needs.
 */
#include "files/SharedSettings.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#if JucePlugin_Build_Standalone
 #include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#endif

namespace vorrels::files
{
namespace
{
// Where no wrapper runs (tests, a plug-in host): one object for the whole process, saved and deleted
// when JUCE shuts down.
class ProcessSettingsFile : public juce::DeletedAtShutdown
{
public:
    ProcessSettingsFile() = default;
    // When JUCE's shutdown deletes the object directly, this resets the singleton's static pointer
    // so that no later getInstance returns a deleted object.
    ~ProcessSettingsFile() override { clearSingletonInstance(); }

    files::SettingsFile file { settingsFileOptions() };

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ProcessSettingsFile)
};

#if JucePlugin_Build_Standalone
juce::StandalonePluginHolder* wrapper()
{
    return juce::StandalonePluginHolder::getInstance();
}
#endif

files::SettingsFile* wrapperSettingsFile()
{
   #if JucePlugin_Build_Standalone
    // The cast yields null when the wrapper has no settings or they are not a SettingsFile, and
    // the caller then falls back to the process-wide file.
    if (auto* holder = wrapper())
        return dynamic_cast<files::SettingsFile*> (holder->settings.get());
   #endif
    return nullptr;
}
} // namespace

JUCE_IMPLEMENT_SINGLETON (ProcessSettingsFile)

juce::PropertiesFile::Options settingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Vorrels";
    options.filenameSuffix = "settings";
   #if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config"; // where the standalone wrapper keeps its file on Linux
   #else
    options.folderName = {};
   #endif
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

files::SettingsFile& sharedSettingsFile()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* wrapperFile = wrapperSettingsFile())
        return *wrapperFile;

    return ProcessSettingsFile::getInstance()->file;
}

void storeWrapperPluginState()
{
    JUCE_ASSERT_MESSAGE_THREAD
   #if JucePlugin_Build_Standalone
    if (auto* holder = wrapper())
        holder->savePluginState();
   #endif
}

void closeSharedSettingsFile()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ProcessSettingsFile::deleteInstance();
}
} // namespace vorrels::files
