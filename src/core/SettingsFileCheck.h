#pragma once

#include <juce_core/juce_core.h>

namespace vorrels::core
{
/**
    The settings file is read by the standalone wrapper (and JUCE's XML parser) before any other code of
    ours runs, and again whenever it parses the stored audio set-up or state: so it is checked first.
*/

/** Why the settings document cannot be read safely, in words fit for the user ("it is not valid UTF-8
    text"), or empty when it can. Checks the bytes through the XML gate, the root "PROPERTIES", every
    stored state block ("filterState": its size prefix and the XML inside it) and every stored audio
    set-up ("audioSetup", which the wrapper parses again later). */
juce::String findSettingsProblem (const void* data, size_t numBytes);

/** The same for a file on disk; never reads more than the settings limit allows. A missing file has
    no problem. */
juce::String findSettingsFileProblem (const juce::File&);

/** What the start-up check found and did. */
struct SettingsFileCheck
{
    enum class Outcome
    {
        good,               ///< the file passed (or there was none)
        restoredBackup,     ///< the file was moved aside and the last good copy put in its place
        startedWithDefaults,///< the file was moved aside; there is no usable last good copy
        unreadable          ///< the file failed and could not be moved aside: it must not be opened
    };

    Outcome outcome = Outcome::good;
    juce::String problem;   ///< why the file was refused
    juce::File file;        ///< the settings file checked
    juce::File movedAside;  ///< where the refused file is kept now

    /** The text to show the user once, empty when there is nothing to say. */
    juce::String userMessage() const;
    /** The title of that message. */
    juce::String userMessageTitle() const;
};

/**
    Runs before anything opens the settings file. A file that fails findSettingsFileProblem is moved
    aside beside it (damagedNameFor) and replaced by the last good copy when that passes the check too;
    a file that passes becomes the last good copy (backupFileFor). Nothing is ever deleted.
*/
SettingsFileCheck prepareSettingsFile (const juce::File& settingsFile);

/** "<name>.backup" beside the file: the last copy that passed the check. */
juce::File backupFileFor (const juce::File& settingsFile);

/** "<name>.damaged-YYYY-MM-DD-HHMMSS" beside the file, with "-2", "-3"… when that name is taken. */
juce::File damagedNameFor (const juce::File& file, juce::Time when = juce::Time::getCurrentTime());
} // namespace vorrels::core
