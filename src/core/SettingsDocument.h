#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace vorrels::core
{
/**
    The settings file as a document: what its bytes hold, whether the application may use them, and the
    exact bytes it writes. JUCE's parser never reads the file (PropertiesFile is given the properties read
    here), and reads back only what JUCE's writer makes of trees our reader built: every stored value that
    is XML is held as JUCE's writer prints it, which is what the wrapper's getXmlValue parses.
*/

/** Keys a settings file may hold: real ones have a few dozen. */
constexpr int maximumSettingsKeys = 4096;

struct SettingsDocument
{
    /** Why the bytes cannot be used, in words fit for the user ("it is not valid UTF-8 text"), or empty. */
    juce::String problem;
    /** The keys and values, as PropertiesFile::loadAsXml would take them (the last of a repeated key). */
    juce::StringPairArray properties { false };
    /** The canonical form leaves out something the bytes hold: a repeated or nameless key, another element
        or attribute, a comment, a processing instruction. */
    bool dropsSomething = false;
    /** The canonical bytes of properties (settingsDocumentText). */
    juce::MemoryBlock canonical;
};

/** Reads settings bytes through the XML reader and checks what the wrapper would do with them: the root
    "PROPERTIES", at most maximumSettingsKeys keys, every stored state block ("filterState") through the
    processor's own block reader, every stored audio set-up ("audioSetup") as XML our reader accepts. A
    document whose canonical form would not read back as itself (a stored value that outgrows the limits
    once written as XML, say) is refused too, so that whatever is accepted and written is accepted
    unchanged by the next start. */
SettingsDocument readSettingsDocument (const void* data, size_t numBytes);

/** readSettingsDocument (...).problem. */
juce::String findSettingsProblem (const void* data, size_t numBytes);

/** The document as PropertiesFile::saveAsXml writes it, with the keys in order: "PROPERTIES" with a
    "VALUE" per key, "name" and "val", or the value's XML as its child when our reader accepts it, in
    JUCE's default text format. */
juce::String settingsDocumentText (const juce::StringPairArray& properties);

/** The bytes to write for properties, read back first by the same check a start makes: fails, with the
    reason as a sentence, when the next start would refuse them or read other values. */
juce::Result settingsBytesToWrite (const juce::StringPairArray& properties, juce::MemoryBlock& bytes);

/** The words for a refusal of the settings file that only could not be read (its permissions). */
juce::String cannotBeReadProblem();
} // namespace vorrels::core
