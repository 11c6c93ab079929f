#pragma once

#include "files/BoundedFileRead.h"
#include "files/NameBytes.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace vorrels::files
{
/**
    The one owner of every action on the files the application keeps for the user: the settings file and
    its last good copy, user presets, state files, and the temporary files of their saves. Every name is
    resolved as the kernel resolves it (links followed from the real folder they stand in, 40 in all over
    the whole path, and in a sticky folder everyone may write to only those of the follower or of the
    folder's owner, whatever the machine's fs.protected_symlinks), and every action then goes through the
    descriptor of the real folder the name was found in, never through the name again, so swapping a
    folder for a link meanwhile redirects nothing. Only regular files are ever written, renamed, moved
    aside or removed: a device, a pipe, a socket or a folder is left exactly as it is, whoever runs the
    application; and only the user's own files are ever removed. Run as root, a name is followed only
    through folders and links of root's own that no one else may write to (sticky folders such as /tmp
    excepted): another user could change anything else under root.
*/

/** A real folder opened as the kernel reached it, closed when the last RealPath that holds it goes. */
class OpenFolder
{
public:
    explicit OpenFolder (int openDescriptor) noexcept : fd (openDescriptor) {}
    ~OpenFolder();
    int descriptor() const noexcept { return fd; }

private:
    int fd;
    JUCE_DECLARE_NON_COPYABLE (OpenFolder)
};

/** Where a name leads once the kernel has followed its links. */
struct RealPath
{
    enum class Kind
    {
        unresolvable, ///< a loop, a chain too long, a missing folder on the way: see problem
        missing,      ///< nothing there yet: a write creates real
        regularFile,
        folder,
        nullDevice,   ///< /dev/null (or a device like it): the user's "keep nothing"
        device,
        pipe,
        socket
    };

    juce::File given;     ///< the name as asked for
    juce::File real;      ///< the real folder (as realpath gives it) and the final name: empty when unresolvable
    Kind kind = Kind::unresolvable;
    bool viaLink = false; ///< the given name is a symbolic link
    mode_t mode = 0;      ///< permission bits of a regular file
    uid_t owner = 0;      ///< the user a regular file belongs to
    juce::String problem; ///< why it cannot be resolved, as a clause ("it is a link that leads back to itself")
    /** The real folder real stands in, as it was when the name was resolved (none when unresolvable or
        when folders on the way are still to be made): what is read, written, renamed or removed is the
        entry named real.getFileName() in it. */
    std::shared_ptr<const OpenFolder> folder;
    std::string name;     ///< the final name in folder, byte for byte
    dev_t device = 0;     ///< the identity of what stood at real: a later action refuses anything else
    ino_t inode = 0;

    bool isRegularFile() const noexcept { return kind == Kind::regularFile; }
    /** A regular file its owner cannot write, whatever its other bits (r--, ---, --x...): it is read where
        it can be, never replaced or moved aside, not even by root, who could. */
    bool isReadOnly() const noexcept { return isRegularFile() && (mode & S_IWUSR) == 0; }
    /** A regular file of another user (a link can lead anywhere, and root can write anywhere): it is read,
        never replaced or moved aside. */
    bool belongsToAnotherUser() const noexcept { return isRegularFile() && owner != ::geteuid(); }
    /** A regular file that is read but never replaced or moved aside: read-only, or another user's. */
    bool mustBeLeftAsItIs() const noexcept { return isReadOnly() || belongsToAnotherUser(); }
    /** Why it must be left as it is, as a clause ("is read-only"), or empty. */
    juce::String whyLeftAsItIs() const;
    /** The name to show the user: the given one, and where it really leads when that differs. */
    juce::String describe() const;
    /** "a folder", "a device", "a pipe", "a socket" (what stands at real when it is not a regular file). */
    juce::String kindName() const;
};

/** Resolves a name as the kernel would when opening it: component by component, at most 40 links over
    the whole path, and a link in a sticky folder everyone may write to followed only when it belongs to
    the follower (the effective user) or to the folder's owner. Run as root (effective user 0), every
    folder on the way, "/" and a folder at the end included, and every link must be root's, and no folder
    writable by its group or by everyone unless it is sticky: else the name is unresolvable, and the
    problem names the folder or link and why. */
RealPath resolvePath (const juce::File&);

/** Reads the regular file a resolved path found, through its folder, as readRegularFile does; anything
    that has taken its place since is unreadable. */
FileReadOutcome readResolvedFile (const RealPath&, size_t maxBytes, juce::MemoryBlock& bytes);

/** Reads a file the user named (a preset, a state file) as readRegularFile does. Run as root, the name is
    resolved first and read through the folder it was found in: a name that passes through a folder or a
    link root may not go through (see resolvePath) is not read, and problem says which and why. */
FileReadOutcome readNamedFile (const juce::File&, size_t maxBytes, juce::MemoryBlock& bytes, juce::String& problem);

/** Makes a folder and whatever folders on its way are missing, as the kernel resolves the way. */
juce::Result createFolder (const juce::File& folder);

/** An errno as a clause of our own sentence ("the disk is full", "permission was denied"). */
juce::String describeError (int error);

/** Writes bytes to a temporary file beside the real file a name leads to, flushes it to the disk, reads it
    back, and only then renames it over the real file: on any failure the file is as it was. The temporary
    file is locked while it exists (where the file system has locks), so that another copy's sweep never
    removes it. Refused, with nothing written: a name that cannot be resolved, one that leads to anything
    but a regular file or nothing, and a file that must be left as it is (read-only or another user's). A
    replaced file keeps its mode (and its owner, where the process may set it); a new one takes those of
    newFileLike (the file it is a copy of, when it is one), readable and writable by its owner, else
    rw-r--r--. The result's message is a sentence fit for the user. */
juce::Result replaceFileSafely (const juce::File& target, const void* data, size_t numBytes,
                                const juce::File& newFileLike = juce::File());
juce::Result replaceFileSafely (const juce::File& target, const juce::String& utf8Text);
/** The same at a path resolved before: written in the folder it was resolved in, whatever the name
    leads to now. */
juce::Result replaceFileSafely (const RealPath& target, const void* data, size_t numBytes,
                                const juce::File& newFileLike = juce::File());

/** "<real name>.<word>-YYYY-MM-DD-HHMMSS" beside the real file, with "-2", "-3"... when that name is
    taken. */
juce::File asideNameFor (const juce::File& realFile, const juce::String& word,
                         juce::Time when = juce::Time::getCurrentTime());

/** Renames the regular file at path.real to asideNameFor (real, word), never over anything, in the
    folder path was resolved in. Anything but a regular file, any file other than the one path found,
    and a file that must be left as it is (read-only or another user's), as it was resolved and as it
    stands now, is refused and left as it is. */
juce::Result moveAside (const RealPath& path, const juce::String& word, juce::File& movedTo);

/** Writes bytes as a new file asideNameFor (real, word) beside path.real (a copy, never a second name
    for the same file), created exclusively and flushed to the disk. */
juce::Result keepCopyAside (const RealPath& path, const juce::String& word, const juce::MemoryBlock& bytes,
                            juce::File& keptAs);

/** True when fileName is the temporary file replaceFileSafely makes for a target named targetName:
    "." + the target's name without its extension + "_temp" + six letters or digits + the extension
    ("Vorrels.settings" gives ".Vorrels_tempa1B2c3.settings"). A targetName of "*.xml" stands for every
    name with that extension. */
bool isTemporaryFileName (const juce::String& fileName, const juce::String& targetName);

/** Deletes what a save interrupted by a crash or a kill left in folder: regular files of the effective
    user named as the temporary files for targetName that no live process holds locked (on a file system
    without locks, those older than a minute). Returns how many were deleted. */
int removeLeftoverTemporaryFiles (const juce::File& folder, const juce::String& targetName);
/** The same for the temporary files of a resolved file, in the folder it was resolved in. */
int removeLeftoverTemporaryFiles (const RealPath& beside);

/** Whether a resolved file lies inside folder, both as the kernel resolves them (the folder may itself
    be a link). */
bool liesInside (const RealPath& path, const juce::File& folder);

/** Holds an exclusive lock (flock) on the real folder of a file while it lives, waiting for another
    process that holds it: two copies of the application saving the same file take turns. Copies that
    wait queue in the order they came, so a copy that lets go and saves again at once waits behind them;
    the wait sleeps until something in the folder is closed (the holder letting go closes it). The wait
    is bounded: any program may lock a folder such as ~/.config, and one that never lets go must not
    freeze the window that saves. */
class ScopedFolderLock
{
public:
    /** The longest wait for another holder: far longer than any save of ours holds it. */
    static constexpr int maximumWaitMilliseconds = 3000;

    explicit ScopedFolderLock (const RealPath& path);
    ~ScopedFolderLock();
    bool isLocked() const noexcept { return descriptor >= 0; }
    /** The folder stayed locked (or others queued for it) for longer than the wait allows; by whom is
        not known. */
    bool timedOut() const noexcept { return gaveUp; }

private:
    int descriptor = -1;
    bool gaveUp = false;
    JUCE_DECLARE_NON_COPYABLE (ScopedFolderLock)
};
} // namespace vorrels::files
