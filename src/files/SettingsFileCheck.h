#pragma once

#include "files/SettingsDocument.h"
#include "files/UserFiles.h"

#include <juce_core/juce_core.h>

namespace vorrels::files
{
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
        notAFile,           ///< a folder, a device, a pipe or a socket stands where the file should be:
                            ///< left as it is, nothing saved; the last good copy is used when there is one
        unresolvable,       ///< the name's links loop, go on too long or lead into a missing folder:
                            ///< nothing is written; the last good copy is used when there is one
        readOnly,           ///< its owner cannot write the file, or it is another user's: it is used
                            ///< (when it passes) but never replaced or moved aside, so changes are not kept
        discarded,          ///< the name leads to /dev/null: defaults, nothing written, nothing said
        unreadable          ///< the file failed and could not be moved aside: it must not be opened, and
                            ///< nothing is saved; the last good copy is used when there is one
    };

    Outcome outcome = Outcome::good;
    juce::String problem;        ///< why the file was refused
    juce::File file;             ///< the settings file checked, as named
    RealPath path;               ///< where that name really leads
    juce::File movedAside;       ///< where the refused file is kept now
    juce::String moveFailure;    ///< why it could not be moved aside
    juce::File backup;           ///< the last good copy, where one was used or still waits
    juce::String restoreFailure; ///< why putting the last good copy in place failed
    juce::String backupProblem;  ///< why the last good copy could not be used, when it was looked for
    juce::File backupMovedAside; ///< where that unusable copy is kept now
    juce::File original;         ///< a copy of the file as it was before its canonical form replaced it
    juce::StringArray leftOut;   ///< keys the file (or the last good copy put in its place) held that the
                                 ///< rewrite left out: values that cannot be written back, foreign keys
                                 ///< beyond what fits (see readSettingsDocument)

    /** The properties the application starts with. */
    juce::StringPairArray properties { false };
    /** The canonical bytes the application starts with, empty when it starts with defaults: what becomes
        the last good copy once the start has succeeded. */
    juce::MemoryBlock startedWith;

    /** False where saving would overwrite what the user must keep, or where nothing may be written. */
    bool allowsSaving() const;
    /** Why saving is switched off, as a sentence (empty when it is not). */
    juce::String whySavingIsOff() const;

    /** The text to show the user once, empty when there is nothing to say. */
    juce::String userMessage() const;
    /** The title of that message. */
    juce::String userMessageTitle() const;

private:
    /** userMessage without what was left out. */
    juce::String storyMessage() const;
};

/**
    Runs before anything opens the settings file: the whole start-up story of the file.

    The name and its last good copy ("<name>.backup") are resolved as the kernel resolves them, and every
    action below happens where they really lead; only regular files are ever touched. Temporary files an
    interrupted save left there are deleted (never one a live copy is writing). A regular file that passes
    readSettingsDocument is used; when its bytes differ from the canonical form it is rewritten in that form
    (a copy of it kept aside first as "<name>.original-<date>" whenever the rewrite drops anything), unless
    its owner cannot write it. A file that fails is moved aside as "<name>.damaged-<date>" (or
    ".unreadable-<date>" when only its permissions keep it from being read), and a missing or refused file
    is replaced by the last good copy when that passes too; a file its owner cannot write, or another
    user's, is never moved aside, even when it fails. An unusable last good copy is moved aside the same
    way (or left where it is, by the same rule) and named in the message. A folder, a device, a pipe or a socket in place of the file, or a name
    that cannot be resolved, is left as it is and nothing is saved; a link to /dev/null means the user keeps
    no settings. The last good copy itself is written only once the application has started
    (keepAsLastGoodCopy).
*/
SettingsFileCheck prepareSettingsFile (const juce::File& settingsFile);

/** What the user is told when settings were left out of what is written (see fitSettingsForWriting):
    which, why, what takes its default, and where the file as it was is kept (original, when one was). */
juce::String leftOutMessage (const juce::StringArray& leftOut, const juce::File& original);

/** Makes the bytes the application started with the last good copy, when they differ from the one kept.
    Call once the start has succeeded (the window has painted); does nothing when the start used defaults
    or where nothing may be written. A failure says why, naming the real path. */
juce::Result keepAsLastGoodCopy (const SettingsFileCheck&);

/** "<name>.backup" beside the file: the last copy the application started with. */
juce::File backupFileFor (const juce::File& settingsFile);
} // namespace vorrels::files
