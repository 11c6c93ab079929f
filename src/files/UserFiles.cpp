#include "files/UserFiles.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vorrels::files
{
namespace
{
// As many links as Linux itself follows in one path before it gives ELOOP.
constexpr int maximumLinks = 40;

// The temporary file beside a target: "." + stem + marker + six characters from mkostemps + extension.
// The names a user preset may take leave room for these 16 bytes of additions.
constexpr const char* temporaryMarker = "_temp";
constexpr int temporaryRandomLength = 6;

// Names go between bytes and juce::File only through NameBytes, which keeps every byte.
juce::File fileAt (const std::string& path) { return fileOfBytes (path); }

std::string pathOf (const juce::File& file) { return bytesOf (file); }

std::string joined (const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

/** Puts the components of path text on a stack the kernel's way round: the next one to walk at the back. */
void pushComponents (const std::string& path, std::vector<std::string>& pending)
{
    std::vector<std::string> parts;
    for (size_t start = 0; start < path.size();)
    {
        auto end = path.find ('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back (path.substr (start, end - start));
        start = end + 1;
    }
    pending.insert (pending.end(), parts.rbegin(), parts.rend());
}

int folderOf (const RealPath& path) { return path.folder != nullptr ? path.folder->descriptor() : -1; }

juce::File siblingOf (const RealPath& path, const std::string& name)
{
    return path.real.getSiblingFile (textOfBytes (name));
}

RealPath::Kind kindOf (const struct stat& info)
{
    using Kind = RealPath::Kind;
    if (S_ISREG (info.st_mode))  return Kind::regularFile;
    if (S_ISDIR (info.st_mode))  return Kind::folder;
    if (S_ISFIFO (info.st_mode)) return Kind::pipe;
    if (S_ISSOCK (info.st_mode)) return Kind::socket;
    if (S_ISCHR (info.st_mode) && major (info.st_rdev) == 1 && minor (info.st_rdev) == 3)
        return Kind::nullDevice;
    return Kind::device;
}

juce::String quoted (const juce::File& file) { return shownPath (file); }

juce::Result failure (const juce::File& target, const juce::String& why)
{
    return juce::Result::fail ("Could not save \"" + shownName (target.getFileName()) + "\": " + why + ".");
}

/** A closed descriptor on every path out. */
struct Descriptor
{
    explicit Descriptor (int d) : fd (d) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    int release() noexcept { return std::exchange (fd, -1); }
    int fd;
    JUCE_DECLARE_NON_COPYABLE (Descriptor)
};

/** Writes all bytes, then flushes them to the disk: a short write or a full disk shows up here as an
    error instead of a cut file. Returns 0 or the error number. */
int writeAll (int descriptor, const char* bytes, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (descriptor, bytes, numBytes);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;

        bytes += written;
        numBytes -= (size_t) written;
    }

    return ::fsync (descriptor) == 0 ? 0 : errno;
}

/** Whether the file behind the descriptor holds exactly these bytes (read back from the disk's copy). */
bool readsBackAs (int descriptor, const void* data, size_t numBytes)
{
    struct stat info {};
    if (::fstat (descriptor, &info) != 0 || (size_t) info.st_size != numBytes)
        return false;

    std::vector<char> readBack (numBytes);
    size_t got = 0;
    while (got < numBytes)
    {
        const auto n = ::pread (descriptor, readBack.data() + got, numBytes - got, (off_t) got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += (size_t) n;
    }
    return numBytes == 0 || std::memcmp (readBack.data(), data, numBytes) == 0;
}

bool sameFile (const struct stat& info, const RealPath& path)
{
    return info.st_dev == path.device && info.st_ino == path.inode;
}

std::string randomLetters (int count)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<unsigned char> random ((size_t) count);
    if (::getrandom (random.data(), random.size(), 0) != (ssize_t) random.size())
        for (auto& r : random)
            r = (unsigned char) juce::Random::getSystemRandom().nextInt (256);

    std::string text;
    for (const auto r : random)
        text += letters[r % (sizeof (letters) - 1)];
    return text;
}

/** flock's errors on a file system that has no locks at all (some network and FUSE mounts). */
bool hasNoLocks (int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

// Where there are no locks, a sweep cannot ask whether a live save holds a temporary file: it spares
// one younger than this, far longer than any save takes.
constexpr time_t unlockedLeftoverSeconds = 60;

/** Creates the temporary file for the target named targetName in folder exclusively (never one that
    exists, never through a link) and locks it, so that no sweep of another copy removes it while it is
    written (on a file system without locks it stays unlocked, and a sweep spares it for its age). -1
    with errno on failure. */
int createLockedTemporaryFile (int folder, const std::string& targetName, std::string& created)
{
    // Stem and extension split as juce::File splits them, which isTemporaryFileName reads.
    const auto dot = targetName.rfind ('.');
    const auto extension = dot == std::string::npos ? std::string() : targetName.substr (dot);
    const auto stem = targetName.substr (0, dot == std::string::npos ? targetName.size() : dot);

    // A sweep may take the new file between its creation and our lock: then it is gone, and made anew.
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const auto name = "." + stem + temporaryMarker + randomLetters (temporaryRandomLength) + extension;
        const int descriptor = ::openat (folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0)
        {
            if (errno == EEXIST)
                continue;
            return -1;
        }

        int error = 0;
        while ((error = ::flock (descriptor, LOCK_EX) == 0 ? 0 : errno) == EINTR)
        {
        }

        if (error != 0 && ! hasNoLocks (error))
        {
            ::close (descriptor);
            ::unlinkat (folder, name.c_str(), 0);
            errno = error;
            return -1;
        }

        struct stat info {};
        if (::fstat (descriptor, &info) == 0 && info.st_nlink > 0)
        {
            created = name;
            return descriptor;
        }
        ::close (descriptor);
    }

    errno = EAGAIN;
    return -1;
}

/** The new file takes the mode and owner of the one it replaces. A file new at its place takes the
    permissions and owner of newFileLike, the file it copies (writable by its owner), so that a copy of a
    file kept from others is kept from them too; else rw-r--r--, and the owner that made it. */
void takeModeOf (int descriptor, const RealPath& path, const juce::File& newFileLike = juce::File())
{
    struct stat info {};
    const auto takeOwner = [descriptor, &info]
    {
        if (::geteuid() == 0 && (info.st_uid != 0 || info.st_gid != 0))
            [[maybe_unused]] const auto ignored = ::fchown (descriptor, info.st_uid, info.st_gid);
    };

    if (path.isRegularFile())
    {
        if (::fstatat (folderOf (path), path.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || ! S_ISREG (info.st_mode))
            return;
        takeOwner();
        ::fchmod (descriptor, info.st_mode & 07777);
        return;
    }

    mode_t mode = 0644;
    if (newFileLike != juce::File())
    {
        const auto like = resolvePath (newFileLike);
        if (like.isRegularFile() && ::fstatat (folderOf (like), like.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG (info.st_mode))
        {
            takeOwner();
            // Readable and writable by its owner even when the original was not (a copy of a 0200 or 0000
            // file must not be a copy its owner can never use or replace).
            mode = (info.st_mode & 0777) | S_IRUSR | S_IWUSR;
        }
    }

    ::fchmod (descriptor, mode);
}

/** Why a regular file as it stands now (info from lstat or fstat) must be left as it is, or empty: the
    rule of RealPath, asked again just before acting, since a caller's RealPath may be older than the file. */
juce::String whyLeftAsItIsNow (const RealPath& path, const struct stat& info)
{
    auto now = path;
    now.kind = RealPath::Kind::regularFile;
    now.mode = info.st_mode & 07777;
    now.owner = info.st_uid;
    return now.whyLeftAsItIs();
}

bool nameIsTaken (const juce::File& file)
{
    struct stat info {};
    return ::lstat (pathOf (file).c_str(), &info) == 0;
}

bool nameIsTakenIn (int folder, const std::string& name)
{
    struct stat info {};
    return ::fstatat (folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

/** asideNameFor, in an open folder. */
std::string asideNameIn (int folder, const std::string& name, const juce::String& word)
{
    const auto base = name + "." + (word + "-" + juce::Time::getCurrentTime().formatted ("%Y-%m-%d-%H%M%S")).toStdString();
    auto candidate = base;
    for (int n = 2; nameIsTakenIn (folder, candidate); ++n)
        candidate = base + "-" + std::to_string (n);
    return candidate;
}

/** A user as the message names them: the name in the user database, else the number. */
juce::String userName (uid_t user)
{
    const auto name = shownUserName (user);
    return name.isNotEmpty() ? "the user " + name : "the user with id " + juce::String ((juce::int64) user);
}

/** Root acts only through what root owns: the way to a file may pass only folders and links of root's
    own that no one else may write to (a sticky folder, such as /tmp, excepted: there the link rule of
    mayFollow holds), as the SSH daemon checks the way to a user's keys. Anything else could be changed
    under root by its owner or its writers, and lead root's writes wherever they like. Why what stands at
    shown (lstat or fstat of a folder or a link) may not be passed by root, or empty; a plain user's way is
    never refused here. */
juce::String whyRootMayNotPass (const struct stat& info, const juce::String& shown)
{
    if (::geteuid() != 0)
        return {};

    const auto what = juce::String (S_ISLNK (info.st_mode) ? "the link " : "the folder ") + shown;
    const auto rule = juce::String (", and Vorrels run as root goes only through folders and links that are root's "
                                    "own and that no one else may write to");
    if (info.st_uid != 0)
        return what + " belongs to " + userName (info.st_uid) + rule;

    // A link's own mode means nothing; a folder's write bits let others rename and replace what is in it.
    if (S_ISDIR (info.st_mode) && (info.st_mode & S_ISVTX) == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    {
        if ((info.st_mode & S_IWOTH) != 0)
            return what + " may be written by everyone" + rule;
        struct group entry {};
        struct group* found = nullptr;
        std::vector<char> buffer (16384);
        const auto group = ::getgrgid_r (info.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
                               ? shownName (textOfBytes (found->gr_name))
                               : juce::String ((juce::int64) info.st_gid);
        return what + " may be written by the group " + group + rule;
    }
    return {};
}

/** The folders a path is walked through, one open descriptor at a time, with the real names that lead
    to the current one from "/". */
class FolderWalk
{
public:
    ~FolderWalk() { moveTo (-1); }

    bool startAtRoot()
    {
        names.clear();
        return moveTo (::open ("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }

    /** Into a folder of the current one; never through a link put there meanwhile. */
    bool into (const std::string& name)
    {
        const int next = ::openat (fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info {};
        if (next >= 0 && (::fstat (next, &info) != 0 || ! S_ISDIR (info.st_mode)))
        {
            ::close (next);
            errno = ENOTDIR;
            return false;
        }
        names.push_back (name);
        return moveTo (next);
    }

    bool up()
    {
        if (! names.empty())
            names.pop_back();
        return moveTo (::openat (fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }

    /** The kernel's protected_symlinks rule: in a sticky folder everyone may write to, a link is followed
        only when it belongs to the follower or to the folder's owner. */
    bool mayFollow (const struct stat& link) const
    {
        struct stat folder {};
        if (::fstat (fd, &folder) != 0)
            return false;
        const bool shared = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
        return ! shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
    }

    /** The current folder, opened for reading (so that it can be listed, synced and locked) where that is
        allowed. */
    std::shared_ptr<const OpenFolder> open() const
    {
        auto opened = ::openat (fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (opened < 0)
            opened = ::fcntl (fd, F_DUPFD_CLOEXEC, 0);
        return opened < 0 ? nullptr : std::make_shared<const OpenFolder> (opened);
    }

    int descriptor() const noexcept { return fd; }

    /** Why root may not go on from the folder the walk stands in (whyRootMayNotPass), or empty. */
    juce::String whyRootMayNotStandHere() const
    {
        struct stat info {};
        if (::geteuid() != 0)
            return {};
        if (::fstat (fd, &info) != 0)
            return "the folder " + quoted (fileAt (text())) + " cannot be reached: " + describeError (errno);
        return whyRootMayNotPass (info, quoted (fileAt (text())));
    }

    std::string text() const
    {
        std::string path;
        for (const auto& name : names)
            path += "/" + name;
        return path.empty() ? "/" : path;
    }

private:
    bool moveTo (int next)
    {
        if (fd >= 0)
            ::close (fd);
        fd = next;
        return fd >= 0;
    }

    int fd = -1;
    std::vector<std::string> names;
};

/** Why a write to path is refused before anything is written, or empty. */
juce::String refusalToWrite (const RealPath& path)
{
    using Kind = RealPath::Kind;
    switch (path.kind)
    {
        case Kind::unresolvable: return path.problem;
        case Kind::missing:
        case Kind::regularFile:  break;
        case Kind::folder:
        case Kind::nullDevice:
        case Kind::device:
        case Kind::pipe:
        case Kind::socket:
            return "there is " + path.kindName() + " where the file should be (" + quoted (path.real) + ")";
    }

    if (path.mustBeLeftAsItIs())
        return quoted (path.real) + " " + path.whyLeftAsItIs() + ", so it is left as it is";
    return {};
}
} // namespace

juce::String RealPath::describe() const
{
    if (real == juce::File() || real == given)
        return shownPath (given);
    return shownPath (given) + " (which leads to " + shownPath (real) + ")";
}

juce::String RealPath::whyLeftAsItIs() const
{
    if (isReadOnly())
        return "is read-only";
    if (belongsToAnotherUser())
        return "belongs to another user";
    return {};
}

juce::String RealPath::kindName() const
{
    switch (kind)
    {
        case Kind::folder:      return "a folder";
        case Kind::nullDevice:
        case Kind::device:      return "a device";
        case Kind::pipe:        return "a pipe";
        case Kind::socket:      return "a socket";
        case Kind::regularFile: return "a file";
        case Kind::missing:
        case Kind::unresolvable: break;
    }
    return "nothing";
}

RealPath resolvePath (const juce::File& file)
{
    RealPath resolved;
    resolved.given = file;

    const auto path = pathOf (file);
    if (path.empty())
    {
        resolved.problem = "it has no name";
        return resolved;
    }

    struct stat info {};
    resolved.viaLink = ::lstat (path.c_str(), &info) == 0 && S_ISLNK (info.st_mode);

    // Walked as the kernel walks it: from "/", one component at a time, each link's text put in its
    // place, and the links counted over the whole path.
    FolderWalk walk;
    if (! walk.startAtRoot())
    {
        resolved.problem = "the folder / cannot be reached: " + describeError (errno);
        return resolved;
    }
    // Every folder the walk stands in, from "/" to the one the name is found in, is one root must own.
    const auto refusedHere = [&walk, &resolved]
    {
        resolved.problem = walk.whyRootMayNotStandHere();
        return resolved.problem.isNotEmpty();
    };
    if (refusedHere())
        return resolved;

    std::vector<std::string> pending;
    pushComponents (path, pending);
    bool mustBeFolder = path.size() > 1 && path.back() == '/';
    int links = 0;

    // The links followed in place of a folder, and where their components start on the stack: a folder
    // missing at the end of one is named as that link, whose target is gone.
    struct FolderLink { juce::String shown, leadsTo; size_t from; };
    std::vector<FolderLink> folderLinks;

    while (! pending.empty())
    {
        const auto name = pending.back();
        pending.pop_back();
        const bool last = pending.empty();

        if (name == "." || name == "..")
        {
            if (name == ".." && ! walk.up())
            {
                resolved.problem = "the folder " + quoted (fileAt (walk.text())) + " cannot be reached: " + describeError (errno);
                return resolved;
            }
            if (refusedHere())
                return resolved;
            continue;
        }

        const auto shown = quoted (fileAt (joined (walk.text(), name)));
        if (::fstatat (walk.descriptor(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        {
            const auto error = errno;
            if (error == ENOENT && last && ! mustBeFolder)
            {
                resolved.real = fileAt (joined (walk.text(), name));
                resolved.name = name;
                resolved.folder = walk.open();
                resolved.kind = RealPath::Kind::missing;
                return resolved;
            }

            // A name that leads through no link, in a folder not made yet: a first save makes the folder.
            if (error == ENOENT && links == 0 && ! mustBeFolder)
            {
                resolved.real = file;
                resolved.kind = RealPath::Kind::missing;
                return resolved;
            }

            const auto through = std::find_if (folderLinks.rbegin(), folderLinks.rend(),
                                               [&] (const FolderLink& l) { return pending.size() >= l.from; });
            if (error == ENOENT && ! last && through != folderLinks.rend())
                resolved.problem = "the folder " + through->shown + " is a link to " + through->leadsTo + ", which does not exist";
            else if (error == ENOENT)
                resolved.problem = last ? shown + " cannot be reached: " + describeError (error)
                                        : "the folder " + shown + " does not exist";
            else
                resolved.problem = "the folder " + quoted (fileAt (walk.text())) + " cannot be reached: "
                                   + describeError (error);
            return resolved;
        }

        if (S_ISLNK (info.st_mode))
        {
            if (++links > maximumLinks)
            {
                resolved.problem = "its links lead round in a loop, or through more than " + juce::String (maximumLinks) + " links";
                return resolved;
            }
            if (! walk.mayFollow (info))
            {
                resolved.problem = "the link " + shown + " belongs to another user and stands in a folder everyone may write to ("
                                   + quoted (fileAt (walk.text())) + "), where such a link is never followed";
                return resolved;
            }
            if (resolved.problem = whyRootMayNotPass (info, shown); resolved.problem.isNotEmpty())
                return resolved;

            char target[PATH_MAX];
            const auto length = ::readlinkat (walk.descriptor(), name.c_str(), target, sizeof (target) - 1);
            if (length <= 0)
            {
                resolved.problem = "the link " + shown + " cannot be read";
                return resolved;
            }
            const std::string leadsTo (target, (size_t) length);
            if (last && leadsTo.back() == '/')
                mustBeFolder = true;
            if (! last)
                folderLinks.push_back ({ shown, quoted (fileAt (leadsTo.front() == '/' ? leadsTo : joined (walk.text(), leadsTo))),
                                         pending.size() });
            if (leadsTo.front() == '/' && ! walk.startAtRoot())
            {
                resolved.problem = "the folder / cannot be reached: " + describeError (errno);
                return resolved;
            }
            if (refusedHere())
                return resolved;
            pushComponents (leadsTo, pending);
            continue;
        }

        if (! last)
        {
            if (! S_ISDIR (info.st_mode))
            {
                resolved.problem = "there is a file where its folder should be (" + shown + ")";
                return resolved;
            }
            if (! walk.into (name))
            {
                resolved.problem = "the folder " + shown + " cannot be reached: " + describeError (errno);
                return resolved;
            }
            if (refusedHere())
                return resolved;
            continue;
        }

        // A folder at the end is one things are made, swept or written in: root must own it too.
        if (S_ISDIR (info.st_mode))
            if (resolved.problem = whyRootMayNotPass (info, shown); resolved.problem.isNotEmpty())
                return resolved;

        resolved.real = fileAt (joined (walk.text(), name));
        resolved.name = name;
        resolved.folder = walk.open();
        resolved.kind = kindOf (info);
        resolved.mode = info.st_mode & 07777;
        resolved.owner = info.st_uid;
        resolved.device = info.st_dev;
        resolved.inode = info.st_ino;
        if (mustBeFolder && resolved.kind != RealPath::Kind::folder)
        {
            resolved.problem = "a link leads to " + quoted (resolved.real) + " as if it were a folder";
            resolved.kind = RealPath::Kind::unresolvable;
            resolved.real = juce::File();
            resolved.folder = nullptr;
        }
        return resolved;
    }

    // The path ends in "." or "..", or is "/": a folder.
    resolved.real = fileAt (walk.text());
    resolved.kind = RealPath::Kind::folder;
    return resolved;
}

FileReadOutcome readResolvedFile (const RealPath& path, size_t maxBytes, juce::MemoryBlock& bytes)
{
    if (! path.isRegularFile())
        return path.kind == RealPath::Kind::missing || path.kind == RealPath::Kind::unresolvable ? FileReadOutcome::unreadable
                                                                                                  : FileReadOutcome::notAFile;

    Descriptor descriptor (::openat (folderOf (path), path.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (descriptor.fd < 0 || ::fstat (descriptor.fd, &info) != 0 || ! sameFile (info, path))
        return FileReadOutcome::unreadable;
    return readRegularFile (descriptor.fd, maxBytes, bytes);
}

FileReadOutcome readNamedFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes, juce::String& problem)
{
    // A plain user reads by the name, as ever.
    if (::geteuid() != 0)
        return readRegularFile (file, maxBytes, bytes);

    const auto path = resolvePath (file);
    if (path.kind == RealPath::Kind::unresolvable)
        problem = path.problem;
    return readResolvedFile (path, maxBytes, bytes);
}

juce::Result createFolder (const juce::File& folder)
{
    const auto path = resolvePath (folder);
    switch (path.kind)
    {
        case RealPath::Kind::folder:       return juce::Result::ok();
        case RealPath::Kind::unresolvable:
            // A folder missing on the way behind a link that leads to a real folder (a ~/.config linked
            // to a folder elsewhere, its Vorrels not made yet): made there, as the folders before it.
            if (folder.getParentDirectory() != folder && createFolder (folder.getParentDirectory()).wasOk()
                && resolvePath (folder).kind != RealPath::Kind::unresolvable)
                return createFolder (folder);
            return juce::Result::fail (path.problem);
        case RealPath::Kind::missing:
            // Never at the end of a link: the folder a link leads to is the user's to make.
            if (path.viaLink)
                return juce::Result::fail ("it is a link to " + quoted (path.real) + ", which does not exist");
            break;
        case RealPath::Kind::regularFile:
        case RealPath::Kind::nullDevice:
        case RealPath::Kind::device:
        case RealPath::Kind::pipe:
        case RealPath::Kind::socket:
            return juce::Result::fail ("there is " + path.kindName() + " in its place");
    }

    // Folders on the way are made first, each as this one.
    if (path.folder == nullptr)
    {
        if (folder.getParentDirectory() == folder)
            return juce::Result::fail (describeError (ENOENT));
        if (const auto made = createFolder (folder.getParentDirectory()); made.failed())
            return made;
        return resolvePath (folder).folder != nullptr ? createFolder (folder) : juce::Result::fail (describeError (ENOENT));
    }

    const int parent = folderOf (path);
    // Root makes only folders it may go through again (whatever its umask): none its group or others may write to.
    if (::mkdirat (parent, path.name.c_str(), ::geteuid() == 0 ? 0755 : 0777) != 0)
        return errno == EEXIST ? createFolder (folder) : juce::Result::fail (describeError (errno));

    ::fsync (parent);
    return juce::Result::ok();
}

juce::String describeError (int error)
{
    switch (error)
    {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:   return "the disk is full";
        case EACCES:
        case EPERM:   return "permission was denied";
        case EROFS:   return "the disk is read-only";
        case ENOENT:  return "it does not exist";
        case ENOTDIR: return "there is a file where a folder should be";
        case EISDIR:  return "it is a folder";
        case ELOOP:   return "its links lead round in a loop";
        default:      break;
    }
    // The system's own words, as a clause of our sentence.
    auto text = juce::String (std::strerror (error));
    return text.substring (0, 1).toLowerCase() + text.substring (1);
}

juce::Result replaceFileSafely (const juce::File& target, const void* data, size_t numBytes,
                                const juce::File& newFileLike)
{
    return replaceFileSafely (resolvePath (target), data, numBytes, newFileLike);
}

juce::Result replaceFileSafely (const RealPath& path, const void* data, size_t numBytes, const juce::File& newFileLike)
{
    const auto& target = path.given;
    if (const auto why = refusalToWrite (path); why.isNotEmpty())
        return failure (target, why);

    const auto shownFolder = quoted (path.real.getParentDirectory());
    if (path.folder == nullptr)
        return failure (target, "the folder " + shownFolder + " does not exist");

    // Everything below acts in the folder the name was resolved in, whatever the name leads to by now.
    const int folder = folderOf (path);
    std::string temporary;
    Descriptor descriptor (createLockedTemporaryFile (folder, path.name, temporary));
    if (descriptor.fd < 0)
    {
        const auto error = errno;
        if (error == ENOENT)
            return failure (target, "the folder " + shownFolder + " does not exist");
        if (error == EACCES || error == EPERM || error == EROFS)
            return failure (target, "the folder " + shownFolder + " is not writable (" + describeError (error) + ")");
        return failure (target, describeError (error));
    }

    // Whatever is left of the temporary file goes on every failure below; the lock goes with the
    // descriptor, after the rename.
    struct RemovedUnlessRenamed
    {
        int folder;
        const std::string& name;
        bool renamed = false;
        ~RemovedUnlessRenamed()
        {
            if (! renamed)
                ::unlinkat (folder, name.c_str(), 0);
        }
    } temporaryFile { folder, temporary };

    takeModeOf (descriptor.fd, path, newFileLike);

    if (const int error = writeAll (descriptor.fd, static_cast<const char*> (data), numBytes); error != 0)
        return failure (target, describeError (error));

    if (! readsBackAs (descriptor.fd, data, numBytes))
        return failure (target, "the file was not written completely");

    // What the rename would replace may have changed meanwhile: only ever a regular file, and one that
    // a start would let us replace.
    struct stat info {};
    if (::fstatat (folder, path.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
    {
        if (! S_ISREG (info.st_mode))
            return failure (target, "something other than a file took its place (" + quoted (path.real) + ")");
        if (! path.isRegularFile() || ! sameFile (info, path))
        {
            auto now = path;
            now.kind = RealPath::Kind::regularFile;
            now.mode = info.st_mode & 07777;
            now.owner = info.st_uid;
            if (const auto why = refusalToWrite (now); why.isNotEmpty())
                return failure (target, why);
        }
    }

    // One rename: the target is either the old file or the complete new one, never neither.
    if (::renameat (folder, temporary.c_str(), folder, path.name.c_str()) != 0)
        return failure (target, describeError (errno));

    temporaryFile.renamed = true;
    // No test can see the folder's fsync (nor the file's in writeAll): what it keeps shows only across a
    // power cut, which no test can make.
    ::fsync (folder);
    return juce::Result::ok();
}

juce::Result replaceFileSafely (const juce::File& target, const juce::String& utf8Text)
{
    return replaceFileSafely (target, utf8Text.toRawUTF8(), utf8Text.getNumBytesAsUTF8());
}

juce::File asideNameFor (const juce::File& realFile, const juce::String& word, juce::Time when)
{
    const auto base = realFile.getFileName() + "." + word + "-" + when.formatted ("%Y-%m-%d-%H%M%S");
    auto candidate = realFile.getSiblingFile (base);

    for (int n = 2; nameIsTaken (candidate); ++n)
        candidate = realFile.getSiblingFile (base + "-" + juce::String (n));

    return candidate;
}

juce::Result moveAside (const RealPath& path, const juce::String& word, juce::File& movedTo)
{
    if (! path.isRegularFile())
        return juce::Result::fail ("there is " + path.kindName() + " there, which Vorrels leaves as it is");
    if (path.mustBeLeftAsItIs())
        return juce::Result::fail ("it " + path.whyLeftAsItIs());

    // The file that was checked, in the folder it was found in, or nothing.
    const int folder = folderOf (path);
    struct stat info {};
    if (folder < 0 || ::fstatat (folder, path.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || ! S_ISREG (info.st_mode))
        return juce::Result::fail ("it is no longer a file");
    if (! sameFile (info, path))
        return juce::Result::fail ("another file has taken its place");
    if (const auto why = whyLeftAsItIsNow (path, info); why.isNotEmpty())
        return juce::Result::fail ("it " + why);

    // renameat2 with RENAME_NOREPLACE would be exact; link and unlink give the same "never over anything".
    const auto aside = asideNameIn (folder, path.name, word);
    if (::linkat (folder, path.name.c_str(), folder, aside.c_str(), 0) != 0)
    {
        const auto error = errno;
        if (error != EPERM && error != EXDEV && error != EMLINK && error != ENOTSUP)
            return juce::Result::fail (describeError (error));

        // Where the file system has no hard links, a plain rename to a name nobody has.
        if (nameIsTakenIn (folder, aside) || ::renameat (folder, path.name.c_str(), folder, aside.c_str()) != 0)
            return juce::Result::fail (describeError (errno));
    }
    else if (::unlinkat (folder, path.name.c_str(), 0) != 0)
    {
        const auto error = errno;
        ::unlinkat (folder, aside.c_str(), 0);
        return juce::Result::fail (describeError (error));
    }

    ::fsync (folder);
    movedTo = siblingOf (path, aside);
    return juce::Result::ok();
}

juce::Result keepCopyAside (const RealPath& path, const juce::String& word, const juce::MemoryBlock& bytes,
                            juce::File& keptAs)
{
    if (path.real == juce::File())
        return juce::Result::fail (path.problem);
    const int folder = folderOf (path);
    if (folder < 0)
        return juce::Result::fail (describeError (ENOENT));

    const auto aside = asideNameIn (folder, path.name, word);
    // O_EXCL guards only against a name taken between asideNameIn's look and this open: no test can
    // make that happen on cue, so none sees this flag go.
    Descriptor descriptor (::openat (folder, aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (descriptor.fd < 0)
        return juce::Result::fail (describeError (errno));

    takeModeOf (descriptor.fd, path);
    if (const int error = writeAll (descriptor.fd, static_cast<const char*> (bytes.getData()), bytes.getSize()); error != 0)
    {
        ::unlinkat (folder, aside.c_str(), 0);
        return juce::Result::fail (describeError (error));
    }

    ::fsync (folder);
    keptAs = siblingOf (path, aside);
    return juce::Result::ok();
}

bool isTemporaryFileName (const juce::String& fileName, const juce::String& targetName)
{
    const auto target = juce::File ("/" + targetName);
    const auto extension = target.getFileExtension();
    const auto stem = target.getFileNameWithoutExtension();

    if (! fileName.startsWithChar ('.') || ! fileName.endsWith (extension))
        return false;

    const auto middle = fileName.substring (1, fileName.length() - extension.length());
    const auto markerAt = middle.length() - temporaryRandomLength - (int) std::strlen (temporaryMarker);
    if (markerAt <= 0 || middle.substring (markerAt, markerAt + (int) std::strlen (temporaryMarker)) != temporaryMarker)
        return false;

    const auto random = middle.getLastCharacters (temporaryRandomLength);
    if (! random.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
        return false;

    return stem == "*" || middle.substring (0, markerAt) == stem;
}

namespace
{
int removeLeftoversIn (int folder, const juce::String& targetName)
{
    std::vector<std::string> names;
    {
        const int listed = ::openat (folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* listing = listed >= 0 ? ::fdopendir (listed) : nullptr;
        if (listing == nullptr)
        {
            if (listed >= 0)
                ::close (listed);
            return 0;
        }
        // A folder such as ~/.config may hold many thousands: only names that can be ours are kept.
        while (const auto* entry = ::readdir (listing))
            if (entry->d_name[0] == '.' && isTemporaryFileName (textOfBytes (entry->d_name, std::strlen (entry->d_name)), targetName))
                names.emplace_back (entry->d_name);
        ::closedir (listing);
    }

    int removed = 0;
    for (const auto& name : names)
    {
        // Only a regular file of the user's own: another user's file of the same name in a shared folder
        // is theirs, whoever runs.
        struct stat named {}, opened {};
        if (::fstatat (folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || ! S_ISREG (named.st_mode)
            || named.st_uid != ::geteuid())
            continue;

        Descriptor descriptor (::openat (folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (descriptor.fd < 0 || ::fstat (descriptor.fd, &opened) != 0 || opened.st_ino != named.st_ino
            || opened.st_dev != named.st_dev)
            continue;

        // A save of a live copy holds its temporary file locked until it is renamed into place.
        if (::flock (descriptor.fd, LOCK_EX | LOCK_NB) != 0
            && (! hasNoLocks (errno) || opened.st_mtime > ::time (nullptr) - unlockedLeftoverSeconds))
            continue;

        // Still the file that was checked: nothing was renamed into its name meanwhile.
        if (::fstatat (folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_ino != opened.st_ino
            || named.st_dev != opened.st_dev)
            continue;

        if (::unlinkat (folder, name.c_str(), 0) == 0)
            ++removed;
    }
    return removed;
}
} // namespace

int removeLeftoverTemporaryFiles (const juce::File& folder, const juce::String& targetName)
{
    const auto path = resolvePath (folder);
    if (path.kind != RealPath::Kind::folder || path.folder == nullptr)
        return 0;

    Descriptor opened (::openat (folderOf (path), path.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (opened.fd < 0 || ::fstat (opened.fd, &info) != 0 || ! sameFile (info, path))
        return 0;
    return removeLeftoversIn (opened.fd, targetName);
}

int removeLeftoverTemporaryFiles (const RealPath& beside)
{
    if (beside.folder == nullptr || beside.name.empty())
        return 0;
    return removeLeftoversIn (folderOf (beside), textOfBytes (beside.name));
}

bool liesInside (const RealPath& path, const juce::File& folder)
{
    if (path.real == juce::File())
        return false;

    char realFolder[PATH_MAX];
    if (::realpath (pathOf (folder).c_str(), realFolder) == nullptr)
        return false;

    return path.real.isAChildOf (fileAt (realFolder));
}

OpenFolder::~OpenFolder()
{
    if (fd >= 0)
        ::close (fd);
}

namespace
{
// flock hands a lock that is let go to whichever copy asks first, and that is the copy that has just let
// it go and saves again: a waiting copy could starve. So waiting copies queue: each shows a ticket as a
// shared byte-range lock on the folder at queueStart + ticket (any reader of the folder may take one, and
// it goes with the descriptor, also when a copy dies), and a copy takes the lock only when nobody with a
// lower ticket waits. Far beyond any range another program locks on a folder.
constexpr off_t queueStart = off_t (1) << 32;

// How often a wait looks again without an event: a holder that lets go without closing the folder (another
// program; a copy that dies closes its descriptor before the kernel drops its lock) makes none.
constexpr int recheckMilliseconds = 100;
constexpr int recheckWithoutEventsMilliseconds = 10; // where inotify is not to be had

/** Whether another descriptor holds a ticket in [from, from + length) (length 0: to the end), and where. */
bool ticketHeldIn (int folder, off_t from, off_t length, off_t& heldAt)
{
    struct flock query {};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    query.l_start = from;
    query.l_len = length;
    if (::fcntl (folder, F_OFD_GETLK, &query) != 0 || query.l_type == F_UNLCK)
        return false;
    heldAt = query.l_start;
    return true;
}

bool anyoneQueued (int folder)
{
    off_t heldAt = 0;
    return ticketHeldIn (folder, queueStart, 0, heldAt);
}

bool anyoneAhead (int folder, off_t ticket)
{
    off_t heldAt = 0;
    return ticket > 0 && ticketHeldIn (folder, queueStart, ticket, heldAt);
}

/** One past the highest ticket another copy holds: the end of the queue. */
off_t endOfQueue (int folder)
{
    off_t next = 0, heldAt = 0;
    // Each look starts past the ticket found before, so it ends; the cap guards against a range another
    // program might hold across the whole queue.
    for (int look = 0; look < 1024 && ticketHeldIn (folder, queueStart + next, 0, heldAt) && heldAt >= queueStart + next; ++look)
        next = heldAt - queueStart + 1;
    return next;
}

bool setTicket (int folder, off_t ticket, short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = queueStart + ticket;
    range.l_len = 1;
    return ::fcntl (folder, F_OFD_SETLK, &range) == 0;
}

/** Wakes when something in the folder, or the folder itself, is closed: the holder letting go closes it. */
class FolderCloseEvents
{
public:
    explicit FolderCloseEvents (const std::string& folder)
        : fd (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd >= 0 && ::inotify_add_watch (fd, folder.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_ONLYDIR) < 0)
        {
            ::close (fd);
            fd = -1;
        }
    }

    ~FolderCloseEvents()
    {
        if (fd >= 0)
            ::close (fd);
    }

    /** Blocks until an event or for at most milliseconds. */
    void wait (int milliseconds) const
    {
        if (fd < 0)
        {
            ::poll (nullptr, 0, juce::jmin (milliseconds, recheckWithoutEventsMilliseconds));
            return;
        }

        struct pollfd events { fd, POLLIN, 0 };
        if (::poll (&events, 1, juce::jmin (milliseconds, recheckMilliseconds)) > 0)
        {
            alignas (struct inotify_event) char drained[4096];
            while (::read (fd, drained, sizeof (drained)) > 0)
            {
            }
        }
    }

private:
    int fd;
    JUCE_DECLARE_NON_COPYABLE (FolderCloseEvents)
};
} // namespace

ScopedFolderLock::ScopedFolderLock (const RealPath& path)
{
    if (path.real == juce::File())
        return;

    const auto folder = pathOf (path.real.getParentDirectory());
    descriptor = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;

    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds (maximumWaitMilliseconds);
    std::optional<FolderCloseEvents> closes;
    off_t ticket = -1; // none yet: the first look takes a free lock nobody queues for at once

    for (;;)
    {
        if (ticket < 0 ? ! anyoneQueued (descriptor) : ! anyoneAhead (descriptor, ticket))
        {
            if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
                break;

            // A file system without locks (or any other refusal): the caller goes on unlocked, as before.
            if (errno != EWOULDBLOCK && errno != EINTR)
            {
                ::close (descriptor);
                descriptor = -1;
                return;
            }
        }

        if (ticket < 0)
        {
            // Events are watched before the next look, so a holder that lets go meanwhile is never missed.
            closes.emplace (folder);
            ticket = endOfQueue (descriptor);
            setTicket (descriptor, ticket, F_RDLCK); // without byte-range locks there is no queue, only the wait
            continue;
        }

        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (giveUpAt - std::chrono::steady_clock::now()).count();
        if (left <= 0)
        {
            gaveUp = true;
            ::close (descriptor);
            descriptor = -1;
            return;
        }
        closes->wait ((int) left);
    }

    if (ticket >= 0)
        setTicket (descriptor, ticket, F_UNLCK);
}

ScopedFolderLock::~ScopedFolderLock()
{
    if (descriptor >= 0)
    {
        // Let go before the close, so that the close a waiting copy wakes on finds the lock free.
        ::flock (descriptor, LOCK_UN);
        ::close (descriptor);
    }
}
} // namespace vorrels::files
