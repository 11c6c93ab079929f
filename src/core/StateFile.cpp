/*
 * Loads a saved state from a file into the processor, and saves the processor's state to a file.
 * On load, readRegularFile reads the bytes through one descriptor and caps them at stateFileLimit.
 * The processor's checkStateInformation then vets them, and only a `none` verdict leads on to
 * setStateInformation. Each failure, whether of reading or of checking, becomes a sentence naming
 * the file through refusal. On save, the processor's state goes to replaceFileSafely unless it
 * comes back empty.
 */
#include "core/StateFile.h"

#include "core/SafeFileWrite.h"
#include "core/SafeXml.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorrels::core
{
namespace
{
constexpr size_t stateHeaderBytes = 8; // magic and length word

enum class ReadOutcome
{
    read,
    notAFile,
    tooLarge,
    unreadable
};

/** Reads the whole of a regular file of at most maxBytes. The file is opened without blocking (a pipe
    would wait for a writer) and checked through the open descriptor, so what is checked is what is
    read; a file that grows meanwhile is still read no further than one byte past the limit. */
ReadOutcome readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes)
{
    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return ReadOutcome::unreadable;

    // Run as a lambda so that the single close below follows every early return.
    const auto outcome = [&]
    {
        struct stat info {};
        if (::fstat (descriptor, &info) != 0)
            return ReadOutcome::unreadable;
        if (! S_ISREG (info.st_mode))
            return ReadOutcome::notAFile;
        if (info.st_size < 0 || (juce::uint64) info.st_size > maxBytes)
            return ReadOutcome::tooLarge;

        // One byte more than the reported size lets growth after fstat show. With st_size equal to
        // maxBytes, a 101st byte makes got exceed maxBytes, and the read is refused below.
        bytes.setSize ((size_t) info.st_size + 1);
        size_t got = 0;
        while (got < bytes.getSize())
        {
            const auto n = ::read (descriptor, static_cast<char*> (bytes.getData()) + got, bytes.getSize() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return ReadOutcome::unreadable;
            // End of file: a file that shrank since fstat leaves got short, and the block is
            // trimmed to it after the loop.
            if (n == 0)
                break;
            got += (size_t) n;
        }

        if (got > maxBytes)
            return ReadOutcome::tooLarge;
        bytes.setSize (got);
        return ReadOutcome::read;
    }();

    ::close (descriptor);
    return outcome;
}

juce::Result refusal (const juce::File& file, const char* why)
{
    return juce::Result::fail ("Not loaded: \"" + file.getFileName() + "\" " + why + ".");
}
} // namespace

size_t stateFileLimit()
{
    return presetFileLimits().maxBytes + stateHeaderBytes;
}

juce::Result loadStateFile (const juce::File& file, VorrelsAudioProcessor& processor)
{
    juce::MemoryBlock bytes;
    switch (readRegularFile (file, stateFileLimit(), bytes))
    {
        case ReadOutcome::read:       break;
        case ReadOutcome::notAFile:   return refusal (file, "is not a saved state");
        case ReadOutcome::tooLarge:   return refusal (file, "is too large for a saved state");
        case ReadOutcome::unreadable: return refusal (file, "could not be read");
    }

    using Refusal = VorrelsAudioProcessor::StateRefusal;
    const auto size = (int) bytes.getSize(); // at most stateFileLimit
    // setStateInformation is reached only when this check returns none.
    switch (processor.checkStateInformation (bytes.getData(), size))
    {
        case Refusal::none:      break;
        case Refusal::notAState: return refusal (file, "is not a saved state");
        case Refusal::damaged:   return refusal (file, "is damaged");
        case Refusal::tooLarge:  return refusal (file, "is too large for a saved state");
    }

    processor.setStateInformation (bytes.getData(), size);
    return juce::Result::ok();
}

juce::Result saveStateFile (const juce::File& file, juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // Nothing is written on an empty state, so an existing file at that place stays untouched.
    if (state.isEmpty())
        return juce::Result::fail ("Could not save \"" + file.getFileName() + "\": the sound could not be copied.");

    return replaceFileSafely (file, state.getData(), state.getSize());
}
} // namespace vorrels::core
