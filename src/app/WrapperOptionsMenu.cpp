/*
 * Builds the Options menu from the items table. In a custom standalone build, it also opens the
 * audio device selector as a dialog tied to anchor.
 */
#include "app/WrapperOptionsMenu.h"

#include "desktop/Dialogs.h"

#include <juce_audio_utils/juce_audio_utils.h>

#if JucePlugin_Build_Standalone && JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP
 #include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#endif

namespace vorrels::app::WrapperOptionsMenu
{
juce::PopupMenu build()
{
    juce::PopupMenu menu;
    // Each entry's id is its Entry value, so a menu result can go to the wrapper's
    // handleMenuResult unchanged.
    for (const auto& item : items)
    {
        if (item.separatorAbove)
            menu.addSeparator();
        menu.addItem (item.entry, TRANS (item.text));
    }
    return menu;
}

#if JucePlugin_Build_Standalone && JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP
void showAudioSettings (juce::StandalonePluginHolder& holder, juce::Component& anchor)
{
    auto* processor = holder.processor.get();
    auto* outputBus = processor != nullptr ? processor->getBus (false, 0) : nullptr;
    // Output channels come from the first output bus's default layout, or 2 when there is no
    // processor or no bus.
    const auto outputs = outputBus != nullptr ? outputBus->getDefaultLayout().size() : 2;
    const auto producesMidi = processor != nullptr && processor->producesMidi();
    // No input channels; MIDI inputs are shown, the MIDI output selector only for a processor that
    // produces MIDI; channels are shown as stereo pairs and advanced options are not hidden.
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (holder.deviceManager, 0, 0, 0, outputs,
                                                                          true, producesMidi, true, false);
    selector->setSize (500, 450);

    juce::DialogWindow::LaunchOptions options;
    // setOwned makes the dialog delete the selector when it closes.
    options.content.setOwned (selector.release());
    options.dialogTitle = TRANS (audioSettingsTitle);
    options.dialogBackgroundColour = options.content->getLookAndFeel().findColour (
        juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    desktop::Dialogs::launch (options, anchor);
}
#endif
} // namespace vorrels::app::WrapperOptionsMenu
