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

namespace detail
{
    template <typename Processor>
    auto loadPreset (Processor& processor, const juce::XmlElement& xml, int)
        -> decltype (processor.replaceStateFromXml (xml), void())
    {
        processor.replaceStateFromXml (xml);
    }

    // Until the processor has its own preset loading: the framework's replacement, after naming every
    // parameter the preset leaves out with its current value. JUCE 7's replaceState would otherwise
    // reset those to their defaults (it adds the missing children without a value).
    template <typename Processor>
    void loadPreset (Processor& processor, const juce::XmlElement& xml, long)
    {
        auto tree = juce::ValueTree::fromXml (xml);
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            if (ranged != nullptr && ! tree.getChildWithProperty ("id", ranged->paramID).isValid())
            {
                const float current = processor.apvts.getRawParameterValue (ranged->paramID)->load();
                tree.appendChild (juce::ValueTree ("PARAM", { { "id", ranged->paramID }, { "value", current } }), nullptr);
            }
        }
        processor.apvts.replaceState (tree);
    }
} // namespace detail

/** Loads a preset's file into the processor the way the editor does. */
inline bool loadFactoryPreset (VorrelsAudioProcessor& processor, const FactoryPreset& preset)
{
    const auto xml = juce::parseXML (preset.text);
    if (xml == nullptr)
        return false;

    detail::loadPreset (processor, *xml, 0);
    return true;
}
} // namespace vorrels::test
