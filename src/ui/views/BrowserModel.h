#pragma once

#include "files/SettingsFile.h"
#include "presets/Catalogue.h"
#include "ui/views/Sidebar.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace vorrels::ui::views::browser
{
/** "ALL" (every preset, category by category) first, then one entry per category in catalogue order. */
std::vector<SidebarEntry> buildSidebarEntries (const presets::Catalogue& catalogue);

/**
    The presets of a sidebar entry that match the search, in list order. The search is trimmed and compared
    without regard to case with the display name, else the description; an empty search matches all.
    sortAZ orders by display name (natural order, case ignored: "Lead 2" before "Lead 10"); otherwise
    the catalogue's order stays. Null entries are skipped.
*/
std::vector<const presets::PresetEntry*> filterPresets (const std::vector<const presets::PresetEntry*>& presets,
                                                        const juce::String& searchText, bool sortAZ);

/** Name of the first category whose entries hold this very entry, or empty. */
juce::String categoryNameOf (const presets::Catalogue& catalogue, const presets::PresetEntry* entry);

/** Key of a preset's favourite flag: "fav_" and the preset's file name. */
juce::String favouriteKey (const juce::String& xml);

/** The stored flag; false when absent or when there is no settings file. */
bool isFavourite (const files::SettingsFile* settings, const juce::String& xml);

/** Stores the flag and saves the file at once when it changed; nothing without a settings file. */
void setFavourite (files::SettingsFile* settings, const juce::String& xml, bool favourite);
} // namespace vorrels::ui::views::browser
