// The desktop application: JUCE's standalone wrapper window and audio set-up, started by our own
// application class so that the settings file is checked before the wrapper reads it.
#include "files/HomeOwner.h"
#include "files/UserFiles.h"
#include "files/SettingsFile.h"
#include "desktop/Dialogs.h"
#include "ui/editor/Editor.h"
#include "app/QuitSignals.h"
#include "app/StateFileDialogs.h"
#include "app/TerminalLine.h"
#include "app/WrapperOptionsMenu.h"
#include "app/XDisplay.h"
#include "files/SharedSettings.h"
#include "presets/UserPresetFiles.h"
#include "ui/theme/LookAndFeel.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <utility>

#if JucePlugin_Build_Standalone && JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP
 #include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace vorrels::app
{
namespace
{
/** The wrapper's window; its close button quits the way a quit request from the system does, so that a
    settings file that cannot be saved is told before the window goes. */
class StandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    template <typename... Args>
    explicit StandaloneWindow (Args&&... args) : juce::StandaloneFilterWindow (std::forward<Args> (args)...)
    {
        // The wrapper's "Options" button takes no keyboard focus: clicked, it would keep it, and when its
        // menu or dialog closes the window would give the keys back to it instead of to the editor.
        for (auto* child : getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
            {
                button->setMouseClickGrabsKeyboardFocus (false);
                button->setWantsKeyboardFocus (false);
            }
        }

        enableTitleBarButtons();
    }

    // JUCE disables the title bar's buttons while the window is not its active window, and learns that
    // it is active again only once the keyboard focus is back in it: under a window manager that is a
    // moment after a dialog closes or after another application had the focus, and a click on the close
    // button in that moment was lost. The buttons stay enabled.
    void activeWindowStatusChanged() override
    {
        juce::StandaloneFilterWindow::activeWindowStatusChanged();
        enableTitleBarButtons();
    }

    void closeButtonPressed() override
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    }

    /** Where this window's dialogs belong: the editor's scaled content (so they take its scale), else
        the window. */
    juce::Component& dialogAnchor()
    {
        if (auto* ours = dynamic_cast<ui::Editor*> (editor()))
            return ours->getContent();
        return *this;
    }

    /** Calls f once the editor has painted completely for the first time (at once without our editor). */
    void afterFirstCompletePaint (std::function<void()> f)
    {
        if (auto* ours = dynamic_cast<ui::Editor*> (editor()))
            ours->onFirstCompletePaint = std::move (f);
        else
            juce::MessageManager::callAsync (std::move (f));
    }

    /** Tells the settings the sound this copy started with, as the wrapper writes it at a quit: a copy
        that quits without changing it keeps the sound another copy saved meanwhile. */
    void recordStartingSound()
    {
        auto& holder = *getPluginHolder();
        auto* settings = dynamic_cast<files::SettingsFile*> (holder.settings.get());
        if (settings == nullptr || holder.processor == nullptr)
            return;

        juce::MemoryBlock state;
        holder.processor->getStateInformation (state);
        settings->startedWith ("filterState", state.toBase64Encoding());
    }

    /** The keys the wrapper writes as the window goes, written before the last save instead. */
    void storeWindowPosition()
    {
        if (auto* settings = getPluginHolder()->settings.get())
        {
            settings->setValue ("windowX", getX());
            settings->setValue ("windowY", getY());
        }
    }

private:
    void enableTitleBarButtons()
    {
        for (auto* button : { getCloseButton(), getMinimiseButton(), getMaximiseButton() })
            if (button != nullptr)
                button->setEnabled (true);
    }

    juce::AudioProcessorEditor* editor()
    {
        auto* processor = getPluginHolder()->processor.get();
        return processor != nullptr ? processor->getActiveEditor() : nullptr;
    }

    // The wrapper's "Options" button calls this (a private virtual of the wrapper, overridden): the same
    // menu, but saving and loading a state go through our checked file code. The wrapper's own entries
    // read any file whole into memory and let a failed write cut a good file.
    void buttonClicked (juce::Button*) override
    {
        WrapperOptionsMenu::build().showMenuAsync (juce::PopupMenu::Options(),
                                                   juce::ModalCallbackFunction::forComponent (menuChosen, this));
    }

    // Asked only while this window is there: the state dialogs check the window before they use it.
    std::function<juce::Component&()> dialogAnchorOfThis()
    {
        return [this]() -> juce::Component& { return dialogAnchor(); };
    }

    static void menuChosen (int result, StandaloneWindow* window)
    {
        if (window == nullptr || result == 0)
            return;

        switch (result)
        {
            case WrapperOptionsMenu::audioSettings:
                WrapperOptionsMenu::showAudioSettings (*window->getPluginHolder(), window->dialogAnchor());
                break;
            case WrapperOptionsMenu::saveState:
                StateFileDialogs::askUserToSaveState (*window, window->dialogAnchorOfThis());
                break;
            case WrapperOptionsMenu::loadState:
                StateFileDialogs::askUserToLoadState (*window, window->dialogAnchorOfThis());
                break;
            default:
                window->handleMenuResult (result);
                break;
        }
    }
};

class StandaloneApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // Without a display nothing starts, and nothing of the user's is read or written.
        if (const auto problem = whyNoDisplay(); problem.isNotEmpty())
        {
            std::fprintf (stderr, "%s\n", problem.toRawUTF8());
            setApplicationReturnValue (1);
            quit();
            return;
        }

        // A lost display saves as a quit does, and ends the process; from here on, since the start's own
        // X calls (the window made and shown) can find it gone too, and JUCE's handler would end the
        // process without a word.
        displayLoss = std::make_unique<DisplayLossHandler> ([this] { return keepAfterDisplayLost(); });

        // Every window and dialog draws with the theme's faces (and their fallback for other scripts);
        // the dialogs the look makes belong to our window.
        lookAndFeel.onAlertWindowCreated = [] (juce::AlertWindow& window, juce::Component* associatedComponent)
        { desktop::Dialogs::belongToWindowOf (window, associatedComponent); };
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        juce::Typeface::clearTypefaceCache();

        // Checks the file (a damaged one is moved aside) before the wrapper reads anything from it.
        settings = std::make_unique<files::SettingsFile> (files::settingsFileOptions());
        settings->onKeptAside = [this] (const juce::File& keptAs)
        {
            if (displayLost)
                keptAsideAfterDisplayLost = keptAs; // told on the terminal: no window can show it
            else
                tellAfterSave ("Settings file kept aside",
                               "The settings file was changed while Vorrels ran into one it cannot read, so Vorrels "
                               "kept it as:\n" + files::shownPath (keptAs) + "\n\nand saved your settings in its place.");
        };
        settings->onLeftOut = [this] (const juce::StringArray& leftOut, const juce::File& original)
        {
            if (displayLost)
                leftOutAfterDisplayLost = leftOut.joinIntoString (", ");
            else
                tellAfterSave ("Settings left out", files::leftOutMessage (leftOut, original));
        };
        settings->onSaveFailed = [this] (const juce::Result& result)
        {
            if (! quitting)
                juce::MessageManager::callAsync ([this, result] { tellSaveFailed (result); });
        };

        mainWindow = createWindow();
        // A click Xlib read during a repaint is taken at once, not at the next event from the server.
        queuedXEvents = std::make_unique<QueuedXEventsWake> (*mainWindow);

       #if JUCE_STANDALONE_FILTER_WINDOW_USE_KIOSK_MODE
        juce::Desktop::getInstance().setKioskModeComponent (mainWindow.get(), false);
       #endif

        mainWindow->setVisible (true);

        // The wrapper has read the settings and the window has drawn them: the file this run started with
        // is now one the application really started with, and may become the last good copy.
        mainWindow->afterFirstCompletePaint ([this]
        {
            mainWindow->recordStartingSound();
            if (const auto kept = settings->keepAsLastGoodCopy(); kept.failed() && ! quitting)
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Last good copy not kept",
                                                        "Vorrels could not keep the last good copy of its settings. "
                                                            + kept.getErrorMessage(),
                                                        "OK", anchor());
        });
        files::removeLeftoverTemporaryFiles (presets::userPresetFolder(), "*.xml"); // from saves cut short by a crash

        const auto& check = settings->startupCheck();
        if (check.userMessage().isNotEmpty())
        {
            juce::MessageManager::callAsync ([this, title = check.userMessageTitle(), text = check.userMessage()]
            {
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, text, "OK",
                                                        anchor());
            });
        }

        // Ctrl-C, kill and a closed terminal quit as the close button does, saving the sound.
        quitSignals = std::make_unique<QuitSignals> ([this] (int signalNumber) { quitOnSignal (signalNumber); });
    }

    void shutdown() override
    {
        if (settings == nullptr)
            return; // no display: nothing started. (Setting the look back would make JUCE's desktop, which
                    // runs gsettings, and that writes into ~/.cache.)

        quitSignals = nullptr;
        queuedXEvents = nullptr;
        mainWindow = nullptr;
        settings->saveIfNeeded();
        displayLoss = nullptr;
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
            return;
        }

        // Save while there is still a window to say that it failed in; the wrapper's own save at
        // shutdown would fail in silence.
        quitting = true;
        if (mainWindow != nullptr && ! toldQuitSaveFailed)
        {
            mainWindow->storeWindowPosition();
            const auto result = settings->saveNow();

            // What this last save did is told before the quit goes on.
            if (toldAtQuit.isNotEmpty())
            {
                tellAtQuit (titleAtQuit, toldAtQuit, 0);
                return;
            }

            // Where the start switched saving off, the user was told then.
            if (result.failed() && settings->startupCheck().allowsSaving())
            {
                toldQuitSaveFailed = true;
                tellAtQuit ("Settings not saved", saveFailedText (result, true), 1);
                return;
            }
        }

        quit();
    }

private:
    /** A quit asked for by a signal: as the close button's, but what it has to tell goes to the terminal
        and the quit goes on, as nobody may be there to answer a message (a logout's SIGTERM). */
    void quitOnSignal (int signalNumber)
    {
        quitSignal = signalNumber;

        // The close button's quit has saved, and its message waits for an OK: what it says is printed,
        // and the message goes, which ends that quit.
        if (shownAtQuit.isNotEmpty())
        {
            tellOnTerminal (titleShownAtQuit, shownAtQuit);
            setApplicationReturnValue (statusShownAtQuit);
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            return;
        }

        systemRequestedQuit();
    }

    /** What a quit writes (the sound, the window's place, the audio set-up), written with no X call: the
        display is gone, so no window is closed and nothing is shown. The line for the terminal. */
    juce::String keepAfterDisplayLost()
    {
        displayLost = true;
        quitting = true;
        if (settings == nullptr)
            return "nothing was saved.";

        // The keys the wrapper writes as its window and its holder go at a quit, written here instead.
        if (mainWindow != nullptr)
        {
            auto& holder = *mainWindow->pluginHolder;
            holder.savePluginState();
            holder.saveAudioDeviceState();
            mainWindow->storeWindowPosition();
        }

        const auto saved = settings->saveNow();
        if (saved.failed())
            return "the sound and the settings could not be saved: " + saved.getErrorMessage();

        auto line = "the sound and the settings were saved in " + files::shownPath (settings->target()) + ".";
        if (keptAsideAfterDisplayLost != juce::File())
            line << " The settings file found there was kept as " << files::shownPath (keptAsideAfterDisplayLost) << ".";
        if (leftOutAfterDisplayLost.isNotEmpty())
            line << " Left out, as they could not be written back: " << leftOutAfterDisplayLost << ".";
        return line;
    }

    std::unique_ptr<StandaloneWindow> createWindow()
    {
       #ifdef JucePlugin_PreferredChannelConfigurations
        juce::StandalonePluginHolder::PluginInOuts channels[] = { JucePlugin_PreferredChannelConfigurations };
        const juce::Array<juce::StandalonePluginHolder::PluginInOuts> channelConfigurations (
            channels, juce::numElementsInArray (channels));
       #else
        const juce::Array<juce::StandalonePluginHolder::PluginInOuts> channelConfigurations;
       #endif

        return std::make_unique<StandaloneWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings.get(), false, juce::String(), nullptr, channelConfigurations);
    }

    /** What a save did besides saving. At a quit, everything the last save has to tell is shown in one
        message, and the application quits once it is read. */
    void tellAfterSave (const juce::String& title, const juce::String& text)
    {
        if (quitting)
        {
            titleAtQuit = toldAtQuit.isEmpty() ? title : juce::String ("Settings saved");
            toldAtQuit << (toldAtQuit.isEmpty() ? "" : "\n\n") << text;
            return;
        }
        juce::MessageManager::callAsync ([this, title, text]
        {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, text, "OK", anchor());
        });
    }

    juce::String saveFailedText (const juce::Result& result, bool atQuit)
    {
        const auto path = files::resolvePath (settings->target());
        const auto where = path.isRegularFile() ? juce::String ("the settings file was left as it was:\n")
                                                : juce::String ("no settings file was written at:\n");
        auto text = "Vorrels could not save its settings. " + result.getErrorMessage() + "\n\n";
        text << (atQuit ? "Changes since the last save are lost; " + where
                        : where.substring (0, 1).toUpperCase() + where.substring (1))
             << path.describe();
        return text;
    }

    void tellSaveFailed (const juce::Result& result)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Settings not saved",
                                                saveFailedText (result, false), "OK", anchor());
    }

    /** What the quit's last save has to tell. After a signal: one line on the terminal, and the quit
        goes on with statusAfterSignal. Else a message, and the quit goes on once it is read. */
    void tellAtQuit (const juce::String& title, const juce::String& text, int statusAfterSignal)
    {
        if (quitSignal != 0)
        {
            tellOnTerminal (title, text);
            setApplicationReturnValue (statusAfterSignal);
            quit();
            return;
        }

        if (shownAtQuit.isNotEmpty())
            return;
        titleShownAtQuit = title;
        shownAtQuit = text;
        statusShownAtQuit = statusAfterSignal;
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, text, "OK", anchor(),
                                                juce::ModalCallbackFunction::create ([] (int) { quit(); }));
    }

    /** A message of the quit as one line on stderr, once. */
    void tellOnTerminal (const juce::String& title, const juce::String& text)
    {
        if (toldOnTerminal)
            return;
        toldOnTerminal = true;
        writeLineToStderr ("Vorrels, quitting on " + juce::String (QuitSignals::nameOf (quitSignal)) + ": " + title
                           + ". " + oneLine (text));
    }

    /** Our own messages are dialogs of the window at the editor's scale. */
    juce::Component* anchor() { return mainWindow != nullptr ? &mainWindow->dialogAnchor() : nullptr; }

    ui::LookAndFeel lookAndFeel; // the default look: outlives every window
    std::unique_ptr<files::SettingsFile> settings;
    std::unique_ptr<StandaloneWindow> mainWindow;
    std::unique_ptr<QueuedXEventsWake> queuedXEvents; // after mainWindow: goes first
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<DisplayLossHandler> displayLoss;
    juce::File keptAsideAfterDisplayLost;
    juce::String leftOutAfterDisplayLost;
    bool displayLost = false;
    bool quitting = false;
    bool toldQuitSaveFailed = false;
    juce::String titleAtQuit, toldAtQuit; ///< what the save at the quit has to tell
    juce::String titleShownAtQuit, shownAtQuit; ///< the message the quit shows, waiting for its OK
    int statusShownAtQuit = 0;
    int quitSignal = 0; ///< the signal that asked for the quit, if one did
    bool toldOnTerminal = false;
};

/** A start that was refused before it began: it ends at once with status 1, having made nothing. */
class RefusedStart : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }

    void initialise (const juce::String&) override
    {
        setApplicationReturnValue (1);
        quit();
    }

    void shutdown() override {}
};
} // namespace
} // namespace vorrels::app

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    // A write to a connection whose other end has gone (an X server that closed it as the display was
    // opened or later, a terminal's pipe) fails with EPIPE, which the writer tells and handles, instead of
    // ending the process by SIGPIPE. A handler, not SIG_IGN: programs started later get the default back.
    struct sigaction onBrokenPipe {};
    onBrokenPipe.sa_handler = [] (int) {};
    onBrokenPipe.sa_flags = SA_RESTART;
    sigemptyset (&onBrokenPipe.sa_mask);
    ::sigaction (SIGPIPE, &onBrokenPipe, nullptr);

    // The first code of ours that JUCE's main runs: before it only the message loop is made. Root with
    // another user's home stops here, before the application object loads its faces, before the wrapper
    // reads ~/.config and before JUCE's desktop starts gsettings (which makes ~/.cache/dconf).
    const auto refusal = vorrels::files::refusalOfAnotherUsersHome (vorrels::files::homeAsTheFrameworkTakesIt(), ::geteuid());
    if (refusal.isNotEmpty())
    {
        std::fprintf (stderr, "%s\n", refusal.toRawUTF8());
        return new vorrels::app::RefusedStart();
    }
    return new vorrels::app::StandaloneApp();
}
#endif
