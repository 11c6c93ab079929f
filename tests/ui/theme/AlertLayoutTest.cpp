#include "ui/theme/AlertLayout.h"

#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Theme.h"
#include "ui/UiTestBench.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vorrels::ui;
using vorrels::test::UiTestBench;
namespace AlertLayout = theme::AlertLayout;

namespace
{
/** The theme's look as the application's default, as the application installs it. */
struct ScopedDefaultLook
{
    ScopedDefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
    ~ScopedDefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    LookAndFeel look;
};

const juce::String home ("/home/someone-with-a-rather-long-login-name");
const juce::String deepFolder = home + "/Music/Synthesisers/Vorrels/Sessions/2026/December/the-long-winter-project-files"
                                       "/renders-and-backups/.config";
// A path with no space at all, longer than any dialog is wide.
const juce::String endlessPath = home + "/" + juce::String::repeatedString ("averyveryverylongfoldername/", 14) + "Vorrels.settings";

struct DialogCase
{
    const char* what;
    juce::String title, message;
    juce::MessageBoxIconType icon;
    int buttons;
    bool textField;
};

const DialogCase dialogCases[] = {
    { "damaged settings file", "Settings file damaged",
      "Vorrels could not read its settings file " + home + "/.config/Vorrels.settings safely: its stored sound "
      "is damaged or hostile.\n\nIt started with default settings. The damaged file was kept as:\n" + home
      + "/.config/Vorrels.settings.damaged-2026-12-14_13-52-09",
      juce::MessageBoxIconType::WarningIcon, 1, false },
    { "folder not made", "Settings not saved",
      "Vorrels could not save its settings. The folder " + deepFolder + " could not be made: file exists.\n\n"
      "No settings file was written at:\n" + deepFolder + "/Vorrels.settings",
      juce::MessageBoxIconType::WarningIcon, 1, false },
    { "endless path", "Settings file kept aside",
      "The settings file was changed while Vorrels ran into one it cannot read, so Vorrels kept it as:\n"
      + endlessPath + "\n\nand saved your settings in its place.",
      juce::MessageBoxIconType::WarningIcon, 1, false },
    { "short note", "State not loaded", "Not loaded.", juce::MessageBoxIconType::InfoIcon, 1, false },
    { "replace question", "Replace preset",
      "A preset file named \"" + juce::String::repeatedString ("Wobble_", 9) + "Bass.xml\" already exists. Replace it?",
      juce::MessageBoxIconType::NoIcon, 2, false },
    { "save as", "Save preset", "Name your preset", juce::MessageBoxIconType::NoIcon, 2, true },
    { "question with an icon", "Save preset", endlessPath, juce::MessageBoxIconType::QuestionIcon, 2, true },
};

std::unique_ptr<juce::AlertWindow> makeDialog (LookAndFeel& look, const DialogCase& c, juce::Component& anchor)
{
    // Message boxes come from the look, as JUCE makes them; the editor's questions are made by hand.
    std::unique_ptr<juce::AlertWindow> dialog (
        c.textField ? new juce::AlertWindow (c.title, c.message, c.icon, &anchor)
                    : look.createAlertWindow (c.title, c.message, "OK", "Cancel", {}, c.icon, c.buttons, &anchor));
    if (c.textField)
    {
        dialog->addTextEditor ("name", "Big Bass", "Preset name:", false);
        dialog->addButton ("Save", 1);
        dialog->addButton ("Cancel", 0);
    }
    return dialog;
}

int nonWhitespaceCharacters (const juce::String& text)
{
    int count = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        count += juce::CharacterFunctions::isWhitespace (p.getAndAdvance()) ? 0 : 1;
    return count;
}

int glyphCount (const juce::TextLayout& layout)
{
    int count = 0;
    for (const auto& line : layout)
        for (auto* run : line.runs)
            count += run->glyphs.size();
    return count;
}

/** The room a dialog has on a screen of this size at this scale, as roomOnScreen gives it. */
juce::Rectangle<int> roomOn (int screenWidth, int screenHeight, float scale)
{
    return juce::Rectangle<float> (0.0f, 0.0f, (float) screenWidth, (float) screenHeight)
        .operator/ (scale).toNearestIntEdges().reduced (AlertLayout::screenMargin);
}
} // namespace

TEST (AlertLayout, LongWordsBreakInsideTheWidthAndLoseNoCharacter)
{
    const auto font = theme::makeRoleFont (theme::Body);
    const struct
    {
        juce::String text;
        float width;
    } cases[] = {
        { endlessPath, 300.0f },
        { "Could not save \"" + juce::String::repeatedString ("Vorrels.settings", 12) + "\": the disk is full.", 240.0f },
        { juce::String::repeatedString ("x", 400), 100.0f }, // no place to break but between characters
        { "Short words only, nothing to break.", 120.0f },
        { juce::String::fromUTF8 ("/home/\xe5\xa4\x9c\xe3\x81\xae\xe3\x83\x91\xe3\x83\x83\xe3\x83\x89/") + endlessPath, 200.0f },
    };

    for (const auto& c : cases)
    {
        const auto broken = theme::breakLongWords (c.text, font, c.width);
        EXPECT_EQ (broken.removeCharacters ("\n"), c.text.removeCharacters ("\n"));

        juce::StringArray pieces;
        pieces.addTokens (broken, " \n", {});
        for (const auto& piece : pieces)
            EXPECT_LE (font.getStringWidthFloat (piece), c.width) << piece;

        // A path breaks after a slash (or a dot, a hyphen) where one is in the second half of the piece.
        for (int i = 0; i + 1 < pieces.size(); ++i)
        {
            const auto& piece = pieces[i];
            const auto lastSeparator = piece.dropLastCharacters (1).lastIndexOfAnyOf ("/.-_:\\");
            if (broken.contains (piece + "\n") && lastSeparator >= piece.length() / 2)
            {
                EXPECT_TRUE (juce::String ("/.-_:\\").containsChar (piece.getLastCharacter())) << piece;
            }
        }
    }

    EXPECT_EQ (theme::breakLongWords ("fits as it is", font, 400.0f), "fits as it is");
}

// Every icon and every word of a dialog lies inside it, on a laptop screen and a larger one, at every
// display scale: the text wraps (long paths break), the dialog grows up to its room on the screen, and
// the text field and buttons sit below the text.
TEST (AlertLayout, DialogsHoldTheirIconAndEveryWordAtEveryScale)
{
    ScopedDefaultLook defaultLook;
    const struct
    {
        int width, height;
    } screens[] = { { 1366, 768 }, { 1600, 1000 } };

    for (const auto& screen : screens)
    {
        for (const auto scale : { 0.75f, 1.0f, 1.25f, 1.5f })
        {
            juce::Component anchor;
            anchor.setTransform (juce::AffineTransform::scale (scale)); // the editor's content at its scale
            anchor.setSize (1100, 680);

            for (const auto& c : dialogCases)
            {
                const auto where = juce::String (c.what) + " on " + juce::String (screen.width) + "x"
                                   + juce::String (screen.height) + " at " + juce::String (scale);
                auto dialog = makeDialog (defaultLook.look, c, anchor);
                const auto room = roomOn (screen.width, screen.height, scale);
                AlertLayout::layOut (*dialog, room);

                const auto bounds = dialog->getLocalBounds();
                EXPECT_LE (bounds.getWidth(), room.getWidth()) << where;
                EXPECT_LE (bounds.getHeight(), room.getHeight()) << where;

                // Inside the outline: the icon, the text area, and every line of the text within that area.
                const auto inside = bounds.toFloat().reduced (2.0f);
                auto parts = AlertLayout::partsOf (*dialog, bounds.getWidth());
                if (c.icon != juce::MessageBoxIconType::NoIcon)
                {
                    EXPECT_TRUE (inside.contains (parts.icon)) << where << ": icon " << parts.icon.toString();
                }
                EXPECT_TRUE (inside.contains (parts.textArea)) << where << ": text " << parts.textArea.toString();
                for (const auto& line : parts.text)
                {
                    EXPECT_LE (line.getLineBoundsX().getEnd(), parts.textArea.getWidth() + 0.5f) << where;
                    EXPECT_GE (line.getLineBoundsX().getStart(), -0.5f) << where;
                    EXPECT_LE (line.getLineBoundsY().getEnd(), parts.textArea.getHeight() + 0.5f) << where;
                }
                // The whole title and message are laid out (nothing cut or left to an ellipsis).
                EXPECT_GE (glyphCount (parts.text), nonWhitespaceCharacters (c.title + c.message)) << where;

                // The field, its name and the buttons: inside, below the text and the icon.
                const auto textBottom = juce::jmax (parts.textArea.getBottom(), parts.icon.getBottom());
                for (auto* child : dialog->getChildren())
                {
                    if (dynamic_cast<juce::Label*> (child) != nullptr)
                        continue; // JUCE's invisible copy of the message, for screen readers
                    EXPECT_TRUE (inside.contains (child->getBounds().toFloat())) << where << ": " << child->getName();
                    const auto nameTop = dynamic_cast<juce::TextEditor*> (child) != nullptr ? child->getY() - 14 : child->getY();
                    EXPECT_GE ((float) nameTop, textBottom) << where << ": " << child->getName();
                }
            }
        }
    }
}

// What reaches the screen: nothing but the outline and the background within a band along the dialog's
// edges, where JUCE's own drawing put its warning triangle (cut by the top and left edges) and lines of
// text too long for the dialog (cut by the right edge). Painted as the application shows it.
TEST (AlertLayout, NothingIsDrawnAlongTheDialogsEdges)
{
    ScopedDefaultLook defaultLook;
    juce::Component anchor;
    anchor.setSize (1100, 680);
    const auto background = defaultLook.look.findColour (juce::AlertWindow::backgroundColourId);

    for (const auto scale : { 0.75f, 1.0f, 1.25f, 1.5f })
    {
        for (const auto& c : dialogCases)
        {
            const auto where = juce::String (c.what) + " at " + juce::String (scale);
            auto dialog = makeDialog (defaultLook.look, c, anchor);
            AlertLayout::layOut (*dialog, roomOn (1366, 768, scale));

            const auto image = UiTestBench::paint (juce::roundToInt ((float) dialog->getWidth() * scale),
                                                   juce::roundToInt ((float) dialog->getHeight() * scale), [&] (juce::Graphics& g)
            {
                g.addTransform (juce::AffineTransform::scale (scale));
                dialog->paintEntireComponent (g, true);
            });
            const auto outer = image.getBounds().reduced (juce::roundToInt (3 * scale) + 1);
            const auto inner = image.getBounds().reduced (juce::roundToInt ((AlertLayout::margin - 6) * scale));
            const juce::Rectangle<int> bands[] = {
                outer.withBottom (inner.getY()), outer.withTop (inner.getBottom()),
                outer.withRight (inner.getX()), outer.withLeft (inner.getRight()),
            };
            for (const auto& band : bands)
                EXPECT_TRUE (UiTestBench::inkBounds (image, background, band, 24).isEmpty())
                    << where << ": ink in " << band.toString() << " at "
                    << UiTestBench::inkBounds (image, background, band, 24).toString();

            // The icon is drawn whole: its colour reaches the middle of its area.
            if (c.icon == juce::MessageBoxIconType::WarningIcon)
            {
                const auto parts = AlertLayout::partsOf (*dialog, dialog->getWidth());
                const auto tip = parts.icon.withHeight (parts.icon.getHeight() * 0.3f).withSizeKeepingCentre (4.0f, parts.icon.getHeight() * 0.3f);
                EXPECT_FALSE (UiTestBench::inkBounds (image, background, (tip * scale).getSmallestIntegerContainer(), 24).isEmpty()) << where;
            }
        }
    }
}

// The dialogs the look makes (message boxes, the file dialog's questions) are laid out for the screen
// they open on and centred on what they belong to, before anyone sees them.
TEST (AlertLayout, TheLookFitsEveryMessageBoxItMakes)
{
    ScopedDefaultLook defaultLook;
    juce::Component anchor;
    anchor.setSize (1100, 680);
    const auto& c = dialogCases[2];
    std::unique_ptr<juce::AlertWindow> dialog (
        defaultLook.look.createAlertWindow (c.title, c.message, "OK", {}, {}, c.icon, 1, &anchor));

    const auto room = AlertLayout::roomOnScreen (*dialog, &anchor);
    const auto parts = AlertLayout::partsOf (*dialog, dialog->getWidth());
    EXPECT_LE (parts.text.getWidth(), parts.textArea.getWidth() + 0.5f);
    EXPECT_TRUE (room.contains (dialog->getBounds())) << dialog->getBounds().toString() << " in " << room.toString();
    EXPECT_GT (dialog->getWidth(), 360); // a long text widens it
}
