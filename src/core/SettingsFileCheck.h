#pragma once

#include <juce_core/juce_core.h>

namespace vorrels::core
{
/**
    The settings file is read by the standalone wrapper (and JUCE's XML parser) before any other code of
    ours runs, and again whenever it parses the stored audio set-up or state: so it is checked first.
*/

/** Why the settings document cannot be read safely, in words fit for the user ("it is not valid UTF-8
    text"), or empty when it can. Checks the bytes through the XML reader, the root "PROPERTIES", every
    stored state block ("filterState": its size prefix and the XML inside it) and every stored audio
    set-up ("audioSetup", which the wrapper parses again later: it must be XML our reader accepts). */
juce::String findSettingsProblem (const void* data, size_t numBytes);

/** The same for a file on disk; never reads more than the settings limit allows. A missing file has
    no problem. */
juce::String findSettingsFileProblem (const juce::File&);

/** The settings document exactly as juce::PropertiesFile writes it (saveAsXml: "PROPERTIES" with a
    "VALUE" per key, "name" and "val", or the value's XML as its child when our reader accepts it),
    in JUCE's default text format. */
juce::String settingsDocumentText (const juce::StringPairArray& properties);

/** What the start-up check found and did. */
struct SettingsFileCheck
{
    enum class Outcome
    {
        good,               ///< the file passed (or there was none, and no last good copy)
        restoredBackup,     ///< the file was moved aside and the last good copy put in its place
        restoredMissing,    ///< there was no file: the last good copy was put in its place
        startedWithDefaults,///< the file was moved aside; there is no usable last good copy
        restoreFailed,      ///< the last good copy could not be put in place: defaults, never saved, so
                            ///< that the next start brings the last good copy back
        folderInPlace,      ///< a folder stands where the file should be: nothing is saved
        unreadable          ///< the file failed and could not be moved aside: it must not be opened
    };

    Outcome outcome = Outcome::good;
    juce::String problem;        ///< why the file was refused
    juce::File file;             ///< the settings file checked
    juce::File movedAside;       ///< where the refused file is kept now
    juce::File backup;           ///< the last good copy, where one was used or still waits
    juce::String restoreFailure; ///< why putting the last good copy in place failed

    /** The properties the application starts with, read from our reader's tree. */
    juce::StringPairArray properties { false };
    /** The file's bytes the application starts with (in the canonical form), empty when it starts
        with defaults: what becomes the last good copy once the start has succeeded. */
    juce::MemoryBlock startedWith;

    /** False where saving would overwrite what the user must keep (see Outcome). */
    bool allowsSaving() const;

    /** The text to show the user once, empty when there is nothing to say. */
    juce::String userMessage() const;
    /** The title of that message. */
    juce::String userMessageTitle() const;
};

/**
    Runs before anything opens the settings file.

    Deletes the temporary files an interrupted save of ours left beside the file. A file that fails
    findSettingsFileProblem is moved aside (beside the file a link leads to): damagedNameFor, or
    "<name>.unreadable-<date>" when it only cannot be read, as with no read permission. A missing or
    refused file is replaced by the last good copy whenever that passes the check too. A file that
    passes is rewritten in its canonical form when its bytes differ (the original is kept aside when
    anything in it is dropped), so that JUCE's parser only reads what JUCE's writer wrote. The last good
    copy itself is written only once the application has started (keepAsLastGoodCopy). Nothing is
    ever deleted but our own temporary files.
*/
SettingsFileCheck prepareSettingsFile (const juce::File& settingsFile);

/** Makes the file the application started with the last good copy, when it differs from the one kept.
    Call once the start has succeeded; does nothing when the start used defaults. */
juce::Result keepAsLastGoodCopy (const SettingsFileCheck&);

/** "<name>.backup" beside the file: the last copy the application started with. */
juce::File backupFileFor (const juce::File& settingsFile);

/** "<name>.damaged-YYYY-MM-DD-HHMMSS" beside the file, with "-2", "-3"… when that name is taken. */
juce::File damagedNameFor (const juce::File& file, juce::Time when = juce::Time::getCurrentTime());

/** "<name>.original-YYYY-MM-DD-HHMMSS" beside the file, numbered the same way: a readable file kept
    whole before its canonical form replaced it. */
juce::File originalNameFor (const juce::File& file, juce::Time when = juce::Time::getCurrentTime());
} // namespace vorrels::core
