#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vorrels::ui
{
/** "Vorrels/User" under the per-user application-data folder; not created here. */
juce::File userPresetFolder();

/** The file stem a preset name is saved under: letters and digits of any script, space, "-", "." and
    "_" are kept, everything else becomes "_"; empty, dot-led and over-long names get a safe form. */
juce::String sanitisePresetFileName (const juce::String& name);

/** Writes preset XML to target through a hidden temporary file beside it, with CRLF line breaks.
    Returns false, leaving any existing target untouched, when a step fails. */
bool writePresetFile (const juce::XmlElement& xml, const juce::File& target);

/** The preset document in file, or null when it is unreadable, not XML or not a parameter tree. */
std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file);

/** The name a loaded preset file shows: its "displayName" when present (even empty), else the file
    name without its extension. */
juce::String presetNameForFile (const juce::XmlElement& xml, const juce::File& file);
} // namespace vorrels::ui
