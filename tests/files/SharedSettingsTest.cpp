#include "support/ScopedSettingsHome.h"
#include "files/SharedSettings.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#include <gtest/gtest.h>

using vorrels::test::ScopedSettingsHome;
using vorrels::files::sharedSettingsFile;

TEST (SharedSettings, OneObjectOnTheWrappersFile)
{
    ScopedSettingsHome home;
    auto& settings = sharedSettingsFile();

    EXPECT_EQ (&settings, &sharedSettingsFile());
    EXPECT_EQ (settings.target(), home.folder().getChildFile (".config/Vorrels.settings"));

    const auto options = vorrels::files::settingsFileOptions();
    EXPECT_EQ (options.applicationName, "Vorrels");
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
}

TEST (SharedSettings, KeysSurviveARestartOfTheObject)
{
    ScopedSettingsHome home;
    sharedSettingsFile().setValue ("fav_murk_line.xml", true);
    sharedSettingsFile().setValue ("displayScale", 1.25);
    ASSERT_TRUE (sharedSettingsFile().saveIfNeeded());

    vorrels::files::closeSharedSettingsFile();

    EXPECT_TRUE (sharedSettingsFile().getBoolValue ("fav_murk_line.xml"));
    EXPECT_DOUBLE_EQ (sharedSettingsFile().getDoubleValue ("displayScale"), 1.25);
    EXPECT_FALSE (sharedSettingsFile().getBoolValue ("Fav_murk_line.xml")); // key names keep their case
}

// The real standalone wrapper, given the shared object as its settings: its own saves (plug-in state on
// the way, audio set-up when it goes) keep the keys the interface stored, and the file holds them all.
TEST (SharedSettings, TheWrappersSavesKeepTheInterfacesKeys)
{
    ScopedSettingsHome home;
    auto& settings = sharedSettingsFile();
    settings.setValue ("displayScale", 1.5);

    {
        juce::StandalonePluginHolder wrapper (&settings, false);
        ASSERT_NE (wrapper.processor.get(), nullptr);

        // The interface writes while the wrapper runs, and saves at once.
        settings.setValue ("fav_glass_bell.xml", true);
        settings.setValue ("displayScale", 0.75);
        ASSERT_TRUE (settings.saveIfNeeded());

        wrapper.savePluginState();
        ASSERT_TRUE (settings.saveIfNeeded());
    } // the wrapper saves its audio set-up as it goes

    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    ASSERT_TRUE (settings.saveIfNeeded() || ! settings.needsToBeSaved());

    const auto onDisk = ScopedSettingsHome::readFromDisk();
    EXPECT_TRUE (onDisk->getBoolValue ("fav_glass_bell.xml"));
    EXPECT_DOUBLE_EQ (onDisk->getDoubleValue ("displayScale"), 0.75);
    EXPECT_TRUE (onDisk->containsKey ("filterState"));
    EXPECT_TRUE (onDisk->containsKey ("audioSetup"));
}
