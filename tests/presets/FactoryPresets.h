#pragma once

#include "core/PluginProcessor.h"
#include "presets/Catalogue.h"

#include <BinaryData.h>

#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace vorrels::test
{
/** A factory preset as shipped: its catalogue entry, its file text and the values the file stores. */
struct FactoryPreset
{
    const presets::PresetEntry* entry = nullptr;
    juce::String category;
    juce::String text;
    std::map<juce::String, float> values;

    float operator[] (const juce::String& id) const
    {
        const auto it = values.find (id);
        return it != values.end() ? it->second : std::numeric_limits<float>::quiet_NaN();
    }

    /** Amount of the first slot routing source to destination (indices), 0 when there is none. */
    float route (int source, int destination) const
    {
        for (int n = 1; n <= 4; ++n)
        {
            const auto slot = juce::String (n);
            if ((int) (*this)["mod" + slot + "Source"] == source && (int) (*this)["mod" + slot + "Dest"] == destination
                && (*this)["mod" + slot + "Amount"] != 0.0f)
                return (*this)["mod" + slot + "Amount"];
        }
        return 0.0f;
    }

    bool routesFrom (int source) const
    {
        for (int d = 1; d < (int) ModDestination::count; ++d)
            if (route (source, d) != 0.0f)
                return true;
        return false;
    }
};

inline const presets::Catalogue& shippedCatalogue()
{
    static const auto catalogue = presets::Catalogue::loadEmbedded();
    return catalogue;
}

/** Every factory preset in catalogue order, read from the embedded files. */
inline const std::vector<FactoryPreset>& factoryPresets()
{
    static const auto all = [] {
        std::vector<FactoryPreset> list;
        for (const auto& category : shippedCatalogue().categories)
        {
            for (const auto& entry : category.presets)
            {
                FactoryPreset preset;
                preset.entry = &entry;
                preset.category = category.id;

                int size = 0;
                const auto resource = entry.xml.replaceCharacter ('.', '_');
                if (const char* data = BinaryData::getNamedResource (resource.toRawUTF8(), size))
                    preset.text = juce::String::fromUTF8 (data, size);

                if (const auto xml = juce::parseXML (preset.text))
                    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                        preset.values[param->getStringAttribute ("id")] = (float) param->getDoubleAttribute ("value");

                list.push_back (std::move (preset));
            }
        }
        return list;
    }();
    return all;
}

/** The ids a factory file leaves alone. */
inline const juce::StringArray& unstoredParameterIds()
{
    static const juce::StringArray ids { "subRouting",  "driveEnabled", "drivePosition",
                                         "filterEnabled", "lfoSyncBpm", "lfo1Retrig" };
    return ids;
}

/** Loads a preset's file into the processor the way the editor does. */
inline bool loadFactoryPreset (VorrelsAudioProcessor& processor, const FactoryPreset& preset)
{
    const auto xml = juce::parseXML (preset.text);
    if (xml == nullptr)
        return false;

    processor.replaceStateFromXml (*xml);
    return true;
}
} // namespace vorrels::test
