#pragma once

#include "files/StateBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <functional>

namespace vorrels::files
{
/** Largest state file taken: the largest text a saved-state block may hold (the preset limit, 1 MiB)
    and the block's 8-byte header. A real one is about 5 KB. */
size_t stateFileLimit();

/** The processor's own verdict on a saved-state block (its checkStateInformation). */
using StateCheck = std::function<StateBlockRefusal (const void* data, int sizeInBytes)>;

/** Makes a file written by saveStateFile (the processor's saved-state block) the processor's state.
    Reads no file that is not a regular one (a device or a pipe) or larger than stateFileLimit, checks
    the block with check (as setStateInformation would) and only then gives it to setStateInformation. On refusal
    nothing changes and the result says why in a sentence fit for the user:
    Not loaded: "<name>" is not a saved state. / is damaged. / is too large for a saved state. /
    could not be read.
    Message thread. */
juce::Result loadStateFile (const juce::File& file, juce::AudioProcessor& processor, const StateCheck& check);

/** Writes the processor's saved-state block to file through replaceFileSafely: a write that fails
    part-way keeps the old file, and the result says why. Message thread. */
juce::Result saveStateFile (const juce::File& file, juce::AudioProcessor& processor);

/** Stores file as the one the state chooser opens at next ("lastStateFile", the standalone wrapper's
    key), unless its path cannot be stored as it is (xmlCanHold): then the key keeps what it held. */
void rememberStateFile (juce::PropertySet& settings, const juce::File& file);
} // namespace vorrels::files
