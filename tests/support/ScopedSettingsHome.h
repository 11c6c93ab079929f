#pragma once

#include "files/SharedSettings.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace vorrels::test
{
/**
    Points HOME at a fresh folder of this process for as long as it lives, so the per-user settings file
    (and anything else under "~") is this test's own, whatever other test processes run in parallel.
    The shared settings object is dropped on entry and on exit so it reads and writes the new home.
*/
class ScopedSettingsHome
{
public:
    ScopedSettingsHome()
    {
        if (const char* current = std::getenv ("HOME"))
            previousHome = current;

        home.getFile().createDirectory();
        vorrels::files::closeSharedSettingsFile();
        setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedSettingsHome()
    {
        vorrels::files::closeSharedSettingsFile();

        if (previousHome.isNotEmpty())
            setenv ("HOME", previousHome.toRawUTF8(), 1);
        else
            unsetenv ("HOME");
    }

    juce::File folder() const { return home.getFile(); }

    /** The settings file as the options name it under this home. */
    static juce::File settingsFile() { return vorrels::files::settingsFileOptions().getDefaultFile(); }

    /** What is on disk now, read by a separate object. */
    static std::unique_ptr<juce::PropertiesFile> readFromDisk()
    {
        return std::make_unique<juce::PropertiesFile> (settingsFile(), vorrels::files::settingsFileOptions());
    }

private:
    juce::String previousHome;
    juce::TemporaryFile home;

    JUCE_DECLARE_NON_COPYABLE (ScopedSettingsHome)
};
} // namespace vorrels::test
