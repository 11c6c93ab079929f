#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace vorrels::files
{
/**
    The settings file as a document: what its bytes hold, whether the application may use them, and the
    exact bytes it writes. JUCE's parser never reads the file (PropertiesFile is given the properties read
    here), and reads back only what JUCE's writer makes of trees our reader built: every stored value that
    is XML is held as JUCE's writer prints it, which is what the wrapper's getXmlValue parses.
*/

/** Keys a settings file may hold: real ones have a few dozen. */
constexpr int maximumSettingsKeys = 4096;

/** Whether a key is one the application keeps itself: the standalone wrapper's (audioSetup,
    shouldMuteInput, filterState, windowX, windowY, lastStateFile), the editor's displayScale and the
    browser's favourites ("fav_..."), in any case. Every other key is foreign: kept as it is, but left out
    before any of ours when not all of them fit in a file. */
bool isOwnSettingsKey (const juce::String& key);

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
    /** Keys the bytes hold that properties leave out, in key order: values that cannot be written back
        (nested too deep once written as JUCE writes them), and foreign keys beyond what fits in a file. */
    juce::StringArray leftOut;
};

/** Reads settings bytes through the XML reader and checks what the wrapper would do with them: the root
    "PROPERTIES", every stored state block ("filterState") through the processor's own block reader, every
    stored audio set-up ("audioSetup") as XML our reader accepts. The properties are what the canonical
    form holds, so that whatever is accepted and written is accepted unchanged by the next start: a value
    that cannot be written back (one that outgrows the limits once written as XML) is left out, and where
    the rest does not fit in a file (maximumSettingsKeys keys, the size and name limits), foreign keys are
    left out before any of ours. Only a document whose own keys cannot be written back is refused. */
SettingsDocument readSettingsDocument (const void* data, size_t numBytes);

/** The document as PropertiesFile::saveAsXml writes it, with the keys in order: "PROPERTIES" with a
    "VALUE" per key, "name" and "val", or the value's XML as its child when our reader accepts it, in
    JUCE's default text format. */
juce::String settingsDocumentText (const juce::StringPairArray& properties);

/** The bytes to write for properties, read back first by the same check a start makes: fails, with the
    reason as a sentence, when the next start would refuse them or read other values. */
juce::Result settingsBytesToWrite (const juce::StringPairArray& properties, juce::MemoryBlock& bytes);

/** What of a set of properties a settings file holds. */
struct WritableSettings
{
    juce::StringPairArray properties { false }; ///< the properties kept
    juce::MemoryBlock bytes;                    ///< their bytes (settingsBytesToWrite)
    juce::StringArray leftOut;                  ///< the keys left out, in key order
};

/** Fits properties into bytes the next start reads back unchanged, leaving out only what cannot be
    held: a value that cannot be written back even alone, then, when the rest outgrows a file's limits,
    foreign keys (the last in key order first) before any of ours. Fails, with the reason as a sentence,
    only when our own keys cannot be written together. */
juce::Result fitSettingsForWriting (const juce::StringPairArray& properties, WritableSettings& fitted);

/** The words for a refusal of the settings file that only could not be read (its permissions). */
juce::String cannotBeReadProblem();
} // namespace vorrels::files
