#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace vorrels::core
{
/** Writes bytes to a hidden temporary file beside target, flushes it to the disk, checks that the
    temporary file's size on disk equals what was written (JUCE's FileOutputStream ignores a partial
    write) and reads it back, and only then replaces target. On any failure target is untouched, the
    temporary file is deleted and the result says why in a short sentence fit for the user.

    A target that is a symbolic link (a dotfile kept in another folder) is written through the link:
    the file it finally points to is replaced the same way, beside itself, and the link stays a link. */
juce::Result replaceFileSafely (const juce::File& target, const void* data, size_t numBytes);

/** The text as UTF-8, without a byte-order mark. */
juce::Result replaceFileSafely (const juce::File& target, const juce::String& utf8Text);

/** Where a write to file lands: file itself, or the file its chain of symbolic links ends at (which
    need not exist yet). */
juce::File resolveSymbolicLinks (const juce::File& file);

/** True when fileName is the hidden temporary file replaceFileSafely makes for a target named
    targetName: "." + the target's name without its extension + "_temp" + six letters or digits + the
    extension ("Vorrels.settings" gives ".Vorrels_tempa1B2c3.settings"). A targetName of "*.xml" stands
    for every name with that extension. */
bool isTemporaryFileName (const juce::String& fileName, const juce::String& targetName);

/** Deletes what a save interrupted by a crash or a kill left in folder: the regular files (never a
    link or a folder) named as replaceFileSafely's temporary files for targetName (see
    isTemporaryFileName). Returns how many were deleted. */
int removeLeftoverTemporaryFiles (const juce::File& folder, const juce::String& targetName);
} // namespace vorrels::core
