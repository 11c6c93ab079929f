#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace vorrels::core
{
/** Writes bytes to a hidden temporary file beside target, flushes it to the disk, checks that the
    temporary file's size on disk equals what was written (JUCE's FileOutputStream ignores a partial
    write) and reads it back, and only then replaces target. On any failure target is untouched, the
    temporary file is deleted and the result says why in a short sentence fit for the user. */
juce::Result replaceFileSafely (const juce::File& target, const void* data, size_t numBytes);

/** The text as UTF-8, without a byte-order mark. */
juce::Result replaceFileSafely (const juce::File& target, const juce::String& utf8Text);
} // namespace vorrels::core
