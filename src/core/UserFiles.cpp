#include "core/UserFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vorrels::core
{
namespace
{
// As many links as Linux itself follows in one path before it gives ELOOP.
constexpr int maximumLinks = 40;

// The temporary file beside a target: "." + stem + marker + six characters from mkostemps + extension.
// The names a user preset may take leave room for these 16 bytes of additions.
constexpr const char* temporaryMarker = "_temp";
constexpr int temporaryRandomLength = 6;

juce::File fileAt (const std::string& path) { return juce::File (juce::String::fromUTF8 (path.data(), (int) path.size())); }

std::string pathOf (const juce::File& file) { return file.getFullPathName().toStdString(); }

std::string joined (const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

/** The folder part and the final name of a path, as the kernel splits it (trailing slashes dropped). */
void split (std::string path, std::string& folder, std::string& name)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();

    const auto slash = path.rfind ('/');
    if (slash == std::string::npos)
    {
        folder = ".";
        name = path;
        return;
    }
    folder = slash == 0 ? "/" : path.substr (0, slash);
    name = path.substr (slash + 1);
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

juce::String quoted (const juce::File& file) { return file.getFullPathName(); }

juce::Result failure (const juce::File& target, const juce::String& why)
{
    return juce::Result::fail ("Could not save \"" + target.getFileName() + "\": " + why + ".");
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

// No test can see this work: a folder's entries reach the disk only across a power cut, which a test
// cannot make. The same holds for the file's own fsync in writeAll.
void syncFolder (const std::string& folder)
{
    const int descriptor = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0)
    {
        ::fsync (descriptor);
        ::close (descriptor);
    }
}

/** flock's errors on a file system that has no locks at all (some network and FUSE mounts). */
bool hasNoLocks (int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

// Where there are no locks, a sweep cannot ask whether a live save holds a temporary file: it spares
// one younger than this, far longer than any save takes.
constexpr time_t unlockedLeftoverSeconds = 60;

/** Creates the temporary file for realTarget exclusively (never one that exists, never through a link)
    and locks it, so that no sweep of another copy removes it while it is written (on a file system
    without locks it stays unlocked, and a sweep spares it for its age). -1 with errno on failure. */
int createLockedTemporaryFile (const std::string& realTarget, std::string& created)
{
    std::string folder, name;
    split (realTarget, folder, name);
    const auto target = juce::File (juce::String::fromUTF8 (realTarget.c_str()));
    const auto extension = target.getFileExtension().toStdString();
    const auto stem = target.getFileNameWithoutExtension().toStdString();
    const auto pattern = joined (folder, "." + stem + temporaryMarker + std::string (temporaryRandomLength, 'X') + extension);

    // A sweep may take the new file between its creation and our lock: then it is gone, and made anew.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        std::vector<char> path (pattern.begin(), pattern.end());
        path.push_back (0);
        const int descriptor = ::mkostemps (path.data(), (int) extension.size(), O_CLOEXEC);
        if (descriptor < 0)
            return -1;

        int error = 0;
        while ((error = ::flock (descriptor, LOCK_EX) == 0 ? 0 : errno) == EINTR)
        {
        }

        if (error != 0 && ! hasNoLocks (error))
        {
            ::close (descriptor);
            ::unlink (path.data());
            errno = error;
            return -1;
        }

        struct stat info {};
        if (::fstat (descriptor, &info) == 0 && info.st_nlink > 0)
        {
            created = path.data();
            return descriptor;
        }
        ::close (descriptor);
    }

    errno = EAGAIN;
    return -1;
}

/** The new file takes the mode and owner of the one it replaces. A file new at its place takes the
    permissions and owner of newFileLike, the file it copies (writable by its owner), so that a copy of a
    file kept from others is kept from them too; else rw-r--r--. */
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
        if (::stat (pathOf (path.real).c_str(), &info) != 0)
            return;
        takeOwner();
        ::fchmod (descriptor, info.st_mode & 07777);
        return;
    }

    if (newFileLike != juce::File() && ::stat (pathOf (newFileLike).c_str(), &info) == 0 && S_ISREG (info.st_mode))
    {
        takeOwner();
        // Readable and writable by its owner even when the original was not (a copy of a 0200 or 0000 file
        // must not be a copy its owner can never use or replace).
        ::fchmod (descriptor, (info.st_mode & 0777) | S_IRUSR | S_IWUSR);
        return;
    }

    ::fchmod (descriptor, 0644);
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
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

/** When a folder is missing because a link on the way leads nowhere (a ~/.config that is a link to a
    folder not there), says so, naming the link and where it leads; else empty. Such a folder is never
    "not made yet": the kernel will not make a folder in place of a link. */
juce::String danglingLinkOnTheWay (const std::string& folder)
{
    for (auto end = folder.find ('/', 1);; end = folder.find ('/', end + 1))
    {
        const auto prefix = folder.substr (0, end);
        struct stat info {};
        if (::lstat (prefix.c_str(), &info) != 0)
            return {}; // truly missing from here on: a first save makes it

        if (S_ISLNK (info.st_mode) && ::stat (prefix.c_str(), &info) != 0 && errno == ENOENT)
        {
            char target[PATH_MAX];
            const auto length = ::readlink (prefix.c_str(), target, sizeof (target) - 1);
            if (length <= 0)
                return {};

            std::string leadsTo (target, (size_t) length), linkFolder, linkName;
            split (prefix, linkFolder, linkName);
            char realFolder[PATH_MAX];
            if (leadsTo.front() != '/')
                leadsTo = joined (::realpath (linkFolder.c_str(), realFolder) != nullptr ? realFolder : linkFolder, leadsTo);
            return "the folder " + fileAt (prefix).getFullPathName() + " is a link to " + fileAt (leadsTo).getFullPathName()
                   + ", which does not exist";
        }

        if (end == std::string::npos)
            return {};
    }
}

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
        return given.getFullPathName();
    return given.getFullPathName() + " (which leads to " + real.getFullPathName() + ")";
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

    auto path = pathOf (file);
    if (path.empty())
    {
        resolved.problem = "it has no name";
        return resolved;
    }

    struct stat info {};
    resolved.viaLink = ::lstat (path.c_str(), &info) == 0 && S_ISLNK (info.st_mode);

    for (int links = 0; links <= maximumLinks; ++links)
    {
        const bool mustBeFolder = path.size() > 1 && path.back() == '/';
        std::string folder, name;
        split (path, folder, name);

        char realFolder[PATH_MAX];
        if (::realpath (folder.c_str(), realFolder) == nullptr)
        {
            const auto error = errno;
            const auto shown = fileAt (folder).getFullPathName();

            // A name that is no link, in a folder not made yet: a first save makes the folder.
            if (error == ENOENT && links == 0 && ! mustBeFolder)
            {
                resolved.problem = danglingLinkOnTheWay (folder);
                if (resolved.problem.isNotEmpty())
                    return resolved; // the kernel would not make the folder either

                resolved.real = file;
                resolved.kind = RealPath::Kind::missing;
                return resolved;
            }

            if (error == ENOENT)
                resolved.problem = "the folder " + shown + " does not exist";
            else if (error == ENOTDIR)
                resolved.problem = "there is a file where a folder should be, on the way to " + shown;
            else if (error == ELOOP)
                resolved.problem = "the links on the way to " + shown + " lead round in a loop";
            else
                resolved.problem = "the folder " + shown + " cannot be reached: " + describeError (error);
            return resolved;
        }

        if (::stat (realFolder, &info) == 0 && ! S_ISDIR (info.st_mode))
        {
            resolved.problem = "there is a file where its folder should be (" + fileAt (realFolder).getFullPathName() + ")";
            return resolved;
        }

        const auto full = joined (realFolder, name);
        if (::lstat (full.c_str(), &info) != 0)
        {
            if (errno != ENOENT || mustBeFolder)
            {
                resolved.problem = fileAt (full).getFullPathName() + " cannot be reached: " + describeError (errno);
                return resolved;
            }
            resolved.real = fileAt (full);
            resolved.kind = RealPath::Kind::missing;
            return resolved;
        }

        if (S_ISLNK (info.st_mode))
        {
            char target[PATH_MAX];
            const auto length = ::readlink (full.c_str(), target, sizeof (target) - 1);
            if (length <= 0)
            {
                resolved.problem = "the link " + fileAt (full).getFullPathName() + " cannot be read";
                return resolved;
            }
            const std::string leadsTo (target, (size_t) length);
            path = leadsTo.front() == '/' ? leadsTo : joined (realFolder, leadsTo);
            continue;
        }

        resolved.real = fileAt (full);
        resolved.kind = kindOf (info);
        resolved.mode = info.st_mode & 07777;
        resolved.owner = info.st_uid;
        if (mustBeFolder && resolved.kind != RealPath::Kind::folder)
        {
            resolved.problem = "a link leads to " + resolved.real.getFullPathName() + " as if it were a folder";
            resolved.kind = RealPath::Kind::unresolvable;
            resolved.real = juce::File();
        }
        return resolved;
    }

    resolved.problem = "its links lead round in a loop, or through more than "
                       + juce::String (maximumLinks) + " links";
    return resolved;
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
    const auto path = resolvePath (target);
    if (const auto why = refusalToWrite (path); why.isNotEmpty())
        return failure (target, why);

    const auto real = pathOf (path.real);
    std::string folder, name;
    split (real, folder, name);

    if (::access (folder.c_str(), W_OK) != 0)
        return failure (target, errno == ENOENT ? "the folder " + fileAt (folder).getFullPathName() + " does not exist"
                                                : "the folder " + fileAt (folder).getFullPathName() + " is not writable ("
                                                      + describeError (errno) + ")");

    std::string temporary;
    Descriptor descriptor (createLockedTemporaryFile (real, temporary));
    if (descriptor.fd < 0)
        return failure (target, describeError (errno));

    // Whatever is left of the temporary file goes on every failure below; the lock goes with the
    // descriptor, after the rename.
    struct RemovedUnlessRenamed
    {
        const std::string& path;
        bool renamed = false;
        ~RemovedUnlessRenamed()
        {
            if (! renamed)
                ::unlink (path.c_str());
        }
    } temporaryFile { temporary };

    takeModeOf (descriptor.fd, path, newFileLike);

    if (const int error = writeAll (descriptor.fd, static_cast<const char*> (data), numBytes); error != 0)
        return failure (target, describeError (error));

    if (! readsBackAs (descriptor.fd, data, numBytes))
        return failure (target, "the file was not written completely");

    // The real file may have become something else meanwhile: only ever rename over a regular file.
    struct stat info {};
    if (::lstat (real.c_str(), &info) == 0 && ! S_ISREG (info.st_mode))
        return failure (target, "something other than a file took its place (" + path.real.getFullPathName() + ")");

    // One rename: the target is either the old file or the complete new one, never neither.
    if (::rename (temporary.c_str(), real.c_str()) != 0)
        return failure (target, describeError (errno));

    temporaryFile.renamed = true;
    syncFolder (folder);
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

    const auto real = pathOf (path.real);
    struct stat info {};
    if (::lstat (real.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
        return juce::Result::fail ("it is no longer a file");
    if (const auto why = whyLeftAsItIsNow (path, info); why.isNotEmpty())
        return juce::Result::fail ("it " + why);

    // renameat2 with RENAME_NOREPLACE would be exact; link and unlink give the same "never over anything".
    const auto aside = asideNameFor (path.real, word);
    const auto asidePath = pathOf (aside);
    if (::link (real.c_str(), asidePath.c_str()) != 0)
    {
        const auto error = errno;
        if (error != EPERM && error != EXDEV && error != EMLINK && error != ENOTSUP)
            return juce::Result::fail (describeError (error));

        // Where the file system has no hard links, a plain rename to a name nobody has.
        if (nameIsTaken (aside) || ::rename (real.c_str(), asidePath.c_str()) != 0)
            return juce::Result::fail (describeError (errno));
    }
    else if (::unlink (real.c_str()) != 0)
    {
        const auto error = errno;
        ::unlink (asidePath.c_str());
        return juce::Result::fail (describeError (error));
    }

    std::string folder, name;
    split (real, folder, name);
    syncFolder (folder);
    movedTo = aside;
    return juce::Result::ok();
}

juce::Result keepCopyAside (const RealPath& path, const juce::String& word, const juce::MemoryBlock& bytes,
                            juce::File& keptAs)
{
    if (path.real == juce::File())
        return juce::Result::fail (path.problem);

    const auto aside = asideNameFor (path.real, word);
    const auto asidePath = pathOf (aside);
    // O_EXCL guards only against a name taken between asideNameFor's look and this open: no test can
    // make that happen on cue, so none sees this flag go.
    Descriptor descriptor (::open (asidePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (descriptor.fd < 0)
        return juce::Result::fail (describeError (errno));

    takeModeOf (descriptor.fd, path);
    if (const int error = writeAll (descriptor.fd, static_cast<const char*> (bytes.getData()), bytes.getSize()); error != 0)
    {
        ::unlink (asidePath.c_str());
        return juce::Result::fail (describeError (error));
    }

    keptAs = aside;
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

int removeLeftoverTemporaryFiles (const juce::File& folder, const juce::String& targetName)
{
    int removed = 0;

    // Only names that can be ours are looked at: a folder such as ~/.config may hold many thousands.
    const auto target = juce::File ("/" + targetName);
    const auto stem = target.getFileNameWithoutExtension();
    const auto pattern = "." + stem + temporaryMarker + "*" + target.getFileExtension();

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, pattern))
    {
        if (! isTemporaryFileName (file.getFileName(), targetName))
            continue;

        const auto path = pathOf (file);
        Descriptor descriptor (::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {}, named {};
        if (descriptor.fd < 0 || ::fstat (descriptor.fd, &opened) != 0 || ! S_ISREG (opened.st_mode))
            continue;

        // A save of a live copy holds its temporary file locked until it is renamed into place.
        if (::flock (descriptor.fd, LOCK_EX | LOCK_NB) != 0
            && (! hasNoLocks (errno) || opened.st_mtime > ::time (nullptr) - unlockedLeftoverSeconds))
            continue;

        // Still the file that was checked: nothing was renamed into its name meanwhile.
        if (::lstat (path.c_str(), &named) != 0 || named.st_ino != opened.st_ino || named.st_dev != opened.st_dev)
            continue;

        if (::unlink (path.c_str()) == 0)
            ++removed;
    }

    return removed;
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

ScopedFolderLock::ScopedFolderLock (const RealPath& path)
{
    if (path.real == juce::File())
        return;

    descriptor = ::open (pathOf (path.real.getParentDirectory()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;

    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) maximumWaitMilliseconds;
    while (::flock (descriptor, LOCK_EX | LOCK_NB) != 0)
    {
        const auto error = errno;
        if ((error != EWOULDBLOCK && error != EINTR) || juce::Time::getMillisecondCounter() >= giveUpAt)
        {
            gaveUp = error == EWOULDBLOCK;
            ::close (descriptor);
            descriptor = -1;
            return;
        }
        juce::Thread::sleep (5);
    }
}

ScopedFolderLock::~ScopedFolderLock()
{
    if (descriptor >= 0)
        ::close (descriptor);
}
} // namespace vorrels::core
