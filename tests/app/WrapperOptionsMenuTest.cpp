// Our copy of the standalone wrapper's "Options" menu against the wrapper itself: the header of the JUCE
// this is built with, read as text (its menu is private and shown only by a click).
#include "app/WrapperOptionsMenu.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
namespace Menu = vorrels::app::WrapperOptionsMenu;

const juce::File wrapperHeader (VORRELS_WRAPPER_HEADER);

/** The body, braces included, of the first function after `after` whose declaration starts with
    signature; empty when there is none. */
juce::String bodyOf (const juce::String& text, const juce::String& signature, const juce::String& after = {})
{
    const auto start = text.indexOf (juce::jmax (0, text.indexOf (after)), signature);
    const auto open = start < 0 ? -1 : text.indexOfChar (start, '{');
    if (open < 0)
        return {};

    int depth = 0;
    for (int i = open; i < text.length(); ++i)
    {
        depth += text[i] == '{' ? 1 : (text[i] == '}' ? -1 : 0);
        if (depth == 0)
            return text.substring (open, i + 1);
    }
    return {};
}

juce::String translated (const juce::String& code)
{
    return code.fromFirstOccurrenceOf ("TRANS(\"", false, false).upToFirstOccurrenceOf ("\")", false, false);
}

/** The FileBrowserComponent flags of the body's "auto flags = ...;" statement. */
int flagsIn (const juce::String& body)
{
    const std::map<juce::String, int> values { { "openMode", juce::FileBrowserComponent::openMode },
                                               { "saveMode", juce::FileBrowserComponent::saveMode },
                                               { "canSelectFiles", juce::FileBrowserComponent::canSelectFiles },
                                               { "canSelectDirectories", juce::FileBrowserComponent::canSelectDirectories },
                                               { "warnAboutOverwriting", juce::FileBrowserComponent::warnAboutOverwriting } };
    int flags = 0;
    const auto statement = body.fromFirstOccurrenceOf ("auto flags", false, false).upToFirstOccurrenceOf (";", false, false);
    for (auto name : juce::StringArray::fromTokens (statement.fromFirstOccurrenceOf ("=", false, false), "|", {}))
    {
        name = name.fromLastOccurrenceOf ("::", false, false).trim();
        const auto value = values.find (name);
        EXPECT_NE (value, values.end()) << "a flag this test does not know: " << name;
        flags |= value != values.end() ? value->second : 0;
    }
    return flags;
}

struct WrapperOptionsMenu : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (wrapperHeader.existsAsFile()) << wrapperHeader.getFullPathName();
        header = wrapperHeader.loadFileAsString();
    }

    juce::String header;
};
} // namespace

// The entries, their order, separators and texts, as the wrapper's menu builder adds them.
TEST_F (WrapperOptionsMenu, EntriesAreTheWrappersInItsOrder)
{
    const auto builder = bodyOf (header, "void buttonClicked (Button*)", "class StandaloneFilterWindow");
    ASSERT_TRUE (builder.isNotEmpty());

    juce::StringArray wrappers, ours;
    for (const auto& line : juce::StringArray::fromLines (builder))
    {
        if (line.contains ("addSeparator"))
            wrappers.add ("separator");
        else if (line.contains ("addItem"))
            wrappers.add (line.fromFirstOccurrenceOf ("(", false, false).upToFirstOccurrenceOf (",", false, false).trim()
                          + " " + translated (line));
    }
    for (const auto& item : Menu::items)
    {
        if (item.separatorAbove)
            ours.add ("separator");
        ours.add (juce::String ((int) item.entry) + " " + item.text);
    }
    EXPECT_EQ (ours, wrappers) << "the wrapper's menu in " << wrapperHeader.getFullPathName()
                               << " no longer matches WrapperOptionsMenu (copied from JUCE 7.0.5)";

    // Our builder makes the same menu.
    juce::StringArray built;
    const auto menu = Menu::build();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        built.add (it.getItem().isSeparator ? juce::String ("separator")
                                             : juce::String (it.getItem().itemID) + " " + it.getItem().text);
    EXPECT_EQ (built, ours);
}

// What the wrapper's handleMenuResult does for each id: ours replaces the first three with its own and
// passes the rest on by id.
TEST_F (WrapperOptionsMenu, EachIdMeansWhatItMeansToTheWrapper)
{
    const auto handler = bodyOf (header, "void handleMenuResult (int result)", "class StandaloneFilterWindow");
    ASSERT_TRUE (handler.isNotEmpty());

    std::map<int, juce::String> actions;
    for (const auto& line : juce::StringArray::fromLines (handler))
        if (line.trim().startsWith ("case "))
            actions[line.fromFirstOccurrenceOf ("case", false, false).getIntValue()] =
                line.fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf (";", false, false).trim();

    for (const auto& item : Menu::items)
        EXPECT_EQ (actions[(int) item.entry], item.wrapperAction) << item.text;
}

// The state choosers' titles and flags, and the audio settings dialog's title.
TEST_F (WrapperOptionsMenu, DialogsHaveTheWrappersTitlesAndFlags)
{
    const struct
    {
        const char* function;
        const char* title;
        int flags; // -1: no chooser
    } dialogs[] = {
        { "void askUserToSaveState (", Menu::saveStateTitle, Menu::saveStateFlags },
        { "void askUserToLoadState (", Menu::loadStateTitle, Menu::loadStateFlags },
        { "void showAudioSettingsDialog()", Menu::audioSettingsTitle, -1 },
    };

    for (const auto& d : dialogs)
    {
        SCOPED_TRACE (d.function);
        const auto body = bodyOf (header, d.function, "class StandalonePluginHolder");
        ASSERT_TRUE (body.isNotEmpty());
        EXPECT_EQ (translated (body), d.title);
        if (d.flags >= 0)
        {
            EXPECT_EQ (flagsIn (body), d.flags);
        }
    }
}
