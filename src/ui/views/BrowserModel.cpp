/*
 * Plain functions that turn the catalogue into browser data, plus the favourite flags. Sidebar
 * entries and filter results hold pointers into the catalogue's category vectors, so those
 * pointers stay valid only while the catalogue does. Filtering keeps the order it is given unless
 * it sorts by name. Favourites are boolean values in the settings file, stored under a key built
 * from the preset's file name.
 */
#include "ui/views/BrowserModel.h"

#include <algorithm>

namespace vorrels::ui::views::browser
{
std::vector<SidebarEntry> buildSidebarEntries (const presets::Catalogue& catalogue)
{
    std::vector<SidebarEntry> entries;
    entries.reserve (catalogue.categories.size() + 1);

    // The first entry, "ALL", takes its count and preset list from the catalogue as a whole, under
    // the id "__all__".
    entries.push_back ({ "__all__", "ALL", catalogue.totalPresetCount(), catalogue.allPresets() });

    for (const auto& category : catalogue.categories)
    {
        SidebarEntry entry { category.id, category.name, (int) category.presets.size(), {} };
        entry.presets.reserve (category.presets.size());

        // Each pointer refers to the catalogue's own element, not a copy.
        for (const auto& preset : category.presets)
            entry.presets.push_back (&preset);

        entries.push_back (std::move (entry));
    }

    return entries;
}

std::vector<const presets::PresetEntry*> filterPresets (const std::vector<const presets::PresetEntry*>& presets,
                                                        const juce::String& searchText, bool sortAZ)
{
    // The query is trimmed and lower-cased once. For example, "  Pad " becomes "pad" and then
    // matches "Warm PAD" as a substring.
    const auto query = searchText.trim().toLowerCase();
    std::vector<const presets::PresetEntry*> result;

    for (const auto* preset : presets)
    {
        if (preset == nullptr)
            continue;

        if (query.isEmpty() || preset->displayName.toLowerCase().contains (query)
            || preset->description.toLowerCase().contains (query))
            result.push_back (preset);
    }

    if (sortAZ)
        std::sort (result.begin(), result.end(), [] (const auto* a, const auto* b)
                   { return a->displayName.compareNatural (b->displayName, false) < 0; });

    return result;
}

juce::String categoryNameOf (const presets::Catalogue& catalogue, const presets::PresetEntry* entry)
{
    for (const auto& category : catalogue.categories)
        for (const auto& preset : category.presets)
            if (&preset == entry)
                return category.name;

    return {};
}

juce::String favouriteKey (const juce::String& xml)
{
    // For example, "Lead.xml" gives the key "fav_Lead.xml".
    return "fav_" + xml;
}

bool isFavourite (const files::SettingsFile* settings, const juce::String& xml)
{
    return settings != nullptr && settings->getBoolValue (favouriteKey (xml), false);
}

void setFavourite (files::SettingsFile* settings, const juce::String& xml, bool favourite)
{
    if (settings == nullptr)
        return;

    settings->setValue (favouriteKey (xml), favourite);
    // The file is written at once rather than left for later.
    settings->saveIfNeeded();
}
} // namespace vorrels::ui::views::browser
