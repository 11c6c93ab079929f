/*
 * Reads a whole regular file into a memory block, refusing anything that is not a regular file or
 * is larger than a byte limit. The path form opens the file and hands its descriptor to the
 * descriptor form, which checks the file's kind and size with fstat before reading. The path form
 * closes the descriptor after the read.
 */
#include "files/BoundedFileRead.h"

#include "files/NameBytes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorrels::files
{
FileReadOutcome readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes)
{
    if (file.getFullPathName().isEmpty())
        return FileReadOutcome::unreadable;

    // bytesOf gives the path's exact kernel bytes; O_NONBLOCK keeps the open of a FIFO from
    // waiting for a writer, and O_NOCTTY stops a terminal from becoming the controlling one.
    const int descriptor = ::open (bytesOf (file).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return FileReadOutcome::unreadable;

    const auto outcome = readRegularFile (descriptor, maxBytes, bytes);
    ::close (descriptor);
    return outcome;
}

FileReadOutcome readRegularFile (int descriptor, size_t maxBytes, juce::MemoryBlock& bytes)
{
    struct stat info {};
    if (::fstat (descriptor, &info) != 0)
        return FileReadOutcome::unreadable;
    if (! S_ISREG (info.st_mode))
        return FileReadOutcome::notAFile;
    if (info.st_size < 0 || (juce::uint64) info.st_size > maxBytes)
        return FileReadOutcome::tooLarge;

    // One byte beyond the reported size lets growth since fstat show: with st_size 10 and maxBytes
    // 10, a file now 11 bytes fills all 11, and got 11 > 10 gives tooLarge.
    bytes.setSize ((size_t) info.st_size + 1);
    size_t got = 0;
    while (got < bytes.getSize())
    {
        const auto n = ::read (descriptor, static_cast<char*> (bytes.getData()) + got, bytes.getSize() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FileReadOutcome::unreadable;
        // End of file; a file that shrank since fstat stops here, and setSize trims the block to
        // what was read.
        if (n == 0)
            break;
        got += (size_t) n;
    }

    if (got > maxBytes)
        return FileReadOutcome::tooLarge;
    bytes.setSize (got);
    return FileReadOutcome::read;
}
} // namespace vorrels::files
