#include "desktop/Dialogs.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Theme.h"
#include "support/MessageLoop.h"
#include "support/ScopedFolder.h"
#include "ui/UiTestBench.h"

#include <gtest/gtest.h>

using namespace vorrels::desktop;
using namespace vorrels::ui;
using vorrels::test::UiTestBench;

namespace
{
const auto japaneseName = juce::String::fromUTF8 ("\xe5\xa4\x9c\xe3\x81\xae\xe3\x83\x91\xe3\x83\x83\xe3\x83\x89"); // 夜のパッド

/** The theme's look as the application's default for the test's length, as the application installs it. */
struct ScopedDefaultLook
{
    ScopedDefaultLook()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        juce::Typeface::clearTypefaceCache();
    }

    ~ScopedDefaultLook()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    LookAndFeel look;
};
} // namespace

// JUCE's own dialog parts draw in the default sans-serif face: the Save As field (the alert window's
// message font), the file chooser's rows (70 % of the row height), bold and italic text. With the theme's
// look as the default they draw in the theme's faces, whose fallback draws a Japanese name whole.
TEST (Dialogs, DefaultFontsDrawAJapaneseNameWithNoMissingGlyph)
{
    ScopedDefaultLook defaultLook;

    EXPECT_EQ (juce::Font (14.0f).getTypefacePtr().get(), theme::getEmbeddedTypeface (theme::Book).get());
    EXPECT_EQ (juce::Font (14.0f, juce::Font::bold).getTypefacePtr().get(),
               theme::getEmbeddedTypeface (theme::Bold).get());

    const juce::Font fonts[] = { defaultLook.look.getAlertWindowMessageFont(), juce::Font (22.0f * 0.7f),
                                 juce::Font (15.0f, juce::Font::bold), juce::Font (15.0f, juce::Font::italic) };
    for (const auto& font : fonts)
        EXPECT_EQ (UiTestBench::missingGlyphs (font, japaneseName), 0) << font.toString();

    // A face asked for by name keeps its own face.
    EXPECT_NE (juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, 0).getTypefacePtr().get(),
               theme::getEmbeddedTypeface (theme::Book).get());
}

// The file chooser's list shows a preset file named in Japanese (its only row), with ink where its name
// is drawn in the default face checked above.
TEST (Dialogs, FileChooserListsAJapaneseFileName)
{
    ScopedDefaultLook defaultLook;
    vorrels::test::ScopedFolder folder;
    const auto file = folder.folder.getChildFile (japaneseName + ".xml");
    ASSERT_TRUE (file.replaceWithText ("<preset/>"));

    juce::WildcardFileFilter filter ("*.xml", {}, {});
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                        folder.folder, &filter, nullptr);
    browser.setSize (600, 400);

    auto* list = dynamic_cast<juce::FileListComponent*> (browser.getDisplayComponent());
    ASSERT_NE (list, nullptr);
    ASSERT_TRUE (vorrels::test::runMessagesUntil ([&] { return list->getModel() != nullptr && list->getModel()->getNumRows() == 1; }));

    const auto image = UiTestBench::paint (browser);
    const auto row = browser.getLocalArea (list, list->getRowPosition (0, true));
    const auto nameArea = row.withTrimmedLeft (row.getHeight() * 2).withWidth (row.getWidth() / 3);
    const auto background = image.getPixelAt (nameArea.getRight(), row.getBottom() + row.getHeight() / 2);
    EXPECT_FALSE (UiTestBench::inkBounds (image, background, nameArea).isEmpty());
}

// A dialog's text field is its default control once kept: a focus gain of the dialog's window with
// nothing focused before gives it the keys. JUCE's alert window puts its buttons first (focus order 1).
TEST (Dialogs, KeptTextFieldIsTheDialogsDefaultControl)
{
    juce::Component dialog;
    juce::TextEditor field;
    juce::TextButton save ("Save"), cancel ("Cancel");
    dialog.setSize (350, 200);
    field.setBounds (35, 80, 280, 24);
    save.setBounds (90, 150, 80, 28);
    cancel.setBounds (180, 150, 80, 28);
    for (auto* button : { &save, &cancel })
    {
        button->setWantsKeyboardFocus (true);
        button->setExplicitFocusOrder (1);
    }
    for (juce::Component* c : { (juce::Component*) &field, (juce::Component*) &save, (juce::Component*) &cancel })
        dialog.addAndMakeVisible (c);

    ASSERT_EQ (dialog.createKeyboardFocusTraverser()->getDefaultComponent (&dialog), &save); // the fault

    Dialogs::keepKeysIn (dialog, field);
    EXPECT_EQ (dialog.createKeyboardFocusTraverser()->getDefaultComponent (&dialog), &field);

    // Tab still goes from the field to the buttons in their order.
    const auto traverser = dialog.createKeyboardFocusTraverser();
    EXPECT_EQ (traverser->getNextComponent (&field), &save);
    EXPECT_EQ (traverser->getNextComponent (&save), &cancel);
    UiTestBench::deliverPendingMessages();
}
