/*
 * Builds one browser view on a prepared processor and a catalogue, with a settings home of its
 * own, and gives tests ways to reach its panels, click at fixed places in it and compare painted
 * text. The constructor prepares the processor, makes the view and then installs the editor
 * callbacks, which record each load and close. The point helpers work out view coordinates from
 * the list's row height and scroll offset. differenceFromText paints a reference of backdrop plus
 * text and counts the pixels that differ inside one area.
 */
#pragma once

#include "support/ScopedSettingsHome.h"
#include "ui/UiTestBench.h"
#include "ui/views/BrowseView.h"
#include "ui/theme/Theme.h"
#include "ui/views/BrowseViewImpl.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorrels::test
{
/**
    A browser on the real processor and the embedded catalogue, 1100 x 680 and shown, with a settings
    file of its own. onPresetLoaded and onClose do what the editor does: set the preset identity from the
    catalogue, and hide the browser.
*/
struct BrowserFixture
{
    // The catalogue is taken by value and moved in, so a test can hand over one built by hand, as
    // the loading tests do with a broken one.
    explicit BrowserFixture (presets::Catalogue presetCatalogue = presets::Catalogue::loadEmbedded())
        : catalogue (std::move (presetCatalogue))
    {
        // Preparing at 44100 Hz and 512 samples lets tests call processBlock on 512-sample buffers
        // right after construction.
        bench.processor.setRateAndBufferSizeDetails (44100.0, 512);
        bench.processor.prepareToPlay (44100.0, 512);

        view = std::make_unique<ui::views::BrowseView> (bench.processor, catalogue);
        view->setBounds (0, 0, 1100, 680);
        view->setVisible (true);
        fillEditorCallbacks();
    }

    void fillEditorCallbacks()
    {
        // Each load is recorded first. Then every catalogue entry with the same xml sets the
        // identity, so an xml shared by several entries ends with the last of them, and one
        // matching none is only recorded. For distant_choir.xml the source becomes
        // factory:distant_choir.xml.
        view->onPresetLoaded = [this] (juce::String xml)
        {
            loaded.add (xml);
            for (const auto* entry : catalogue.allPresets())
                if (entry->xml == xml)
                    bench.processor.setPresetIdentity (entry->displayName, "factory:" + xml);
        };
        view->onClose = [this]
        {
            ++closes;
            view->setVisible (false);
        };
    }

    // Assumes the view's first child is its Impl. list, sidebar and detail reach their panels
    // through it, so they need a live view.
    ui::views::BrowseView::Impl& impl() { return *dynamic_cast<ui::views::BrowseView::Impl*> (view->getChildComponent (0)); }
    ui::views::browser::PresetList& list() { return *impl().presetList; }
    ui::views::browser::Sidebar& sidebar() { return *impl().sidebar; }
    ui::views::browser::DetailPanel& detail() { return *impl().detailPanel; }

    std::vector<juce::String> rowNames()
    {
        std::vector<juce::String> names;
        for (const auto* entry : list().rows)
            names.push_back (entry->displayName);
        return names;
    }

    // Index of the first shown row with that name, or -1 when no row has it.
    int rowOf (const juce::String& displayName)
    {
        const auto names = rowNames();
        const auto it = std::find (names.begin(), names.end(), displayName);
        return it == names.end() ? -1 : (int) (it - names.begin());
    }

    // Points in the view's coordinates.
    juce::Point<float> sidebarEntryPoint (int index) { return { 60.0f, 84.0f + 35.0f * (float) index + 17.0f }; }
    // Rows are 66 px tall from y 84 in a list that starts 220 px in. The point lies 200 px into
    // the row at its middle, moved up by the scroll. For row 2 unscrolled, y = 84 + 132 + 33 =
    // 249.
    juce::Point<float> rowPoint (int row) { return { 220.0f + 200.0f, 84.0f + 66.0f * (float) row - (float) list().scrollOffset + 33.0f }; }
    juce::Point<float> auditionPoint (int row) { return rowPoint (row).withX (220.0f + 534.0f); }
    // The LOAD and star points lie in the detail panel, taken to start at x 820.
    juce::Point<float> loadPoint() const { return { 820.0f + 100.0f, 409.0f }; }
    juce::Point<float> starPoint() const { return { 820.0f + 233.0f, 409.0f }; }

    void search (const juce::String& text)
    {
        // Passing true makes the editor send its change notification.
        list().getSearchBox().setText (text, true);
        UiTestBench::deliverPendingMessages(); // the text editor reports its changes asynchronously
    }

    void pressSortButton() { UiTestBench::click (*view, { 220.0f + 530.0f, 50.0f }); }

    bool press (int keyCode, juce::ModifierKeys modifiers = {})
    {
        // Returns what pressKey returns, which the tests check as whether the view took the key.
        return UiTestBench::pressKey (*view, juce::KeyPress (keyCode, modifiers, 0));
    }

    // Declaration order matters here. The settings home is set up before the bench and view, and
    // the view is destroyed first, while the processor and catalogue it was given still exist.
    ScopedSettingsHome home;
    UiTestBench bench;
    presets::Catalogue catalogue;
    std::unique_ptr<ui::views::BrowseView> view;
    juce::StringArray loaded;
    int closes = 0;
};
/** Pixels of area in painted that differ from the same area with only text drawn into textArea (area when
    empty) over the backdrop. */
inline int differenceFromText (const juce::Image& painted, juce::Rectangle<int> area, const juce::String& text,
                               ui::theme::FontRole role, juce::Colour colour, juce::Justification justification,
                               juce::Rectangle<int> textArea = {}, juce::Colour backdrop = ui::theme::background)
{
    // An empty textArea lays the text out over the whole compared area.
    if (textArea.isEmpty())
        textArea = area;

    const auto expected = UiTestBench::paint (painted.getWidth(), painted.getHeight(), [&] (juce::Graphics& g)
    {
        g.fillAll (backdrop);
        g.setColour (colour);
        g.setFont (ui::theme::makeRoleFont (role));
        // With true, text too wide for textArea ends in an ellipsis.
        g.drawText (text, textArea, justification, true);
    });
    // Only area is compared, so ink outside it on either image does not count. A result of 0 means
    // area holds exactly the backdrop and the text.
    return UiTestBench::differingPixels (painted.getClippedImage (area), expected.getClippedImage (area));
}
} // namespace vorrels::test
