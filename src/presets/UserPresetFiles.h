#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vorrels::presets
{
/** ~/.config/Vorrels/User, with the home folder as the kernel names it; not created here. May carry
    bytes that are not UTF-8 (see files/NameBytes.h): reach it through files/UserFiles, not JUCE's File calls. */
juce::File userPresetFolder();

/** The file stem a preset name is saved under: letters and digits of any script, space, "-", "." and
    "_" are kept, everything else becomes "_"; empty, dot-led and over-long names get a safe form. The
    stem holds at most 100 characters and 237 bytes of UTF-8 (cut between characters), so that the
    hidden temporary file of a save still has a legal name. */
juce::String sanitisePresetFileName (const juce::String& name);

/** Writes preset XML to target through a hidden temporary file beside it, with CRLF line breaks, and
    replaces target only once the whole text is on the disk; never through a link that leads out of
    target's folder. On failure target is untouched and the
    result's message says why, in words for the user. */
juce::Result writePresetFile (const juce::XmlElement& xml, const juce::File& target);

/** The preset document in file, or null when it is unreadable, not a parameter tree, or refused by the
    XML reader (too large, damaged, hostile); problem then gets the reason in words for the user. */
std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file, juce::String* problem = nullptr);

/** The name a loaded preset file shows: its "displayName" when present (even empty), else the file name
    without its extension; as files::storableName gives it, at most the processor's maximumNameLength
    characters. */
juce::String presetNameForFile (const juce::XmlElement& xml, const juce::File& file);
} // namespace vorrels::presets
