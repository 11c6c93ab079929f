#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace vorrels::core
{
enum class FileReadOutcome
{
    read,
    notAFile,  ///< a folder, a device (/dev/zero) or a pipe
    tooLarge,  ///< more than maxBytes
    unreadable ///< missing, not permitted, or a read error
};

/** Reads the whole of a regular file of at most maxBytes into bytes. The file is opened without
    blocking (a pipe would wait for a writer) and checked through the open descriptor, so what is
    checked is what is read; a file that grows meanwhile is still read no further than one byte past
    the limit. */
FileReadOutcome readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes);
/** The same from a descriptor opened without blocking (left open). */
FileReadOutcome readRegularFile (int descriptor, size_t maxBytes, juce::MemoryBlock& bytes);
} // namespace vorrels::core
