// The settings file's start-up story, top to bottom: where the name leads, what stands there, whether
// it can be used, and what is done with it and with its last good copy. The words are in
// SettingsMessages.cpp, the document rules in SettingsDocument.cpp, every file action in UserFiles.cpp.
#include "files/SettingsFileCheck.h"

#include "files/BoundedFileRead.h"
#include "files/SafeXml.h"

#include <optional>

namespace vorrels::files
{
namespace
{
using Kind = RealPath::Kind;
using Outcome = SettingsFileCheck::Outcome;

/** A regular file read and checked: its bytes, and the document or why it cannot be used. */
struct ReadFile
{
    juce::MemoryBlock bytes;
    SettingsDocument document;
    bool onlyCannotBeRead = false; ///< its permissions, not its content
};

ReadFile readAndCheck (const RealPath& path)
{
    ReadFile read;
    switch (readResolvedFile (path, settingsFileLimits().maxBytes, read.bytes))
    {
        case FileReadOutcome::read:
            read.document = readSettingsDocument (read.bytes.getData(), read.bytes.getSize());
            break;
        case FileReadOutcome::notAFile:
            read.document.problem = "it is not a settings file";
            break;
        case FileReadOutcome::tooLarge:
            read.document.problem = "it is far larger than any settings file Vorrels writes";
            break;
        case FileReadOutcome::unreadable:
            read.document.problem = cannotBeReadProblem();
            read.onlyCannotBeRead = true;
            break;
    }
    return read;
}

bool isSomethingElse (Kind kind)
{
    return kind == Kind::folder || kind == Kind::device || kind == Kind::pipe || kind == Kind::socket;
}

/** The last good copy when it can be used. An unusable one is never offered again: a regular file is
    moved aside, anything else left as it is, and either way the reason is kept for the message. */
std::optional<SettingsDocument> usableBackup (SettingsFileCheck& check)
{
    const auto path = resolvePath (backupFileFor (check.file));
    switch (path.kind)
    {
        case Kind::missing:
        case Kind::nullDevice:
            return {};
        case Kind::unresolvable:
            // Beside the file, it is usually out of reach for the reason the file is: that is told once.
            if (path.problem != check.problem)
                check.backupProblem = path.problem;
            return {};
        case Kind::folder:
        case Kind::device:
        case Kind::pipe:
        case Kind::socket:
            check.backupProblem = "there is " + path.kindName() + " where it should be (" + shownPath (path.real)
                                  + "), which was left as it is";
            return {};
        case Kind::regularFile:
            break;
    }

    auto read = readAndCheck (path);
    if (read.document.problem.isEmpty())
    {
        check.backup = path.given;
        return std::move (read.document);
    }

    check.backupProblem = read.document.problem;
    if (path.mustBeLeftAsItIs())
        check.backupProblem << ", and it " << path.whyLeftAsItIs() << ", so it was left as it is";
    else if (const auto moved = moveAside (path, read.onlyCannotBeRead ? "unreadable" : "damaged", check.backupMovedAside);
        moved.failed())
        check.backupProblem << ", and it could not be moved aside: " << moved.getErrorMessage();
    return {};
}

/** Puts the last good copy in place of the settings file when it can be used. Sets the outcome for a
    start without a usable file. */
void restoreLastGoodCopy (SettingsFileCheck& check, Outcome restored, Outcome withoutCopy)
{
    check.outcome = withoutCopy;
    auto backup = usableBackup (check);
    if (! backup.has_value())
        return;

    check.properties = backup->properties;
    check.startedWith = backup->canonical;
    check.leftOut = backup->leftOut;

    const auto written = replaceFileSafely (check.file, check.startedWith.getData(), check.startedWith.getSize(),
                                            backupFileFor (check.file));
    if (written.wasOk())
    {
        check.outcome = restored;
        return;
    }

    // Defaults now, never saved over the place the copy must go, so the next start tries again.
    check.outcome = Outcome::restoreFailed;
    check.restoreFailure = written.getErrorMessage();
    check.properties.clear();
    check.startedWith.reset();
    check.leftOut.clear();
}

/** Nothing can be written at the name: the application goes on with the last good copy, read where it
    is, or with defaults. */
void goOnWithoutTheFile (SettingsFileCheck& check, Outcome outcome)
{
    check.outcome = outcome;
    if (auto backup = usableBackup (check))
    {
        check.properties = backup->properties;
        check.leftOut = backup->leftOut;
    }
}

void removeLeftovers (const juce::File& file)
{
    removeLeftoverTemporaryFiles (resolvePath (file));
}
} // namespace

juce::File backupFileFor (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".backup");
}

SettingsFileCheck prepareSettingsFile (const juce::File& settingsFile)
{
    // Another copy starting or saving at the same moment takes its turn as with saves: this start then
    // reads what the other left, and never sets aside or rewrites a file the other has just written.
    const ScopedFolderLock folderLock (resolvePath (settingsFile));

    SettingsFileCheck check;
    check.file = settingsFile;
    check.path = resolvePath (settingsFile);

    // Saves of ours cut short by a crash or a kill, beside the real files, never one a live copy writes.
    removeLeftovers (settingsFile);
    removeLeftovers (backupFileFor (settingsFile));

    const auto& path = check.path;
    if (path.kind == Kind::nullDevice)
    {
        check.outcome = Outcome::discarded; // the user's own "keep nothing"
        return check;
    }

    if (path.kind == Kind::unresolvable)
    {
        check.problem = path.problem;
        goOnWithoutTheFile (check, Outcome::unresolvable);
        return check;
    }

    if (isSomethingElse (path.kind))
    {
        check.problem = "there is " + path.kindName() + " where the file should be";
        goOnWithoutTheFile (check, Outcome::notAFile);
        return check;
    }

    if (path.kind == Kind::missing)
    {
        restoreLastGoodCopy (check, Outcome::restoredMissing, Outcome::good);
        return check;
    }

    auto read = readAndCheck (path);
    check.problem = read.document.problem;

    if (check.problem.isEmpty())
    {
        check.properties = read.document.properties;
        check.startedWith = read.document.canonical;
        check.leftOut = read.document.leftOut;

        if (path.mustBeLeftAsItIs())
        {
            check.outcome = Outcome::readOnly;
            return check;
        }

        // The file on disk becomes exactly the canonical form, so that JUCE's parser only ever reads what
        // JUCE's writer wrote from a tree our reader built. What the rewrite would drop is kept first, and
        // where it cannot be, the file stays as it is.
        if (read.bytes != check.startedWith
            && (! read.document.dropsSomething || keepCopyAside (path, "original", read.bytes, check.original).wasOk()))
            replaceFileSafely (settingsFile, check.startedWith.getData(), check.startedWith.getSize());

        return check;
    }

    // A refused file its owner cannot write (nor read, perhaps), or another user's, stays exactly as it is.
    if (path.mustBeLeftAsItIs())
    {
        goOnWithoutTheFile (check, Outcome::readOnly);
        return check;
    }

    // A file that merely cannot be read (its permissions) is not called damaged, not even in its name.
    if (const auto moved = moveAside (path, read.onlyCannotBeRead ? "unreadable" : "damaged", check.movedAside);
        moved.failed())
    {
        // The file stays where it is, never opened and never saved over; the last good copy is still the
        // user's settings.
        check.moveFailure = moved.getErrorMessage();
        goOnWithoutTheFile (check, Outcome::unreadable);
        return check;
    }

    restoreLastGoodCopy (check, Outcome::restoredBackup, Outcome::startedWithDefaults);
    return check;
}

juce::Result keepAsLastGoodCopy (const SettingsFileCheck& check)
{
    const auto& bytes = check.startedWith;
    if (bytes.isEmpty() || check.outcome == Outcome::unreadable || check.outcome == Outcome::discarded)
        return juce::Result::ok();

    const auto path = resolvePath (backupFileFor (check.file));
    if (path.kind == Kind::nullDevice)
        return juce::Result::ok(); // the user keeps no copy

    if (path.kind == Kind::regularFile)
    {
        juce::MemoryBlock kept;
        if (readResolvedFile (path, bytes.getSize(), kept) == FileReadOutcome::read && kept == bytes)
            return juce::Result::ok();
    }

    // A failure leaves the older copy; a new copy is kept from others as the file is.
    return replaceFileSafely (path, bytes.getData(), bytes.getSize(), check.file);
}
} // namespace vorrels::files
