#pragma once

#include "files/SettingsFile.h"
#include "ui/views/BrowseView.h"
#include "ui/views/DetailPanel.h"
#include "ui/views/PresetList.h"
#include "ui/views/Sidebar.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vorrels::ui::views
{
/** The browser's three columns and all of its logic: list building, selection, keys, audition, loading,
    favourites. */
struct BrowseView::Impl : public juce::Component
{
    Impl (BrowseView& owner, VorrelsAudioProcessor& audioProcessor, const presets::Catalogue& presetCatalogue);
    ~Impl() override;

    BrowseView& view;
    VorrelsAudioProcessor& processor;
    const presets::Catalogue& catalogue;
    std::unique_ptr<browser::Sidebar> sidebar;
    std::unique_ptr<browser::PresetList> presetList;
    std::unique_ptr<browser::DetailPanel> detailPanel;
    juce::String searchText;
    bool sortAZ = true;
    const presets::PresetEntry* selectedPreset = nullptr;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Filters and orders the selected sidebar entry's presets, selects the first row and scrolls it into view. */
    void rebuildPresetList();
    void showSelectedPreset();
    void moveSelection (int delta);

    /** Makes the entry's embedded preset the parameter state; false (and nothing changed) when its
        resource is missing, empty or not a preset. */
    bool loadPresetResource (const presets::PresetEntry& entry);

    /** Loads the row's preset, reports it and closes; nothing at all when it cannot be loaded. */
    void loadRowAndClose (int row);

    /** Tries the row's preset out; the state from before the first audition is kept to come back to. */
    void auditionRow (int row);

    /** After auditions without a load: the parameters, identity and modified mark from before them.
        True when there was something to bring back. */
    bool restoreStateBeforeAudition();
    bool hasStateBeforeAudition() const { return stateBeforeAudition.parameters != nullptr; }

    void toggleFavourite();

    /** The process's settings file (looked up each time: it may be reopened). */
    static files::SettingsFile* settings();

private:
    const presets::PresetEntry* entryAtRow (int row) const;

    struct SavedState
    {
        std::unique_ptr<juce::XmlElement> parameters;
        juce::String name, source;
        bool dirty = false;
    };
    SavedState stateBeforeAudition;
};
} // namespace vorrels::ui::views
