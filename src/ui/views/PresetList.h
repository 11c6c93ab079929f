#pragma once

#include "presets/Catalogue.h"
#include "ui/views/BrowserButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vorrels::ui::views::browser
{
/**
    The search field of the browser: it takes the typing, and leaves Up, Down, Return and Escape to the
    browser, so moving, loading and closing work wherever the user clicked last.
*/
class SearchBox : public juce::TextEditor
{
public:
    /** True for the keys the field leaves to the browser. */
    static bool isBrowserKey (const juce::KeyPress& key);

    bool keyPressed (const juce::KeyPress& key) override;
};

/**
    The middle column of the preset browser: search box, sort button and the rows of presets, each with
    its AUDITION button. The rows are 66 px high from y 84 and end 32 px above the bottom edge; the list
    has no scroll bar: the browser's keyboard moves and the mouse wheel (a whole row per notch, the
    selection staying) set scrollOffset.
*/
class PresetList : public juce::Component
{
public:
    PresetList();

    std::function<void (int row)> onRowSelected;
    std::function<void (int row)> onRowActivated;
    std::function<void (int row)> onAudition;
    std::vector<const presets::PresetEntry*> rows;
    int selectedRow = -1;
    int auditionRow = -1;       // the row whose AUDITION button is marked
    int hoverAuditionRow = -1;
    int hoverRow = -1;
    int scrollOffset = 0;       // pixels by which the rows are moved up
    std::function<void (juce::String text)> onSearchChanged;
    std::function<void()> onSortToggled;

    /** The search field, made when first asked for. */
    SearchBox& getSearchBox();
    /** Drops the search field, keeping its text for the next one: every live text field has the
        framework ask X for the pointer ten times a second and blink a caret timer, hidden or not. */
    void releaseSearchBox();
    bool hasSearchBox() const noexcept { return searchBox != nullptr; }
    /** The text searched for, with or without a field. */
    juce::String getSearchText() const { return searchBox != nullptr ? searchBox->getText() : searchText; }

    HairBorderButton sortButton { sortByNameText() };

private:
    std::unique_ptr<SearchBox> searchBox;
    juce::String searchText;

public:

    /** The sort button's two texts. */
    static juce::String sortByNameText();
    static juce::String sortRecentText();

    /** Width of the sort button: its longer text with 8 px each side, at least 89. */
    static int sortButtonWidth();

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int rowAreaTop = 84, rowHeight = 66, bottomMargin = 32;

    /** The row under the point, or -1. Only rows that are drawn count: a row scrolled wholly out of
        the row area cannot be hit, whatever lies at its old place. */
    int rowAt (juce::Point<int> point) const;
    juce::Rectangle<int> rowBounds (int row) const;
    juce::Rectangle<int> auditionButtonBounds (int row) const;

    /** True when the row has an entry and lies at least partly within the row area. */
    bool isRowShown (int row) const;

    /** The largest offset: the last row's bottom at the bottom of the row area (0 when all rows fit). */
    int maxScrollOffset() const;

    /** Scrolls by whole rows (positive: down the list), the top row landing on the row area's top, held
        to 0..maxScrollOffset. The selection stays. */
    void scrollRows (int delta);

private:
    int rowTop (int row) const { return rowAreaTop + rowHeight * row - scrollOffset; }
    bool isOnAuditionButton (int row, juce::Point<int> point) const;
    void paintRow (juce::Graphics& g, int row);
    void paintAuditionButton (juce::Graphics& g, int row);
};
} // namespace vorrels::ui::views::browser
