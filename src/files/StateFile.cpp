/*
 * Loads and saves the processor's state as a file. loadStateFile reads at most stateFileLimit
 * bytes through readNamedFile and turns each read outcome into a sentence for the user. It then
 * asks the caller's check for its verdict and calls setStateInformation only when both steps pass,
 * so a refused file leaves the processor unchanged. saveStateFile takes the processor's state
 * block and writes it through replaceFileSafely; rememberStateFile stores the chosen path in the
 * settings.
 */
#include "files/StateFile.h"

#include "files/BoundedFileRead.h"
#include "files/UserFiles.h"
#include "files/SafeXml.h"
#include "files/XmlText.h"

namespace vorrels::files
{
namespace
{
constexpr size_t stateHeaderBytes = 8; // magic and length word

juce::Result refusal (const juce::File& file, const char* why)
{
    return juce::Result::fail ("Not loaded: \"" + shownName (file.getFileName()) + "\" " + why + ".");
}
} // namespace

size_t stateFileLimit()
{
    // With the 1 MiB preset limit this is 1048576 + 8 = 1048584 bytes.
    return presetFileLimits().maxBytes + stateHeaderBytes;
}

juce::Result loadStateFile (const juce::File& file, juce::AudioProcessor& processor, const StateCheck& check)
{
    juce::MemoryBlock bytes;
    juce::String problem;
    switch (readNamedFile (file, stateFileLimit(), bytes, problem))
    {
        case FileReadOutcome::read:       break;
        case FileReadOutcome::notAFile:   return refusal (file, "is not a saved state");
        case FileReadOutcome::tooLarge:   return refusal (file, "is too large for a saved state");
        case FileReadOutcome::unreadable:
            // readNamedFile fills problem only when running as root and the path cannot be
            // resolved; in every other case the general sentence is used.
            if (problem.isNotEmpty())
                return juce::Result::fail ("Not loaded: \"" + file.getFileName() + "\": " + problem + ".");
            return refusal (file, "could not be read");
    }

    using Refusal = StateBlockRefusal;
    const auto size = (int) bytes.getSize(); // at most stateFileLimit
    switch (check (bytes.getData(), size))
    {
        case Refusal::none:      break;
        case Refusal::notAState: return refusal (file, "is not a saved state");
        case Refusal::damaged:   return refusal (file, "is damaged");
        case Refusal::tooLarge:  return refusal (file, "is too large for a saved state");
    }

    // This is reached only when the check returned none, so the processor is never given a block
    // its own check refuses.
    processor.setStateInformation (bytes.getData(), size);
    return juce::Result::ok();
}

juce::Result saveStateFile (const juce::File& file, juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // An empty block means the processor produced no state; nothing is written, and any existing
    // file stays as it was.
    if (state.isEmpty())
        return juce::Result::fail ("Could not save \"" + shownName (file.getFileName()) + "\": the sound could not be copied.");

    return replaceFileSafely (file, state.getData(), state.getSize());
}

void rememberStateFile (juce::PropertySet& settings, const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (xmlCanHold (path))
        settings.setValue ("lastStateFile", path);
}
} // namespace vorrels::files
