/*
 * Builds the factory preset catalogue from the embedded manifest XML. loadEmbedded fetches the
 * resource, and fromManifestData parses it through the bounded reader used for preset files.
 * parseManifest walks the category elements, each category walks its preset entries, and each
 * entry reads its description, signature and preview and checks that its own preset file is
 * embedded. Problems are logged with a common prefix and reading goes on; a manifest that is
 * missing, unparsable or wrongly rooted gives an empty catalogue.
 */
#include "presets/Catalogue.h"

#include "files/SafeXml.h"

#include <BinaryData.h>

namespace vorrels::presets
{
namespace
{
    // A full signature has six pairs and none is also accepted; any other count is kept as read
    // but logged.
    constexpr int signaturePairCount = 6;

    void warn (const juce::String& text)
    {
        juce::Logger::writeToLog ("preset manifest: " + text);
    }

    // Tag names are matched without regard to case, as the framework's tag test does, but without
    // its debug assertion on a case mismatch: a manifest in other letter case is valid input here.
    bool hasTag (const juce::XmlElement& element, const char* tag)
    {
        return element.getTagName().equalsIgnoreCase (tag);
    }

    // Only the first matching child counts, so a second description, signature or preview element
    // is ignored.
    const juce::XmlElement* firstChild (const juce::XmlElement& element, const char* tag)
    {
        for (auto* child : element.getChildIterator())
            if (hasTag (*child, tag))
                return child;

        return nullptr;
    }
} // namespace

Catalogue Catalogue::loadEmbedded()
{
    int size = 0;
    // getNamedResource sets size and returns null when no resource has that name, which the next
    // function reports as not embedded.
    const char* data = BinaryData::getNamedResource ("manifest_xml", size);
    return fromManifestData (data, size);
}

Catalogue Catalogue::fromManifestData (const char* data, int size)
{
    Catalogue catalogue;

    // A size of zero covers an embedded but empty resource, treated like a missing one.
    if (data == nullptr || size <= 0)
    {
        warn ("manifest_xml not embedded in BinaryData");
        return catalogue;
    }

    // Embedded, so trusted; the same reader all the same, since tests hand in other manifests.
    const auto root = vorrels::files::parseXmlSafely (data, (size_t) size, vorrels::files::presetFileLimits());

    if (root == nullptr)
    {
        warn ("failed to parse embedded manifest_xml");
        return catalogue;
    }

    // The categories go into the fresh catalogue, so a root with the wrong tag still returns an
    // empty but valid one.
    catalogue.parseManifest (*root);
    return catalogue;
}

void Catalogue::parseManifest (const juce::XmlElement& root)
{
    if (! hasTag (root, "presetManifest"))
    {
        warn ("root element is '" + root.getTagName() + "', expected 'presetManifest'");
        return;
    }

    // Children other than "category" are skipped without a warning.
    for (auto* child : root.getChildIterator())
        if (hasTag (*child, "category"))
            categories.push_back (parseCategory (*child));
}

Category Catalogue::parseCategory (const juce::XmlElement& element)
{
    Category category;
    category.id = element.getStringAttribute ("id");
    category.name = element.getStringAttribute ("name");
    // getIntValue gives 0 for a missing or non-numeric attribute.
    category.displayCount = element.getStringAttribute ("displayCount").getIntValue();

    // A category without an id or name is warned about but still kept.
    if (category.id.isEmpty())
        warn ("category missing id");

    if (category.name.isEmpty())
        warn ("category '" + category.id + "' missing name");

    for (auto* child : element.getChildIterator())
        if (hasTag (*child, "preset"))
            category.presets.push_back (parsePresetEntry (*child));

    return category;
}

PresetEntry Catalogue::parsePresetEntry (const juce::XmlElement& element)
{
    PresetEntry entry;
    entry.xml = element.getStringAttribute ("xml");
    entry.displayName = element.getStringAttribute ("displayName");
    entry.flagship = element.getBoolAttribute ("flagship", false);

    if (entry.xml.isEmpty())
        warn ("entry '" + entry.displayName + "' missing xml attribute");

    if (entry.displayName.isEmpty())
        warn ("entry with xml='" + entry.xml + "' missing displayName attribute");

    if (auto* description = firstChild (element, "description"))
        entry.description = description->getAllSubText().trim();

    if (auto* signature = firstChild (element, "signature"))
        parseSignature (*signature, entry);

    if (auto* preview = firstChild (element, "preview"))
        entry.previewSrc = preview->getStringAttribute ("src");

    // An empty xml attribute gives false here, so such an entry is logged twice: once as missing
    // the attribute, once as unavailable.
    entry.available = isPresetXmlEmbedded (entry.xml);

    if (! entry.available)
        warn ("referenced xml '" + entry.xml + "' not available " + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94"))
              + " entry '" + entry.displayName + "' marked unavailable");

    return entry;
}

void Catalogue::parseSignature (const juce::XmlElement& element, PresetEntry& entry)
{
    int pairs = 0;

    for (auto* child : element.getChildIterator())
    {
        if (hasTag (*child, "pair"))
        {
            // A missing label or value becomes an empty string, and the pair is kept.
            entry.signature.push_back ({ child->getStringAttribute ("label"), child->getStringAttribute ("value") });
            ++pairs;
        }
    }

    if (pairs != 0 && pairs != signaturePairCount)
        warn ("'" + entry.displayName + "' has " + juce::String (pairs) + " signature pairs (expected 0 or "
              + juce::String (signaturePairCount) + ")");
}

bool Catalogue::isPresetXmlEmbedded (const juce::String& xmlFileName)
{
    if (xmlFileName.isEmpty())
        return false;

    int size = 0;
    // Every dot becomes an underscore, so "murk_line.xml" is looked up as "murk_line_xml", the
    // same form as "manifest_xml".
    const auto resourceName = xmlFileName.replaceCharacter ('.', '_');
    return BinaryData::getNamedResource (resourceName.toRawUTF8(), size) != nullptr && size > 0;
}

std::unique_ptr<juce::XmlElement> Catalogue::loadPresetXml (const juce::String& xmlFileName)
{
    if (xmlFileName.isEmpty())
        return {};

    int size = 0;
    const auto resourceName = xmlFileName.replaceCharacter ('.', '_');
    const char* data = BinaryData::getNamedResource (resourceName.toRawUTF8(), size);
    if (data == nullptr || size <= 0)
        return {};

    auto xml = vorrels::files::parseXmlSafely (data, (size_t) size, vorrels::files::presetFileLimits());
    // A file that parses but whose root is not "PARAMS" is refused like a missing one, so callers
    // get null for every failure.
    if (xml == nullptr || ! xml->hasTagName ("PARAMS"))
        return {};

    return xml;
}

std::vector<const PresetEntry*> Catalogue::allPresets() const
{
    std::vector<const PresetEntry*> entries;
    // The pointers point into each category's presets vector, so anything that reallocates those
    // vectors invalidates them.
    entries.reserve ((size_t) totalPresetCount());

    for (const auto& category : categories)
        for (const auto& entry : category.presets)
            entries.push_back (&entry);

    return entries;
}

int Catalogue::totalPresetCount() const
{
    // Counted as size_t across all categories, then cast to int for the result.
    size_t count = 0;

    for (const auto& category : categories)
        count += category.presets.size();

    return (int) count;
}
} // namespace vorrels::presets
