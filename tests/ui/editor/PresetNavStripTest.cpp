/*
 * Drives a PresetNavStrip through a test bench that clicks, presses keys, delivers queued messages
 * and paints into images, then checks what the strip shows and which callbacks it fires.
 * RecordingStrip places the strip at 372 x 36 and turns each callback into a string in calls, so
 * one ordered list can be compared with what the clicks and menu results should trigger. A rename
 * always follows the same order: a left click on the name opens the rename editor, its text is
 * set, a key or a focus loss ends the entry, and pending messages are delivered before results are
 * read. Paint checks look for ink inside the name row and the number row.
 */
#include "ui/UiTestBench.h"
#include "ui/editor/PresetNavStrip.h"
#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using vorrels::test::UiTestBench;
using vorrels::ui::widgets::PresetNavStrip;
namespace theme = vorrels::ui::theme;

namespace
{
// Points of a 372 x 36 strip.
const juce::Point<float> onName { 120.0f, 27.0f };
// Same x as onName, but y 9 falls in the number row (y 0 to 18), while onName's y 27 falls in the
// name row (y 18 to 36); clicks here must not start a rename.
const juce::Point<float> onNumberLine { 120.0f, 9.0f };

// A strip whose callbacks each append one line to calls, so both the order and the count of calls
// show up in a single comparison; the lambdas capture this, so they write into this object's
// calls.
struct RecordingStrip
{
    RecordingStrip()
    {
        // The bounds the click points in these tests assume; the arrow, browse and name positions
        // below are all measured in this 372 x 36 frame.
        strip.setBounds (0, 0, 372, 36);
        strip.onPreviousPreset = [this] { calls.push_back ("previous"); };
        strip.onNextPreset = [this] { calls.push_back ("next"); };
        strip.onBrowse = [this] { calls.push_back ("browse"); };
        // Records the name exactly as the strip passes it, so tests see the text after trimming
        // and mark removal.
        strip.onRename = [this] (juce::String name) { calls.push_back ("rename " + name); };
        strip.onSave = [this] { calls.push_back ("save"); };
        strip.onSaveAs = [this] { calls.push_back ("save as"); };
        strip.onLoadFromFile = [this] { calls.push_back ("load"); };
        strip.onRevealFolder = [this] { calls.push_back ("reveal"); };
    }

    /** Left click on the name, type, and end the entry with key (Return or Escape). */
    void rename (const juce::String& typed, const juce::KeyPress& key)
    {
        UiTestBench::click (strip, onName);
        auto* editor = strip.getRenameEditor();
        // An ASSERT in a void helper returns from the helper only; the calling test goes on after
        // a failure.
        ASSERT_NE (editor, nullptr);
        editor->setText (typed, false);
        UiTestBench::pressKey (*editor, key);
        // Runs anything the key press posted before the caller reads the strip's state.
        UiTestBench::deliverPendingMessages();
    }

    PresetNavStrip strip;
    std::vector<juce::String> calls;
};

// Keys that end a rename entry: Return commits and Escape discards.
const auto returnKey = juce::KeyPress (juce::KeyPress::returnKey);
const auto escapeKey = juce::KeyPress (juce::KeyPress::escapeKey);
} // namespace

// A new strip reads as preset 1 of 1; a number below ten gets a leading zero (7 of 64 shows 07 /
// 64), while three or four digits such as 123 / 1000 are printed as they are.
TEST (PresetNavStrip, NumberLineHasAtLeastTwoDigits)
{
    PresetNavStrip strip;
    EXPECT_EQ (strip.getNumberText(), "PRESET 01 / 01");

    const struct { int number, count; const char* text; } cases[] = {
        { 7, 64, "PRESET 07 / 64" },
        { 5, 64, "PRESET 05 / 64" },
        { 64, 64, "PRESET 64 / 64" },
        { 123, 1000, "PRESET 123 / 1000" },
    };

    for (const auto& c : cases)
    {
        strip.setPresetInfo (c.number, c.count);
        EXPECT_EQ (strip.getNumberText(), c.text);
    }
}

// Each setter returns true only when what the strip shows changes; 1 of 1 is the starting state,
// so the first call returns false.
TEST (PresetNavStrip, RepaintsOnlyWhenWhatItShowsChanges)
{
    PresetNavStrip strip;
    EXPECT_FALSE (strip.setPresetInfo (1, 1));
    EXPECT_TRUE (strip.setPresetInfo (5, 64));
    EXPECT_FALSE (strip.setPresetInfo (5, 64));
    EXPECT_TRUE (strip.setPresetName ("murk line"));
    EXPECT_FALSE (strip.setPresetName ("murk line"));
    // Adding the modified mark changes the shown text, so it counts as a change.
    EXPECT_TRUE (strip.setPresetName ("murk line *"));
}

// The previous arrow spans x 0 to 28, the name column 36 to 240 (204 wide), the next arrow 240 to
// 268, and browse 276 to the right edge at 372 with 4 px above and below.
TEST (PresetNavStrip, LayoutAt372By36)
{
    RecordingStrip r;
    EXPECT_EQ (r.strip.prevButton.getBounds(), juce::Rectangle<int> (0, 0, 28, 36));
    EXPECT_EQ (r.strip.nextButton.getBounds(), juce::Rectangle<int> (240, 0, 28, 36));
    EXPECT_EQ (r.strip.browseButton.getBounds(), juce::Rectangle<int> (276, 4, 96, 28));

    // The rename editor exists only after a click on the name; it takes the lower half of the name
    // column, y 18 to 36.
    UiTestBench::click (r.strip, onName);
    ASSERT_NE (r.strip.getRenameEditor(), nullptr);
    EXPECT_EQ (r.strip.getRenameEditor()->getBounds(), juce::Rectangle<int> (36, 18, 204, 18));
    EXPECT_EQ (r.strip.getTooltip(), juce::String::fromUTF8 ("Click name to rename \xc2\xb7 right-click for Save / Load / Reveal folder"));
}

TEST (PresetNavStrip, ArrowsAndBrowseFireTheirCallbacks)
{
    RecordingStrip r;
    // x 14 hits the previous arrow (0 to 28), x 254 the next arrow (240 to 268) and x 320 browse
    // (276 to 372), all at the strip's mid-height.
    UiTestBench::click (r.strip, { 14.0f, 18.0f });
    UiTestBench::click (r.strip, { 254.0f, 18.0f });
    UiTestBench::click (r.strip, { 320.0f, 18.0f });
    EXPECT_EQ (r.calls, (std::vector<juce::String> { "previous", "next", "browse" }));

    EXPECT_EQ (r.strip.prevButton.getTitle(), "Previous preset");
    EXPECT_EQ (r.strip.nextButton.getTitle(), "Next preset");
    EXPECT_EQ (r.strip.browseButton.getTitle(), "Browse presets");

    // Empty callbacks: nothing happens.
    PresetNavStrip bare;
    // A strip with no callbacks set takes the same clicks; the test passes as long as nothing
    // fires or fails.
    bare.setBounds (0, 0, 372, 36);
    for (const auto x : { 14.0f, 254.0f, 320.0f })
        UiTestBench::click (bare, { x, 18.0f });
}

TEST (PresetNavStrip, MenuItemsAndWhatEachCalls)
{
    // buildPresetMenu is static, so the menu is checked without a strip; every item must be
    // enabled and unticked.
    const auto menu = PresetNavStrip::buildPresetMenu();

    struct Item { int id; juce::String text; bool separator; };
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Separators are recorded with id 0 and empty text, which is how they appear in the
        // expected list.
        items.push_back ({ item.itemID, item.text, item.isSeparator });
        EXPECT_TRUE (item.isEnabled);
        EXPECT_FALSE (item.isTicked);
    }

    const std::vector<Item> expected {
        { 1, "Save preset", false },
        { 2, juce::String::fromUTF8 ("Save preset as\xe2\x80\xa6"), false },
        { 0, {}, true },
        { 3, juce::String::fromUTF8 ("Load preset from file\xe2\x80\xa6"), false },
        { 0, {}, true },
        { 4, "Reveal user preset folder", false },
    };

    // Stops before indexing past the shorter list.
    ASSERT_EQ (items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].id, expected[i].id) << i;
        EXPECT_EQ (items[i].text, expected[i].text) << i;
        EXPECT_EQ (items[i].separator, expected[i].separator) << i;
    }

    RecordingStrip r;
    // Result 0 is what a dismissed popup menu returns and fires nothing, so five results give four
    // calls, in item order.
    for (const auto result : { 1, 2, 3, 4, 0 })
        r.strip.handlePresetMenuResult (result);
    EXPECT_EQ (r.calls, (std::vector<juce::String> { "save", "save as", "load", "reveal" }));

    PresetNavStrip bare; // no callbacks: every item does nothing
    for (const auto result : { 1, 2, 3, 4 })
        bare.handlePresetMenuResult (result);
}

TEST (PresetNavStrip, OnlyTheNameReactsToClicks)
{
    RecordingStrip r;

    // Right clicks away from the name open no menu (the buttons act on any mouse button, as buttons do).
    for (const auto point : { onNumberLine, juce::Point<float> { 14.0f, 27.0f }, juce::Point<float> { 320.0f, 18.0f } })
    {
        // Right clicks on the number row, on the previous arrow's lower half and on browse;
        // dismissAllActiveMenus returns false when no menu was open, which proves none opened.
        UiTestBench::click (r.strip, point, UiTestBench::rightButton());
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
        EXPECT_FALSE (r.strip.isRenaming());
    }

    r.calls.clear();
    UiTestBench::click (r.strip, onNumberLine);
    // x 32 lies in the 8 px gap between the previous arrow (ends at 28) and the name column
    // (starts at 36).
    UiTestBench::click (r.strip, { 32.0f, 27.0f }); // between the previous arrow and the name
    EXPECT_FALSE (r.strip.isRenaming());
    EXPECT_TRUE (r.calls.empty());

    UiTestBench::click (r.strip, onName);
    EXPECT_TRUE (r.strip.isRenaming());
}

// Each case uses a fresh strip. The field opens with the name minus its modified mark, so murk
// line * opens as murk line. On Return the text is trimmed and a typed mark dropped; onRename
// fires only when the result differs from the unmarked name, and the mark stays on what is shown
// when the name was modified. Blank text, or text left blank once control characters are removed,
// keeps the old name; a pasted string with controls commits as deep bass.
TEST (PresetNavStrip, RenameCommitsTrimmedNamesWithoutTheModifiedMark)
{
    const auto cyrillic = juce::String::fromUTF8 ("\xd0\x91\xd0\xb0\xd1\x81 1");

    const struct
    {
        juce::String shown;         // what the editor gave the strip
        juce::String typed;         // what the user leaves in the field
        juce::String openedWith;    // what the field first held
        juce::String shownAfter;
        std::vector<juce::String> calls;
    } cases[] = {
        { "murk line", "  deep bass  ", "murk line", "deep bass", { "rename deep bass" } },
        { "murk line *", "deep bass", "murk line", "deep bass *", { "rename deep bass" } }, // still modified
        { "murk line *", "deep bass *", "murk line", "deep bass *", { "rename deep bass" } }, // a typed mark is not stored
        { "murk line", "murk line", "murk line", "murk line", {} },                         // unchanged
        { "murk line *", " murk line ", "murk line", "murk line *", {} },
        { "murk line", "   ", "murk line", "murk line", {} },                               // empty: keeps the name
        { "murk line", "", "murk line", "murk line", {} },
        { "", "first name", "", "first name", { "rename first name" } },
        { "murk line", cyrillic, "murk line", cyrillic, { "rename " + cyrillic } },
        // Pasted controls: the one line that is stored, or the name kept when nothing else is left.
        { "murk line", juce::String::fromUTF8 ("\x01" "deep\tbass\x7f"), "murk line", "deep bass", { "rename deep bass" } },
        { "murk line *", juce::String::fromUTF8 ("\x01\x07 \xef\xbf\xbe"), "murk line", "murk line *", {} },
    };

    for (const auto& c : cases)
    {
        RecordingStrip r;
        r.strip.setPresetName (c.shown);

        UiTestBench::click (r.strip, onName);
        ASSERT_NE (r.strip.getRenameEditor(), nullptr);
        EXPECT_EQ (r.strip.getRenameEditor()->getText(), c.openedWith) << c.shown;

        r.strip.getRenameEditor()->setText (c.typed, false);
        UiTestBench::pressKey (*r.strip.getRenameEditor(), returnKey);
        UiTestBench::deliverPendingMessages();

        // The entry must be closed after Return in every case, changed or not.
        EXPECT_FALSE (r.strip.isRenaming()) << c.typed;
        EXPECT_EQ (r.strip.getPresetName(), c.shownAfter) << c.typed;
        EXPECT_EQ (r.calls, c.calls) << c.typed;
    }
}

TEST (PresetNavStrip, EscapeDiscardsAndFocusLossCommitsOnce)
{
    {
        RecordingStrip r;
        r.strip.setPresetName ("murk line *");
        // Escape discards the typed text: the name keeps its mark and no callback fires.
        r.rename ("other", escapeKey);
        EXPECT_FALSE (r.strip.isRenaming());
        EXPECT_EQ (r.strip.getPresetName(), "murk line *");
        EXPECT_TRUE (r.calls.empty());
    }
    {
        RecordingStrip r;
        r.strip.setPresetName ("murk line");
        UiTestBench::click (r.strip, onName);
        auto* editor = r.strip.getRenameEditor();
        ASSERT_NE (editor, nullptr);
        // A copy of the editor's focus-loss handler, taken while the editor is open, so the test
        // can call it again after the commit as a late message would; that second call must not
        // rename again.
        const auto focusLost = editor->onFocusLost; // a late focus-loss message after the commit

        editor->setText ("by focus", false);
        // A focus loss commits like Return.
        editor->focusLost (juce::Component::focusChangedByMouseClick);
        UiTestBench::deliverPendingMessages();
        focusLost();
        UiTestBench::deliverPendingMessages();

        EXPECT_EQ (r.calls, (std::vector<juce::String> { "rename by focus" }));
        EXPECT_EQ (r.strip.getPresetName(), "by focus");
    }
    {
        RecordingStrip r; // Return, then the focus loss of the removed editor: one commit
        UiTestBench::click (r.strip, onName);
        auto* editor = r.strip.getRenameEditor();
        ASSERT_NE (editor, nullptr);
        const auto focusLost = editor->onFocusLost;
        editor->setText ("by return", false);
        UiTestBench::pressKey (*editor, returnKey);
        UiTestBench::deliverPendingMessages();
        // The editor has been removed by the Return commit; only the copied handler runs, and it
        // must find nothing left to commit.
        focusLost();
        EXPECT_EQ (r.calls, (std::vector<juce::String> { "rename by return" }));
    }
}

TEST (PresetNavStrip, ARenameCallbackMayDestroyTheStrip)
{
    auto strip = std::make_unique<PresetNavStrip>();
    strip->setBounds (0, 0, 372, 36);
    int renames = 0;
    // The callback destroys the strip from inside the commit, so the strip must not touch its own
    // members after calling onRename.
    strip->onRename = [&] (juce::String) { ++renames; strip.reset(); };

    UiTestBench::click (*strip, onName);
    strip->getRenameEditor()->setText ("gone", false);
    UiTestBench::pressKey (*strip->getRenameEditor(), returnKey);
    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (renames, 1);
    // The unique_ptr was reset inside the callback.
    EXPECT_EQ (strip, nullptr);

    // Destroyed while the editor is open: nothing reaches the strip afterwards.
    auto open = std::make_unique<PresetNavStrip>();
    open->setBounds (0, 0, 372, 36);
    open->onRename = [&] (juce::String) { ++renames; };
    UiTestBench::click (*open, onName);
    // Copy of the focus-loss handler kept past the strip's destruction; calling it must reach
    // neither the strip nor onRename, so renames stays at 1.
    const auto focusLost = open->getRenameEditor()->onFocusLost;
    open.reset();
    focusLost();
    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (renames, 1);
}

TEST (PresetNavStrip, NameHiddenWhileRenamingAndBackAfterEscape)
{
    RecordingStrip r;
    r.strip.setPresetInfo (5, 64);
    r.strip.setPresetName ("murk line");
    // The two rows of the name column: the number line above y 18, the name below it.
    const juce::Rectangle<int> nameArea { 36, 18, 204, 18 };
    const juce::Rectangle<int> numberArea { 36, 0, 204, 18 };

    const auto before = UiTestBench::paint (r.strip);
    EXPECT_FALSE (UiTestBench::inkBounds (before, juce::Colours::black, nameArea).isEmpty());
    EXPECT_FALSE (UiTestBench::inkBounds (before, juce::Colours::black, numberArea).isEmpty());

    UiTestBench::click (r.strip, onName);
    // Hidden so the paint shows only what the strip itself draws under the editor: the name row
    // must be empty while the number row still has ink.
    r.strip.getRenameEditor()->setVisible (false); // look under the editor
    const auto renaming = UiTestBench::paint (r.strip);
    EXPECT_TRUE (UiTestBench::inkBounds (renaming, juce::Colours::black, nameArea).isEmpty());
    EXPECT_FALSE (UiTestBench::inkBounds (renaming, juce::Colours::black, numberArea).isEmpty());

    r.strip.getRenameEditor()->setVisible (true);
    r.rename ("typed", escapeKey);
    // After Escape the strip paints pixel for pixel as it did before the rename.
    EXPECT_EQ (UiTestBench::differingPixels (UiTestBench::paint (r.strip), before), 0);
}

TEST (PresetNavStrip, ButtonsPaintTheirStates)
{
    PresetNavStrip strip;
    strip.setBounds (0, 0, 372, 36);
    auto& browse = strip.browseButton;

    const auto idle = UiTestBench::paint (browse);
    browse.setState (juce::Button::buttonOver);
    const auto hovered = UiTestBench::paint (browse);
    browse.setState (juce::Button::buttonDown);
    const auto pressed = UiTestBench::paint (browse);

    // The accent wash grows from idle to hovered to pressed.
    const auto centre = [] (const juce::Image& image) { return image.getPixelAt (10, 14); };
    // The pixel at (10, 14) of the browse button gains green from idle to hovered to pressed, and
    // the pixel at (0, 14) on its left edge lies within distance 64 of theme::accent.
    EXPECT_LT (centre (idle).getGreen(), centre (hovered).getGreen());
    EXPECT_LT (centre (hovered).getGreen(), centre (pressed).getGreen());
    EXPECT_LT (UiTestBench::colourDistance (idle.getPixelAt (0, 14), theme::accent), 64); // accent outline

    // Chevrons point their own way: the left arrow's ink leans to its right edge at mid-height.
    const auto left = UiTestBench::paint (strip.prevButton);
    const auto right = UiTestBench::paint (strip.nextButton);
    // Ink in the band x 4 to 24, y 16 to 20, measured against the colour at (1, 1) with tolerance
    // 24; the previous arrow's ink must start left of x 11 and the next arrow's must end right of
    // x 17.
    const auto inkAtMiddle = [] (const juce::Image& image)
    { return UiTestBench::inkBounds (image, image.getPixelAt (1, 1), { 4, 16, 20, 4 }, 24); };
    EXPECT_LT (inkAtMiddle (left).getX(), 11);
    EXPECT_GT (inkAtMiddle (right).getRight(), 17);
}

// Names in scripts the embedded faces lack are drawn whole: no missing-glyph boxes, each character
// its own shape, and the modified mark after them as usual.
TEST (PresetNavStrip, NamesInAnyScriptShowWithoutBoxes)
{
    RecordingStrip r;
    const juce::Rectangle<int> nameArea { 36, 18, 204, 18 };
    // Built into a string with as many characters as the name, to paint something of the same
    // length that is not the name.
    const auto box = juce::String::charToString (0x10ffff);

    for (const auto* name : { "\xd0\x91\xd0\xb0\xd1\x81 1", "\xe3\x83\x99\xe3\x83\xbc\xe3\x82\xb9",
                              "Cr\xc3\xa8me \xd0\x91\xd0\xb0\xd1\x81 \xe4\xbd\x8e\xe9\x9f\xb3 *" })
    {
        const auto text = juce::String::fromUTF8 (name);
        SCOPED_TRACE (text);
        // missingGlyphs must count zero for each name with the body font before the strip paints
        // it.
        EXPECT_EQ (UiTestBench::missingGlyphs (theme::makeRoleFont (theme::Body), text), 0);

        r.strip.setPresetName (text);
        const auto painted = UiTestBench::paint (r.strip);

        // The same length in boxes paints differently: the strip drew real glyphs.
        juce::String boxes;
        // Spaces stay spaces so the word breaks line up; every other character becomes box.
        for (auto t = text.getCharPointer(); ! t.isEmpty();)
            boxes += t.getAndAdvance() == ' ' ? juce::String (" ") : box;
        r.strip.setPresetName (boxes);
        // More than 40 differing pixels in the name row means the real name was painted with
        // shapes unlike those of the box string.
        EXPECT_GT (UiTestBench::differingPixels (painted.getClippedImage (nameArea),
                                                 UiTestBench::paint (r.strip).getClippedImage (nameArea)), 40);
    }
}
