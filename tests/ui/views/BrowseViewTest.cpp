/*
 * Tests the preset browser through BrowserFixture, which holds a catalogue of 64 presets in 11
 * categories. The sidebar lists ALL and then each category, and the list shows that entry's
 * presets. The list is filtered by the search text and sorted A to Z or in manifest order, and the
 * detail pane follows the selected row. The checks read shared state: the list's rows, selected
 * row, scroll offset and audition row; the detail's and the implementation's selected preset; and
 * the fixture's records of loaded XML and closes. Keys, clicks and wheel turns go through the
 * view, as a user's would.
 */
#include "BrowserFixture.h"

#include "ui/theme/Theme.h"
#include "ui/views/BrowserModel.h"

namespace
{
using vorrels::presets::Catalogue;
using vorrels::presets::PresetEntry;
using vorrels::test::BrowserFixture;
using vorrels::test::ScopedSettingsHome;
using vorrels::test::UiTestBench;
using vorrels::test::differenceFromText;
namespace browser = vorrels::ui::views::browser;
namespace theme = vorrels::ui::theme;

// Dereferences each entry, so the caller must pass no null pointers; filterPresets output already
// has the null entry dropped.
std::vector<juce::String> namesOf (const std::vector<const PresetEntry*>& entries)
{
    std::vector<juce::String> names;
    for (const auto* entry : entries)
        names.push_back (entry->displayName);
    return names;
}

//==============================================================================
TEST (Browser, SidebarOffersAllThenEveryCategory)
{
    BrowserFixture f;
    const auto& entries = f.sidebar().entries;

    // One entry per category plus the leading ALL entry: 11 + 1 = 12.
    ASSERT_EQ (entries.size(), f.catalogue.categories.size() + 1);
    ASSERT_EQ (entries.size(), 12u);
    EXPECT_EQ (entries[0].id, "__all__");
    EXPECT_EQ (entries[0].name, "ALL");
    EXPECT_EQ (entries[0].count, 64);
    // ALL holds the catalogue's whole preset list, in the same order, 64 presets.
    EXPECT_EQ (entries[0].presets, f.catalogue.allPresets());

    for (size_t i = 0; i < f.catalogue.categories.size(); ++i)
    {
        const auto& category = f.catalogue.categories[i];
        EXPECT_EQ (entries[i + 1].id, category.id);
        EXPECT_EQ (entries[i + 1].name, category.name);
        EXPECT_EQ (entries[i + 1].count, (int) category.presets.size());
    }
}

// On opening, ALL is shown, row 0 is selected and shown with no scroll, nothing is auditioned
// (-1), and the detail pane and the implementation both hold row 0.
TEST (Browser, OpensOnAllInNameOrderWithTheFirstRowShown)
{
    BrowserFixture f;

    ASSERT_EQ (f.list().rows.size(), 64u);
    EXPECT_EQ (f.list().selectedRow, 0);
    EXPECT_EQ (f.list().scrollOffset, 0);
    EXPECT_EQ (f.list().auditionRow, -1);
    EXPECT_EQ (f.detail().preset, f.list().rows[0]);
    EXPECT_EQ (f.impl().selectedPreset, f.list().rows[0]);
    EXPECT_EQ (f.list().sortButton.getButtonText(), juce::String::fromUTF8 ("SORT \xc2\xb7 A\xe2\x86\x92Z"));

    const auto names = f.rowNames();
    // Each neighbouring pair must be in order under a case-insensitive natural comparison.
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LE (names[i - 1].compareNatural (names[i], false), 0) << names[i - 1] << " / " << names[i];
}

// The sort button switches to manifest order, in which ALL's rows are allPresets() and each
// category lists its presets in its own stored order. Changing the category selects row 0 and
// shows the category's name. A second press switches back.
TEST (Browser, RecentOrderListsAllInManifestOrderAndEachCategoryItsOwn)
{
    BrowserFixture f;
    f.pressSortButton();

    EXPECT_EQ (f.list().sortButton.getButtonText(), juce::String::fromUTF8 ("SORT \xc2\xb7 RECENT"));
    EXPECT_EQ (f.list().rows, f.catalogue.allPresets()); // row i is preset number i + 1

    for (size_t c = 0; c < f.catalogue.categories.size(); ++c)
    {
        // Entry 0 is ALL, so category c is sidebar entry c + 1.
        UiTestBench::click (*f.view, f.sidebarEntryPoint ((int) c + 1));
        const auto& category = f.catalogue.categories[c];

        ASSERT_EQ (f.sidebar().selectedEntry, (int) c + 1);
        ASSERT_EQ (f.list().rows.size(), category.presets.size()) << category.name;
        for (size_t i = 0; i < category.presets.size(); ++i)
            EXPECT_EQ (f.list().rows[i], &category.presets[i]);
        EXPECT_EQ (f.list().selectedRow, 0);
        EXPECT_EQ (f.detail().categoryName, category.name);
    }

    f.pressSortButton();
    EXPECT_EQ (f.list().sortButton.getButtonText(), juce::String::fromUTF8 ("SORT \xc2\xb7 A\xe2\x86\x92Z"));
}

TEST (Browser, NaturalOrderIgnoresCaseAndReadsNumbersByValue)
{
    PresetEntry a, b, c, d;
    a.displayName = "Lead 10";
    b.displayName = "lead 2";
    c.displayName = "LEAD 1";
    d.displayName = "bass";
    // The null pointer checks that filterPresets drops null entries: five in, four names out.
    const std::vector<const PresetEntry*> entries { &a, nullptr, &b, &c, &d };

    // Natural order reads numbers by value: 1, 2, 10 and not the text order "10" before "2". Case
    // is ignored, and false reverses the order.
    EXPECT_EQ (namesOf (browser::filterPresets (entries, "", true)),
               (std::vector<juce::String> { "bass", "LEAD 1", "lead 2", "Lead 10" }));
    EXPECT_EQ (namesOf (browser::filterPresets (entries, "", false)),
               (std::vector<juce::String> { "Lead 10", "lead 2", "LEAD 1", "bass" }));
}

// A query is trimmed of spaces, tabs and newlines and matched, ignoring case, against the name and
// then the description. searchText keeps the query as typed. Each search selects row 0 and clears
// the audition row.
TEST (Browser, SearchIgnoresCaseAndSurroundingSpaceOverNameThenDescription)
{
    struct Case
    {
        const char* query;
        std::vector<juce::String> expected; // A to Z
    };
    const Case cases[] = {
        { "  MURK ", { "murk line" } },
        { "Murk Line", { "murk line" } },
        { "tucked PD", { "murk line" } },        // only in the description
        { "CRYING", { "glass cry" } },           // only in the description
        { "glass c", { "glass cry" } },
        { "\t glass tine\n", { "glass tine" } },
    };

    for (const auto& c : cases)
    {
        BrowserFixture f;
        // Sets an audition row first, so its reset to -1 by the search is visible.
        f.list().auditionRow = 3;
        f.search (juce::String::fromUTF8 (c.query));

        EXPECT_EQ (f.impl().searchText, juce::String::fromUTF8 (c.query));
        EXPECT_EQ (f.rowNames(), c.expected) << c.query;
        EXPECT_EQ (f.list().selectedRow, 0);
        EXPECT_EQ (f.list().auditionRow, -1);
    }

    BrowserFixture f;
    f.search ("   ");
    // A query of spaces alone filters nothing.
    EXPECT_EQ (f.list().rows.size(), 64u);

    UiTestBench::click (*f.view, f.sidebarEntryPoint (2)); // a category keeps the search
    f.search ("glass");
    // The search applies within the chosen category, which here leaves only one glass preset.
    EXPECT_EQ (f.rowNames(), (std::vector<juce::String> { "glass reese" }));
}

// With no match, the list shows its message in the row area, the detail pane shows NO SELECTION,
// and no preset is held anywhere.
TEST (Browser, ASearchMatchingNothingShowsNoRowsAndNoSelection)
{
    BrowserFixture f;
    f.search ("no such sound");

    EXPECT_TRUE (f.list().rows.empty());
    EXPECT_EQ (f.list().selectedRow, -1);
    EXPECT_EQ (f.detail().preset, nullptr);
    EXPECT_EQ (f.impl().selectedPreset, nullptr);

    const auto listImage = UiTestBench::paint (f.list(), theme::background);
    EXPECT_EQ (differenceFromText (listImage, { 0, 108, 600, 572 }, "No presets match the search.", theme::Body,
                                   theme::textMuted, juce::Justification::centredTop), 0);

    const auto detailImage = UiTestBench::paint (f.detail(), theme::background);
    EXPECT_EQ (differenceFromText (detailImage, { 0, 0, 280, 380 }, "NO SELECTION", theme::Caption, theme::textMuted,
                                   juce::Justification::centred, { 0, 0, 280, 680 }), 0);

    // LOAD, Return and the star do nothing; every press on the empty list does nothing.
    const auto before = f.bench.processor.copyStateAsXml()->toString();
    UiTestBench::click (*f.view, f.loadPoint());
    // Return is still reported as handled with no row to load.
    EXPECT_TRUE (f.press (juce::KeyPress::returnKey));
    UiTestBench::click (*f.view, f.starPoint());
    UiTestBench::click (*f.view, { 420.0f, 117.0f });
    UiTestBench::click (*f.view, { 754.0f, 114.0f });
    EXPECT_TRUE (f.loaded.isEmpty());
    EXPECT_EQ (f.closes, 0);
    EXPECT_EQ (f.bench.processor.copyStateAsXml()->toString(), before);
    EXPECT_FALSE (f.detail().starButton.getToggleState());
    // No settings file appears, so the star press stored nothing.
    EXPECT_FALSE (ScopedSettingsHome::settingsFile().existsAsFile());
}

// Pressing down 63 times scrolls the list, and a search then resets both the scroll and the
// selection to the top.
TEST (Browser, ANewListStartsAtItsFirstRowWhateverTheScroll)
{
    BrowserFixture f;
    for (int i = 0; i < 63; ++i)
        f.press (juce::KeyPress::downKey);
    ASSERT_GT (f.list().scrollOffset, 0);

    f.search ("glass");
    EXPECT_EQ (f.list().scrollOffset, 0);
    EXPECT_EQ (f.list().selectedRow, 0);
    EXPECT_TRUE (f.list().isRowShown (0));

    // The first row is painted in the row area.
    const auto image = UiTestBench::paint (f.list(), theme::background);
    // The row area starts at y 84 and rows are 66 px high, so row 0 occupies 84 to 150.
    EXPECT_FALSE (UiTestBench::inkBounds (image, theme::background, { 24, 84, 552, 66 }).isEmpty());
}

//==============================================================================
TEST (Browser, CursorKeysMoveTheSelectionAndScrollItIntoView)
{
    // Rows are 66 px high and the row area starts at y 84. Scrolling down puts a row's bottom at
    // 680 - 32 = 648, which takes an offset of 66 * row + 182 - 680: row 8 gives 30, row 9 gives
    // 96. Scrolling up puts a row's top at 84: row 1 gives 66, row 0 gives 0.
    BrowserFixture f;
    const int last = (int) f.list().rows.size() - 1;

    EXPECT_TRUE (f.press (juce::KeyPress::upKey)); // first row: nothing changes
    EXPECT_EQ (f.list().selectedRow, 0);
    EXPECT_EQ (f.list().scrollOffset, 0);

    // 680 px list: rows 0 to 7 fit; row 8 scrolls so that its bottom sits 32 px above the bottom edge,
    // and going back up, a row above the area scrolls to the area's top.
    using Steps = std::vector<std::pair<int, int>>; // selected row, scroll offset after one key
    const auto walk = [&f] (int key, const Steps& steps)
    {
        for (const auto& [selected, scroll] : steps)
        {
            EXPECT_TRUE (f.press (key));
            EXPECT_EQ (f.list().selectedRow, selected);
            EXPECT_EQ (f.list().scrollOffset, scroll) << "row " << selected;
            EXPECT_EQ (f.detail().preset, f.list().rows[(size_t) selected]);
        }
    };
    walk (juce::KeyPress::downKey, { { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 }, { 5, 0 }, { 6, 0 }, { 7, 0 }, { 8, 30 }, { 9, 96 } });
    walk (juce::KeyPress::upKey, { { 8, 96 }, { 7, 96 }, { 6, 96 }, { 5, 96 }, { 4, 96 }, { 3, 96 }, { 2, 96 }, { 1, 66 }, { 0, 0 } });

    for (int i = 0; i < 70; ++i)
        f.press (juce::KeyPress::downKey);
    EXPECT_EQ (f.list().selectedRow, last);
    // For the last row, 63, this is 66 * 63 + 182 - 680 = 3660, the same formula as the walk.
    EXPECT_EQ (f.list().scrollOffset, 66 * last + 182 - 680);
    EXPECT_EQ (f.list().rowBounds (last).getBottom(), 680 - 32);

    EXPECT_TRUE (f.press (juce::KeyPress::downKey)); // last row: nothing changes
    EXPECT_EQ (f.list().selectedRow, last);

    f.search ("nothing at all");
    // On an empty list the arrow keys are still handled, but the selection stays at -1.
    EXPECT_TRUE (f.press (juce::KeyPress::downKey));
    EXPECT_TRUE (f.press (juce::KeyPress::upKey));
    EXPECT_EQ (f.list().selectedRow, -1);
}

// Escape, the arrows and Return with Shift, Ctrl or Alt, and plain keys such as 'a' and Tab, are
// all reported unhandled. The selection stays where the one plain down press left it, and nothing
// loads or closes.
TEST (Browser, KeysWithModifiersAndOtherKeysAreLeftToOthers)
{
    BrowserFixture f;
    const juce::ModifierKeys modifiers[] = { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier,
                                             juce::ModifierKeys::altModifier };
    const int keys[] = { juce::KeyPress::escapeKey, juce::KeyPress::upKey, juce::KeyPress::downKey,
                         juce::KeyPress::returnKey };

    f.press (juce::KeyPress::downKey);
    for (const auto modifier : modifiers)
        for (const int key : keys)
            EXPECT_FALSE (f.press (key, modifier)) << key;

    EXPECT_FALSE (f.press ('a'));
    EXPECT_FALSE (f.press (juce::KeyPress::tabKey));
    EXPECT_EQ (f.list().selectedRow, 1);
    EXPECT_EQ (f.closes, 0);
    EXPECT_TRUE (f.loaded.isEmpty());
}

// Escape is handled only while onClose is set; it then closes once and hides the view.
TEST (Browser, EscapeClosesOnlyWhenSomeoneListens)
{
    BrowserFixture f;
    f.view->onClose = nullptr;
    EXPECT_FALSE (f.press (juce::KeyPress::escapeKey));

    f.fillEditorCallbacks();
    EXPECT_TRUE (f.press (juce::KeyPress::escapeKey));
    EXPECT_EQ (f.closes, 1);
    EXPECT_FALSE (f.view->isVisible());
}

// Return loads the selected row's XML, closes once and gives the processor that preset's name.
// With an empty list Return is handled but loads nothing, so one load remains.
TEST (Browser, ReturnLoadsTheSelectedRowAndIsKeptWithoutOne)
{
    BrowserFixture f;
    f.press (juce::KeyPress::downKey);
    const auto* second = f.list().rows[1];

    EXPECT_TRUE (f.press (juce::KeyPress::returnKey));
    EXPECT_EQ (f.loaded, juce::StringArray (second->xml));
    EXPECT_EQ (f.closes, 1);
    EXPECT_EQ (f.bench.processor.getPresetName(), second->displayName);

    f.search ("nothing at all");
    EXPECT_TRUE (f.press (juce::KeyPress::returnKey));
    EXPECT_EQ (f.loaded.size(), 1);
}

// Reporting these keys unhandled lets them pass up from the field, even while it has the focus.
TEST (Browser, TheSearchBoxLeavesTheBrowsersKeysToTheBrowser)
{
    BrowserFixture f;
    f.search ("glass");

    // The field takes the typing, not the keys that move, load and close: those reach the browser
    // even while the field has the focus.
    for (const int key : { (int) juce::KeyPress::upKey, (int) juce::KeyPress::downKey,
                           (int) juce::KeyPress::returnKey, (int) juce::KeyPress::escapeKey })
        EXPECT_FALSE (UiTestBench::pressKey (f.list().getSearchBox(), juce::KeyPress (key))) << key;

    // Left and Shift+Down are the field's own editing keys; they are handled there and leave the
    // text unchanged.
    EXPECT_TRUE (UiTestBench::pressKey (f.list().getSearchBox(), juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_TRUE (UiTestBench::pressKey (f.list().getSearchBox(), juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0)));
    // Delivers any queued messages first, so a change made through them would show in the text.
    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (f.list().getSearchBox().getText(), "glass");
    EXPECT_EQ (f.closes, 0);
}

// One notch scrolls by exactly one row height, a negative delta scrolling down. The offset is
// clamped to 0 and maxScrollOffset, and the selection never changes.
TEST (Browser, TheWheelScrollsTheListByWholeRowsAndKeepsTheSelection)
{
    BrowserFixture f;
    auto& list = f.list();
    // Needs room for more than ten rows of scroll, so the first steps cannot be clamped.
    ASSERT_GT (list.maxScrollOffset(), 10 * browser::PresetList::rowHeight);
    const auto over = juce::Point<float> (300.0f, 200.0f);

    UiTestBench::wheel (list, over, -UiTestBench::wheelNotch);
    EXPECT_EQ (list.scrollOffset, browser::PresetList::rowHeight);
    UiTestBench::wheel (list, over, -UiTestBench::wheelNotch);
    EXPECT_EQ (list.scrollOffset, 2 * browser::PresetList::rowHeight);
    UiTestBench::wheel (list, over, UiTestBench::wheelNotch);
    EXPECT_EQ (list.scrollOffset, browser::PresetList::rowHeight);
    EXPECT_EQ (list.selectedRow, 0);

    for (int i = 0; i < 100; ++i)
        UiTestBench::wheel (list, over, -UiTestBench::wheelNotch);
    EXPECT_EQ (list.scrollOffset, list.maxScrollOffset()) << "the last row ends at the bottom of the row area";
    EXPECT_TRUE (list.isRowShown ((int) list.rows.size() - 1));

    for (int i = 0; i < 100; ++i)
        UiTestBench::wheel (list, over, UiTestBench::wheelNotch);
    EXPECT_EQ (list.scrollOffset, 0);

    // A click on a row brought in by the wheel selects that row.
    for (int i = 0; i < 12; ++i)
        UiTestBench::wheel (list, over, -UiTestBench::wheelNotch);
    // After 12 notches the top of the row area shows row 12, so a click 10 px below the area's top
    // hits that row.
    UiTestBench::click (list, { 200.0f, (float) browser::PresetList::rowAreaTop + 10.0f });
    EXPECT_EQ (list.selectedRow, 12);
}
} // namespace

TEST (Browser, TheSearchFieldLivesOnlyWhileTheBrowserIsOpenAndItsTextStays)
{
    // A text field, even hidden, has the framework ask X for the pointer ten times a second.
    BrowserFixture f;
    f.search ("glass");
    const auto shownNames = f.rowNames();

    // Hiding the view destroys the field, but the search text and the filtered rows survive.
    f.view->setVisible (false);
    EXPECT_FALSE (f.list().hasSearchBox()) << "closed, the browser holds no text field";
    EXPECT_EQ (f.list().getSearchText(), "glass");

    f.view->setVisible (true);
    ASSERT_TRUE (f.list().hasSearchBox());
    EXPECT_EQ (f.list().getSearchBox().getText(), "glass");
    // The rebuilt field starts at x 24 and ends 8 px left of the sort button, whose right edge is
    // 576: width 576 - sortButtonWidth - 8 - 24.
    EXPECT_EQ (f.list().getSearchBox().getBounds(), juce::Rectangle<int> (24, 32, 576 - browser::PresetList::sortButtonWidth() - 8 - 24, 36));
    EXPECT_EQ (f.rowNames(), shownNames);

    // Typing into the rebuilt field still updates the search.
    f.search ("bass"); // the new field still searches
    EXPECT_EQ (f.impl().searchText, "bass");
}
