// Every text field of ours takes text from outside (a paste from the X clipboard, a typed key, a stored
// name) only as valid UTF-8 decoded from its raw bytes, so that JUCE's editor never walks broken bytes.
#include "desktop/TextFieldInput.h"
#include "files/Utf8Text.h"
#include "ui/editor/PresetNavStrip.h"
#include "ui/views/PresetList.h"
#include "ui/widgets/InlineEntry.h"

#include "support/NamesWithControls.h"
#include "support/RawText.h"
#include "support/ScopedFolder.h"
#include "ui/UiTestBench.h"

#include <gtest/gtest.h>

using vorrels::test::codePoints;
using vorrels::test::rawText;
using vorrels::test::UiTestBench;

namespace
{
/** What the field holds after text is inserted as a paste inserts it, from an empty field. */
juce::String pastedInto (juce::TextEditor& field, const juce::String& text)
{
    field.clear();
    field.insertTextAtCaret (text);
    return field.getText();
}

std::vector<juce::TextEditor*> textFieldsIn (juce::Component& root)
{
    std::vector<juce::TextEditor*> fields;
    if (auto* field = dynamic_cast<juce::TextEditor*> (&root))
        fields.push_back (field);
    for (auto* child : root.getChildren())
        for (auto* field : textFieldsIn (*child))
            fields.push_back (field);
    return fields;
}
} // namespace

TEST (TextFieldInput, PastedBrokenBytesArriveDecoded)
{
    juce::TextEditor field;
    vorrels::desktop::guardTextField (field);

    for (const auto& form : vorrels::test::brokenUtf8Forms())
    {
        SCOPED_TRACE (form.what);
        const auto text = pastedInto (field, rawText (form.bytes));
        EXPECT_EQ (text, codePoints (form.decoded));
        EXPECT_TRUE (vorrels::files::isValidUtf8 (text));
    }
}

// The length limit counts decoded characters, as JUCE's restriction counts them: the characters kept
// beside a selection replaced, the rest of the paste cut off.
TEST (TextFieldInput, LengthLimitCountsDecodedCharacters)
{
    const struct
    {
        const char* what;
        juce::String before;
        juce::Range<int> selected;
        std::string pasted;
        std::u32string after;
    } cases[] = {
        { "room for one", "ab", { 2, 2 }, "x\xF0\x90", U"abx" },
        { "room for two", "a", { 1, 1 }, "x\xF0\x90" "y", U"ax\xfffd" },
        { "a selection replaced", "abc", { 1, 3 }, "x\xC0" "yz", U"ax\xfffd" },
        { "no room", "abc", { 3, 3 }, "\xE0\x80", U"abc" },
        { "everything replaced", "abc", { 0, 3 }, "\xC3\xA9\xC3", U"\xe9\xfffd" },
    };

    juce::TextEditor field;
    vorrels::desktop::guardTextField (field, 3);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        field.setText (c.before, false);
        field.setHighlightedRegion (c.selected);
        field.insertTextAtCaret (rawText (c.pasted));
        EXPECT_EQ (field.getText(), codePoints (c.after));
    }
}

// A key whose character UTF-8 cannot hold (a surrogate, past U+10FFFF) arrives as U+FFFD only.
TEST (TextFieldInput, TypedKeysArriveAsValidText)
{
    juce::TextEditor field;
    vorrels::desktop::guardTextField (field);

    for (const auto character : { (juce::juce_wchar) 0xd800, (juce::juce_wchar) 0x110000 })
    {
        field.clear();
        UiTestBench::pressKey (field, juce::KeyPress (0, {}, character));
        EXPECT_TRUE (vorrels::files::isValidUtf8 (field.getText()));
        EXPECT_FALSE (field.getText().isEmpty());
        EXPECT_EQ (field.getText().removeCharacters (codePoints (U"\xfffd")), juce::String());
    }
}

// Each field of ours: the preset name, the browser's search, a typed value; a stored name that is not
// UTF-8 opens decoded. (Save As and the file dialog are driven in the application: app/pasted_bytes.py.)
TEST (TextFieldInput, EveryFieldOfOursTakesOnlyValidText)
{
    const auto broken = rawText ("Big\xF0\x90");
    const auto decoded = codePoints (U"Big\xfffd");

    vorrels::ui::widgets::PresetNavStrip strip;
    strip.setBounds (0, 0, 372, 36);
    strip.setPresetName (broken);
    UiTestBench::click (strip, { 120.0f, 27.0f });
    auto* rename = strip.getRenameEditor();
    ASSERT_NE (rename, nullptr);
    EXPECT_EQ (rename->getText(), decoded);
    EXPECT_EQ (pastedInto (*rename, broken), decoded);

    vorrels::ui::views::browser::PresetList list;
    EXPECT_EQ (pastedInto (list.getSearchBox(), broken), decoded);

    juce::Component owner;
    owner.setBounds (0, 0, 100, 30);
    vorrels::ui::widgets::InlineEntry entry;
    entry.open (owner, broken, { 0, 0, 100, 30 });
    ASSERT_NE (entry.getEditor(), nullptr);
    EXPECT_EQ (entry.getEditor()->getText(), decoded);
    EXPECT_EQ (pastedInto (*entry.getEditor(), broken), decoded);
    entry.close();
    UiTestBench::deliverPendingMessages();
}

// JUCE's file browser (our file dialog's content): its name box, and the field its path box opens.
TEST (TextFieldInput, FileBrowserFieldsAreGuarded)
{
    vorrels::test::ScopedFolder folder;
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                        folder.folder, nullptr, nullptr);
    browser.setSize (600, 400);
    vorrels::desktop::guardTextFieldsIn (browser);

    const auto broken = rawText ("x\xE0\x80");
    const auto fields = textFieldsIn (browser);
    ASSERT_FALSE (fields.empty());
    for (auto* field : fields)
        EXPECT_EQ (pastedInto (*field, broken), codePoints (U"x\xfffd\xfffd"));

    juce::Label* pathLabel = nullptr;
    for (auto* child : browser.getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            for (auto* inner : box->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (inner))
                    pathLabel = label;
    ASSERT_NE (pathLabel, nullptr);
    pathLabel->showEditor();
    auto* pathField = pathLabel->getCurrentTextEditor();
    ASSERT_NE (pathField, nullptr);
    EXPECT_EQ (pastedInto (*pathField, broken), codePoints (U"x\xfffd\xfffd"));
    pathLabel->hideEditor (true);
}
