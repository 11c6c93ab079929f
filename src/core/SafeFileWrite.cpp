#include "core/SafeFileWrite.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorrels::core
{
namespace
{
juce::Result failure (const juce::File& target, const juce::String& why)
{
    return juce::Result::fail ("Could not save \"" + target.getFileName() + "\": " + why + ".");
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

juce::Result replaceFileSafely (const juce::File& target, const void* data, size_t numBytes)
{
    if (target.getFullPathName().isEmpty() || target.isDirectory())
        return failure (target, "that is not a file name");

    if (! target.getParentDirectory().isDirectory())
        return failure (target, describeError (ENOENT));

    // The temporary file's destructor deletes whatever is left of it on every failure below.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    const auto& temporaryFile = temporary.getFile();

    const int descriptor = ::open (temporaryFile.getFullPathName().toRawUTF8(),
                                   O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return failure (target, describeError (errno));

    int error = writeAll (descriptor, static_cast<const char*> (data), numBytes);
    if (::close (descriptor) != 0 && error == 0)
        error = errno;

    if (error != 0)
        return failure (target, describeError (error));

    if (! readsBackAs (temporaryFile, data, numBytes))
        return failure (target, "the file was not written completely");

    // One rename: the target is either the old file or the complete new one, never neither.
    if (::rename (temporaryFile.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return failure (target, describeError (errno));

    syncFolder (target.getParentDirectory());
    return juce::Result::ok();
}

juce::Result replaceFileSafely (const juce::File& target, const juce::String& utf8Text)
{
    return replaceFileSafely (target, utf8Text.toRawUTF8(), utf8Text.getNumBytesAsUTF8());
}
} // namespace vorrels::core
