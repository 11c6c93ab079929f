/*
 * Drives an InlineEntry the way a control would: an Owner component holds the entry, opens it over
 * itself and records every commit text and cancel. Each test opens an editor and feeds it keys,
 * typed text or a simulated focus loss through UiTestBench. It then runs the message queue with
 * deliverPendingMessages before checking, so callbacks and the editor's deferred release are both
 * observed. The tests require that each editor ends with at most one callback, that close and
 * reopening silence it, and that its deletion waits for the message loop even when the owner is
 * already gone.
 */
#include "ui/theme/Theme.h"
#include "ui/widgets/InlineEntry.h"
#include "ui/UiTestBench.h"

#include <gtest/gtest.h>

using vorrels::test::UiTestBench;
using vorrels::ui::widgets::InlineEntry;
namespace theme = vorrels::ui::theme;

namespace
{
// An owner as the controls hold one: the entry is a member, the editor its child.
struct Owner : public juce::Component
{
    Owner()
    {
        // The 87 x 22 owner leaves room for the 79 x 18 editor rectangle at (4, 2) that open
        // passes.
        setBounds (0, 0, 87, 22);
        entry.onCommit = [this] (const juce::String& text) { commits.add (text); };
        entry.onCancel = [this] { ++cancels; };
    }

    void open (const juce::String& text) { entry.open (*this, text, { 4, 2, 79, 18 }); }

    InlineEntry entry;
    juce::StringArray commits;
    int cancels = 0;
};

void loseFocus (juce::TextEditor& editor)
{
    // focusLost is called directly because a test has no real keyboard focus to take away; the
    // cause passed is a mouse click.
    editor.focusLost (juce::Component::focusChangedByMouseClick);
}
} // namespace

TEST (InlineEntry, OpensStyledWithTheTextSelected)
{
    Owner owner;
    owner.open ("632.4555");
    auto* editor = owner.entry.getEditor();

    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (owner.entry.isOpen());
    EXPECT_EQ (editor->getParentComponent(), &owner);
    EXPECT_TRUE (editor->isVisible());
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (4, 2, 79, 18));
    EXPECT_EQ (editor->getText(), "632.4555");
    // All eight characters of the opened text are selected, so the first typed character replaces
    // them.
    EXPECT_EQ (editor->getHighlightedRegion(), juce::Range<int> (0, 8));
    EXPECT_EQ (editor->getBorder(), juce::BorderSize<int> (1, 4, 1, 4));
    EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId), theme::raised);
    EXPECT_EQ (editor->findColour (juce::TextEditor::outlineColourId), theme::focus);
    EXPECT_EQ (editor->findColour (juce::TextEditor::focusedOutlineColourId), theme::focus);
    EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), theme::textBright);
    EXPECT_EQ (editor->findColour (juce::TextEditor::highlightColourId), theme::accent.withAlpha (76.0f / 255.0f));

    // Moving the entry moves its editor to the same rectangle, for owners that lay out again while
    // it is open.
    owner.entry.setBounds ({ 1, 1, 50, 10 });
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (1, 1, 50, 10));

    // Opening alone must leave nothing queued that later commits or cancels.
    UiTestBench::deliverPendingMessages();
    EXPECT_TRUE (owner.commits.isEmpty());
    EXPECT_EQ (owner.cancels, 0);
}

TEST (InlineEntry, EachEndingCallsBackExactlyOnce)
{
    // Each ending, then the other ways the editor could still report, all delivered afterwards.
    enum Ending { returnKey, focusLoss, escapeKey };

    struct Case
    {
        Ending ending;
        int commits, cancels;
    };

    // Return and focus loss both commit and Escape cancels. Because opening selects the whole
    // text, typing replaces it, so the commit is "250 ms" rather than text added to "0.5000".
    for (const auto& c : { Case { returnKey, 1, 0 }, Case { focusLoss, 1, 0 }, Case { escapeKey, 0, 1 } })
    {
        Owner owner;
        owner.open ("0.5000");
        auto* editor = owner.entry.getEditor();
        ASSERT_NE (editor, nullptr);
        // The SafePointer turns null once the editor is deleted, which is how its release is
        // observed.
        juce::Component::SafePointer<juce::TextEditor> alive (editor);
        UiTestBench::typeText (*editor, "250 ms");

        if (c.ending == returnKey)
            EXPECT_TRUE (UiTestBench::pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey)));
        else if (c.ending == escapeKey)
            EXPECT_TRUE (UiTestBench::pressKey (*editor, juce::KeyPress (juce::KeyPress::escapeKey)));
        else
            loseFocus (*editor);

        // Late reports of the same editor: a second Return, Escape and focus loss.
        UiTestBench::pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey));
        UiTestBench::pressKey (*editor, juce::KeyPress (juce::KeyPress::escapeKey));
        loseFocus (*editor);
        // Runs every queued message, so the ending's callback and anything the late reports queued
        // all arrive before the counts are checked.
        UiTestBench::deliverPendingMessages();

        EXPECT_EQ (owner.commits.size(), c.commits) << c.ending;
        EXPECT_EQ (owner.cancels, c.cancels) << c.ending;
        if (c.commits > 0)
        {
            EXPECT_EQ (owner.commits[0], "250 ms");
        }
        EXPECT_FALSE (owner.entry.isOpen());
        // The editor is gone from the owner's children as well as deleted.
        EXPECT_EQ (owner.getNumChildComponents(), 0);
        EXPECT_EQ (alive, nullptr) << "the editor is released once its messages have run";
    }
}

TEST (InlineEntry, CloseDiscardsWithoutCallingBackAndReleasesLater)
{
    Owner owner;
    owner.open ("1");
    juce::Component::SafePointer<juce::TextEditor> alive (owner.entry.getEditor());
    UiTestBench::pressKey (*alive, juce::KeyPress (juce::KeyPress::returnKey));

    // close takes the editor out of the owner at once but defers its deletion, and the Return
    // already pressed never becomes a commit.
    owner.entry.close();
    EXPECT_FALSE (owner.entry.isOpen());
    EXPECT_EQ (owner.getNumChildComponents(), 0);
    EXPECT_NE (alive, nullptr) << "released from the message loop, not inside a possible callback";

    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (alive, nullptr);
    EXPECT_TRUE (owner.commits.isEmpty());
    EXPECT_EQ (owner.cancels, 0);

    owner.entry.close(); // closing a closed entry does nothing
}

TEST (InlineEntry, OpeningAgainReplacesTheEditorAndSilencesTheOldOne)
{
    Owner owner;
    owner.open ("first");
    auto* first = owner.entry.getEditor();
    UiTestBench::pressKey (*first, juce::KeyPress (juce::KeyPress::returnKey));

    // Opening again while the first editor's Return is still queued replaces that editor, leaving
    // one child.
    owner.open ("second");
    EXPECT_NE (owner.entry.getEditor(), first);
    EXPECT_EQ (owner.getNumChildComponents(), 1);

    UiTestBench::deliverPendingMessages();
    EXPECT_TRUE (owner.commits.isEmpty()) << "the replaced editor's Return is not a commit";
    ASSERT_TRUE (owner.entry.isOpen());

    // The new editor commits normally.
    UiTestBench::pressKey (*owner.entry.getEditor(), juce::KeyPress (juce::KeyPress::returnKey));
    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (owner.commits, juce::StringArray ("second"));
}

TEST (InlineEntry, DestroyingTheOwnerWhileOpenIsSafe)
{
    juce::Component::SafePointer<juce::TextEditor> alive;
    {
        // The owner is destroyed with the editor's Return and focus loss still pending; those
        // messages must then run without calling back and still release the editor.
        Owner owner;
        owner.open ("1");
        alive = owner.entry.getEditor();
        UiTestBench::typeText (*alive, "42");
        UiTestBench::pressKey (*alive, juce::KeyPress (juce::KeyPress::returnKey));
        loseFocus (*alive);
    } // the owner goes with Return and focus loss still queued

    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (alive, nullptr);
}

TEST (InlineEntry, TheCommitHandlerMayDestroyItsOwner)
{
    auto owner = std::make_unique<Owner>();
    int commits = 0;
    // The handler resets the unique_ptr holding the owner, so the entry is destroyed from inside
    // its own commit callback.
    owner->entry.onCommit = [&] (const juce::String&) { ++commits; owner.reset(); };
    owner->open ("1");
    auto* editor = owner->entry.getEditor();
    UiTestBench::pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey));
    // This focus loss must not produce a second commit, even though the owner is gone by the time
    // it would run.
    loseFocus (*editor);

    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (commits, 1);
    EXPECT_EQ (owner, nullptr);
}
