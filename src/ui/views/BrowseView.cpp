/*
 * The preset browser page. BrowseView is a thin shell that takes keys and visibility changes and
 * passes the work to Impl, which owns the sidebar, preset list and detail panel and connects their
 * callbacks. A change of sidebar entry, search text or sort order rebuilds the list through
 * rebuildPresetList, which selects the first row and refreshes the detail panel through
 * showSelectedPreset. An audition saves the processor state once before its first replacement.
 * Hiding or destroying the view restores that saved state, while a load discards it. Escape closes
 * the view, up and down move the selection, and Return loads the selected row.
 */
#include "ui/views/BrowseView.h"

#include "core/PluginProcessor.h"
#include "files/SharedSettings.h"
#include "ui/theme/Theme.h"
#include "ui/views/BrowseViewImpl.h"
#include "ui/views/BrowserModel.h"

namespace vorrels::ui::views
{
//==============================================================================
BrowseView::BrowseView (VorrelsAudioProcessor& processor, const presets::Catalogue& catalogue)
    : impl (std::make_unique<Impl> (*this, processor, catalogue))
{
    // Without focus, keyPressed would never see Escape, the arrows or Return.
    setWantsKeyboardFocus (true);
    addAndMakeVisible (*impl);
}

BrowseView::~BrowseView()
{
    // The standalone wrapper stores the state as its window closes, before the editor goes: store it again
    // once the auditioned sound is gone, or the next start would bring it back under the old name.
    if (impl->restoreStateBeforeAudition())
        files::storeWrapperPluginState();

    // Impl goes first, while the view it refers to is still whole.
    impl.reset();
}

void BrowseView::paint (juce::Graphics& g)
{
    g.fillAll (theme::background);
}

void BrowseView::resized()
{
    // Impl fills the view, and its own columns then take fixed bounds inside it.
    impl->setBounds (getLocalBounds());
}

void BrowseView::visibilityChanged()
{
    // The search field lives only while the browser is open (see PresetList::releaseSearchBox).
    if (isVisible())
        impl->presetList->getSearchBox();
    else
    {
        // A hidden browser undoes any pending audition. Unlike the destructor, this does not store
        // the wrapper state again.
        impl->restoreStateBeforeAudition();
        impl->presetList->releaseSearchBox();
    }
}

bool BrowseView::keyPressed (const juce::KeyPress& key)
{
    // Any modifier key passes the key on, so shortcuts can reach other components.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    const int code = key.getKeyCode();

    if (code == juce::KeyPress::escapeKey)
    {
        // With no handler, Escape is left unhandled for a parent to use.
        if (! onClose)
            return false;

        onClose();
        return true;
    }

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        // Up moves by -1 and down by +1. moveSelection clamps the result to the list.
        impl->moveSelection (code == juce::KeyPress::upKey ? -1 : 1);
        return true;
    }

    if (code == juce::KeyPress::returnKey)
    {
        // Return is consumed even when no row is selected (an empty list), so it never reaches a
        // parent.
        if (impl->presetList->selectedRow >= 0)
            impl->loadRowAndClose (impl->presetList->selectedRow);
        return true;
    }

    return false;
}

//==============================================================================
BrowseView::Impl::Impl (BrowseView& owner, VorrelsAudioProcessor& audioProcessor,
                        const presets::Catalogue& presetCatalogue)
    : view (owner), processor (audioProcessor), catalogue (presetCatalogue)
{
    sidebar = std::make_unique<browser::Sidebar>();
    presetList = std::make_unique<browser::PresetList>();
    detailPanel = std::make_unique<browser::DetailPanel>();
    addAndMakeVisible (*sidebar);
    addAndMakeVisible (*presetList);
    addAndMakeVisible (*detailPanel);

    // The entries point into the catalogue, so they are built only once and depend on the
    // catalogue staying unchanged.
    sidebar->entries = browser::buildSidebarEntries (catalogue);

    sidebar->onEntrySelected = [this] (int index)
    {
        sidebar->selectedEntry = index;
        rebuildPresetList();
    };
    presetList->onRowSelected = [this] (int row)
    {
        presetList->selectedRow = row;
        showSelectedPreset();
    };
    presetList->onRowActivated = [this] (int row) { loadRowAndClose (row); };
    presetList->onAudition = [this] (int row) { auditionRow (row); };
    // Every edit of the search text filters the list again and resets the selection to the first
    // match.
    presetList->onSearchChanged = [this] (juce::String text)
    {
        searchText = text;
        rebuildPresetList();
    };
    // The toggle switches between name order and catalogue order. The title follows the button
    // text, so the accessible name gives the current mode.
    presetList->onSortToggled = [this]
    {
        sortAZ = ! sortAZ;
        presetList->sortButton.setButtonText (sortAZ ? browser::PresetList::sortByNameText() : browser::PresetList::sortRecentText());
        presetList->sortButton.setTitle (presetList->sortButton.getButtonText());
        presetList->sortButton.repaint();
        rebuildPresetList();
    };

    // The label starts in name order, which matches the initial value of sortAZ.
    presetList->sortButton.setButtonText (browser::PresetList::sortByNameText());
    presetList->sortButton.repaint();

    detailPanel->onLoad = [this]
    {
        if (presetList->selectedRow >= 0)
            loadRowAndClose (presetList->selectedRow);
    };
    detailPanel->onFavouriteToggled = [this] { toggleFavourite(); };

    // The first build shows the first row of the initial sidebar entry in the detail panel.
    rebuildPresetList();
}

BrowseView::Impl::~Impl() = default;

void BrowseView::Impl::paint (juce::Graphics& g)
{
    g.fillAll (theme::background);
}

void BrowseView::Impl::resized()
{
    // Fixed columns: the editor scales the whole canvas.
    sidebar->setBounds (0, 0, 220, 680);
    // The three columns are 220, 600 and 280 px wide, so together they are 1100 by 680.
    presetList->setBounds (220, 0, 600, 680);
    detailPanel->setBounds (820, 0, 280, 680);
}

files::SettingsFile* BrowseView::Impl::settings()
{
    return &files::sharedSettingsFile();
}

const presets::PresetEntry* BrowseView::Impl::entryAtRow (int row) const
{
    const auto& rows = presetList->rows;
    // A row of -1, a negative row or a row past the end gives null, so callers treat "no row" and
    // out-of-range rows the same way.
    return row >= 0 && row < (int) rows.size() ? rows[(size_t) row] : nullptr;
}

//==============================================================================
void BrowseView::Impl::rebuildPresetList()
{
    const auto& entries = sidebar->entries;
    const int index = sidebar->selectedEntry;
    static const std::vector<const presets::PresetEntry*> none;
    // An out-of-range sidebar index offers the static empty vector, which leaves an empty list
    // with no selected row.
    const auto& offered = (index >= 0 && index < (int) entries.size()) ? entries[(size_t) index].presets : none;

    presetList->rows = browser::filterPresets (offered, searchText, sortAZ);
    presetList->selectedRow = presetList->rows.empty() ? -1 : 0;
    // The audition mark is cleared because the old row indices do not match the new rows.
    presetList->auditionRow = -1;
    presetList->scrollOffset = 0; // a new list starts at its first row, never at a stale offset
    presetList->repaint();

    showSelectedPreset();
}

void BrowseView::Impl::showSelectedPreset()
{
    // This is cleared first, so toggleFavourite does nothing while no row is shown.
    selectedPreset = nullptr;

    if (const auto* preset = entryAtRow (presetList->selectedRow))
    {
        selectedPreset = preset;
        detailPanel->setPreset (preset, browser::categoryNameOf (catalogue, preset));
        // The star is set from the settings file without notification, so no click callback runs.
        detailPanel->starButton.setToggleState (browser::isFavourite (settings(), preset->xml),
                                                juce::dontSendNotification);
        return;
    }

    detailPanel->setPreset (nullptr, {});
}

void BrowseView::Impl::moveSelection (int delta)
{
    auto& list = *presetList;
    const int count = (int) list.rows.size();
    if (count == 0)
        return;

    const int wanted = list.selectedRow + delta;
    // The target is clamped to 0 through count-1. For example, with 5 rows, row 4 and delta +1,
    // wanted is 5, target is 4, and the method returns with no repaint.
    const int target = wanted < 0 ? 0 : juce::jmin (wanted, count - 1);
    if (target == list.selectedRow)
        return;

    list.selectedRow = target;

    // Keep the row inside the row area: its top at the area's top, or its bottom 32 px above the list's bottom.
    constexpr int areaAndMargin = browser::PresetList::rowAreaTop + browser::PresetList::bottomMargin;
    // This is the row's top in list content coordinates, before scrolling is applied.
    const int top = browser::PresetList::rowHeight * target;

    // If the row is above the view, it scrolls up to the row's top. If it is below, the second
    // branch sets the offset so that top + rowHeight equals scrollOffset + height - areaAndMargin,
    // which puts the row's bottom exactly at the visible limit.
    if (top < list.scrollOffset)
        list.scrollOffset = top;
    else if (top + browser::PresetList::rowHeight > list.scrollOffset + list.getHeight() - areaAndMargin)
        list.scrollOffset = top + areaAndMargin + browser::PresetList::rowHeight - list.getHeight();

    // A list taller than its content could make the second branch negative, so the offset is
    // clamped at zero.
    list.scrollOffset = juce::jmax (list.scrollOffset, 0);
    list.repaint();
    showSelectedPreset();
}

//==============================================================================
bool BrowseView::Impl::loadPresetResource (const presets::PresetEntry& entry)
{
    // A null result leaves the processor untouched, so callers can rely on "false" meaning nothing
    // changed.
    const auto xml = presets::Catalogue::loadPresetXml (entry.xml);
    if (xml == nullptr)
        return false;

    processor.replaceStateFromXml (*xml);
    return true;
}

void BrowseView::Impl::auditionRow (int row)
{
    const auto* entry = entryAtRow (row);
    // Unavailable entries are ignored, just as by loadRowAndClose.
    if (entry == nullptr || ! entry->available)
        return;

    const auto xml = presets::Catalogue::loadPresetXml (entry->xml);
    if (xml == nullptr)
        return;

    // The state is saved only before the first audition. A later audition therefore restores to
    // the original state, not to the previously auditioned preset.
    if (! hasStateBeforeAudition())
    {
        stateBeforeAudition.parameters = processor.copyStateAsXml();
        stateBeforeAudition.name = processor.getPresetName();
        stateBeforeAudition.source = processor.getPresetSource();
        stateBeforeAudition.dirty = processor.presetDirty.load();
    }

    processor.replaceStateFromXml (*xml);
}

bool BrowseView::Impl::restoreStateBeforeAudition()
{
    if (! hasStateBeforeAudition())
        return false;

    // exchange leaves the saved state empty, so a second call finds nothing and returns false.
    const auto saved = std::exchange (stateBeforeAudition, {});
    processor.replaceStateFromXml (*saved.parameters);
    // Identity and the modified mark are written after the parameters, so the saved values are the
    // last ones written.
    processor.setPresetIdentity (saved.name, saved.source);
    processor.presetDirty.store (saved.dirty);

    presetList->auditionRow = -1;
    presetList->repaint();
    return true;
}

void BrowseView::Impl::loadRowAndClose (int row)
{
    const auto* entry = entryAtRow (row);
    if (entry == nullptr || ! entry->available)
        return;

    if (! loadPresetResource (*entry))
        return; // a broken resource changes nothing: no identity for a state that was not loaded

    // Discarding the saved state makes the load final: a later hide or destroy has nothing to
    // restore.
    stateBeforeAudition = {};
    presetList->auditionRow = -1;
    presetList->repaint();

    // Copied: the owner may react by hiding or rebuilding the browser.
    const auto xml = entry->xml;
    if (view.onPresetLoaded)
        view.onPresetLoaded (xml);

    // This runs after onPresetLoaded, so the identity is set before the page closes.
    if (view.onClose)
        view.onClose();
}

void BrowseView::Impl::toggleFavourite()
{
    if (selectedPreset == nullptr)
        return;

    // The current flag is read from settings and its inverse is stored, which saves the file. The
    // star then shows the new value without firing its click.
    const bool was = browser::isFavourite (settings(), selectedPreset->xml);
    browser::setFavourite (settings(), selectedPreset->xml, ! was);
    detailPanel->starButton.setToggleState (! was, juce::dontSendNotification);
}
} // namespace vorrels::ui::views
