#include "core/SafeFileWrite.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vorrels::core
{
namespace
{
juce::Result failure (const juce::File& target, const juce::String& why)
{
    return juce::Result::fail ("Could not save \"" + target.getFileName() + "\": " + why + ".");
}

// The hidden temporary file beside a target: "." + stem + marker + six characters from mkstemps +
// extension. The names a user preset may take leave room for these 16 bytes of additions.
constexpr const char* temporaryMarker = "_temp";
constexpr int temporaryRandomLength = 6;

/** Creates the temporary file for target exclusively (never one that exists, never through a link);
    -1 with errno on failure. */
int createTemporaryFile (const juce::File& target, juce::File& created)
{
    const auto extension = target.getFileExtension();
    const auto pattern = target.getParentDirectory()
                             .getChildFile ("." + target.getFileNameWithoutExtension() + temporaryMarker
                                            + juce::String::repeatedString ("X", temporaryRandomLength) + extension)
                             .getFullPathName();

    std::vector<char> path (pattern.toRawUTF8(), pattern.toRawUTF8() + pattern.getNumBytesAsUTF8() + 1);
    const int descriptor = ::mkostemps (path.data(), (int) extension.getNumBytesAsUTF8(), O_CLOEXEC);
    if (descriptor >= 0)
        created = juce::File (juce::String::fromUTF8 (path.data()));
    return descriptor;
}

/** The new file keeps the permissions of the one it replaces (readable and writable by its owner at
    least, or the read-back check would fail); a new file gets rw-r--r--. */
void setPermissionsFor (int descriptor, const juce::File& target)
{
    struct stat info {};
    const auto mode = ::stat (target.getFullPathName().toRawUTF8(), &info) == 0
                          ? (mode_t) ((info.st_mode & 07777) | S_IRUSR | S_IWUSR)
                          : (mode_t) 0644;
    ::fchmod (descriptor, mode);
}

juce::String describeError (int error)
{
    switch (error)
    {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:  return "the disk is full";
        case EACCES:
        case EPERM:
        case EROFS:  return "the folder is not writable";
        case ENOENT:
        case ENOTDIR: return "the folder does not exist";
        default:     return juce::String (std::strerror (error)).toLowerCase();
    }
}

/** Writes all bytes through the descriptor, then flushes them to the disk: a short write or a full
    disk shows up here as an error instead of a cut file. Returns 0 or the error number. */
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

bool readsBackAs (const juce::File& file, const void* data, size_t numBytes)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || (size_t) info.st_size != numBytes)
        return false;

    juce::MemoryBlock readBack;
    if (! file.loadFileAsData (readBack))
        return false;

    return readBack.getSize() == numBytes && (numBytes == 0 || std::memcmp (readBack.getData(), data, numBytes) == 0);
}

void syncFolder (const juce::File& folder)
{
    const int descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0)
    {
        ::fsync (descriptor);
        ::close (descriptor);
    }
}
} // namespace

juce::File resolveSymbolicLinks (const juce::File& file)
{
    auto resolved = file;

    // As many links as the system itself follows; a loop ends here and fails at the write.
    for (int hops = 0; hops < 40; ++hops)
    {
        char buffer[PATH_MAX];
        const auto length = ::readlink (resolved.getFullPathName().toRawUTF8(), buffer, sizeof (buffer) - 1);
        if (length <= 0)
            break;

        const auto link = juce::String::fromUTF8 (buffer, (int) length);
        resolved = resolved.getParentDirectory().getChildFile (link); // absolute or relative to the link
    }

    return resolved;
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

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
    {
        struct stat info {};
        if (! isTemporaryFileName (file.getFileName(), targetName)
            || ::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
            continue;

        if (::unlink (file.getFullPathName().toRawUTF8()) == 0)
            ++removed;
    }

    return removed;
}

juce::Result replaceFileSafely (const juce::File& linkOrTarget, const void* data, size_t numBytes)
{
    if (linkOrTarget.getFullPathName().isEmpty())
        return failure (linkOrTarget, "that is not a file name");

    // Through a link: the file it points to is the one replaced, so the link keeps working.
    const auto target = resolveSymbolicLinks (linkOrTarget);

    if (target.isDirectory())
        return failure (linkOrTarget, "there is a folder where the file should be (" + target.getFullPathName() + ")");

    const auto folder = target.getParentDirectory();
    if (folder.exists() && ! folder.isDirectory())
        return failure (linkOrTarget, "there is a file where its folder should be (" + folder.getFullPathName() + ")");

    if (! folder.isDirectory())
        return failure (linkOrTarget, describeError (ENOENT));

    juce::File temporaryFile;
    const int descriptor = createTemporaryFile (target, temporaryFile);
    if (descriptor < 0)
        return failure (linkOrTarget, describeError (errno));

    // Whatever is left of the temporary file goes on every failure below.
    const juce::TemporaryFile temporary (target, temporaryFile);
    setPermissionsFor (descriptor, target);

    int error = writeAll (descriptor, static_cast<const char*> (data), numBytes);
    if (::close (descriptor) != 0 && error == 0)
        error = errno;

    if (error != 0)
        return failure (linkOrTarget, describeError (error));

    if (! readsBackAs (temporaryFile, data, numBytes))
        return failure (linkOrTarget, "the file was not written completely");

    // One rename: the target is either the old file or the complete new one, never neither.
    if (::rename (temporaryFile.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return failure (linkOrTarget, describeError (errno));

    syncFolder (folder);
    return juce::Result::ok();
}

juce::Result replaceFileSafely (const juce::File& target, const juce::String& utf8Text)
{
    return replaceFileSafely (target, utf8Text.toRawUTF8(), utf8Text.getNumBytesAsUTF8());
}
} // namespace vorrels::core
