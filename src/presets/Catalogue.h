#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace vorrels::presets
{
/** One (label, value) line of a flagship preset's signature, such as ("CUTOFF", "700 hz"). */
struct SignaturePair
{
    juce::String label;
    juce::String value;
};

/** A factory preset as the manifest describes it. */
struct PresetEntry
{
    juce::String xml;          // file name of the embedded preset, e.g. "murk_line.xml"
    juce::String displayName;  // the name shown everywhere
    bool flagship = false;
    juce::String description;
    std::vector<SignaturePair> signature;
    juce::String previewSrc;   // file name of the preview image, looked for on disk
    bool available = false;    // the preset file is embedded and can be loaded
};

struct Category
{
    juce::String id;
    juce::String name;         // the sidebar label
    int displayCount = 0;      // stored as read; the browser counts the entries itself
    std::vector<PresetEntry> presets;
};

/**
    The factory preset catalogue, read from the embedded manifest.

    Built on the message thread and never changed afterwards. Problems in the manifest are logged
    through juce::Logger and reading goes on: nothing here throws.
*/
class Catalogue
{
public:
    std::vector<Category> categories;

    /** Reads the embedded "manifest_xml"; an empty catalogue when it is missing or broken. */
    static Catalogue loadEmbedded();

    /** Reads a manifest from size bytes of UTF-8 text, as loadEmbedded does with the embedded one. */
    static Catalogue fromManifestData (const char* data, int size);

    /** Appends the categories of a parsed manifest whose root is "presetManifest" (any letter case). */
    void parseManifest (const juce::XmlElement& root);

    static Category parseCategory (const juce::XmlElement& element);
    static PresetEntry parsePresetEntry (const juce::XmlElement& element);

    /** Appends the "pair" children of a "signature" element to the entry. */
    static void parseSignature (const juce::XmlElement& element, PresetEntry& entry);

    /** True when a preset file of this name ("init_clean.xml") is embedded and not empty. */
    static bool isPresetXmlEmbedded (const juce::String& xmlFileName);

    /** The embedded preset of this file name as a parameter tree ("PARAMS"), or null when it is
        missing, empty or not one. */
    static std::unique_ptr<juce::XmlElement> loadPresetXml (const juce::String& xmlFileName);

    /** Every entry, category by category; the pointers live as long as this catalogue stays unchanged. */
    std::vector<const PresetEntry*> allPresets() const;

    int totalPresetCount() const;
};
} // namespace vorrels::presets
