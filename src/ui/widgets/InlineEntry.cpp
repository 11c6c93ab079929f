#include "ui/widgets/InlineEntry.h"

#include "ui/theme/Theme.h"
#include "app/TextFieldInput.h"

namespace vorrels::ui::widgets
{
InlineEntry::~InlineEntry()
{
    close();
}

void InlineEntry::open (juce::Component& parent, const juce::String& text, juce::Rectangle<int> bounds,
                        float highlightAlpha)
{
    close();

    editor = std::make_unique<juce::TextEditor>();
    link = std::make_shared<Link>();
    link->entry = this;

    namespace theme = vorrels::ui::theme;
    theme::styleTextEditor (*editor, theme::makeRoleFont (theme::Value), theme::raised, theme::focus, theme::focus,
                            theme::textBright, theme::accent.withAlpha (highlightAlpha));
    editor->setBorder ({ 1, 4, 1, 4 });
    editor->setEscapeAndReturnKeysConsumed (true);
    guardTextField (*editor);
    setFieldText (*editor, text);
    editor->selectAll();
    editor->setBounds (bounds);

    // The callbacks hold the link, not this object: a message that arrives after close() finds it cut.
    editor->onReturnKey = [l = link] { finish (l, Ending::returnKey); };
    editor->onFocusLost = [l = link] { finish (l, Ending::focusLoss); };
    editor->onEscapeKey = [l = link] { finish (l, Ending::escapeKey); };

    parent.addAndMakeVisible (*editor);
    editor->grabKeyboardFocus();
}

void InlineEntry::close()
{
    if (editor == nullptr)
        return;

    link->entry = nullptr;
    link.reset();

    // Removing a focused editor makes JUCE send it focus-lost; the cut link turns that into nothing.
    std::shared_ptr<juce::TextEditor> closing (editor.release());

    if (auto* parent = closing->getParentComponent())
        parent->removeChildComponent (closing.get());

    // This may run inside the editor's own callback: release it later, from the message loop, after the
    // messages it has already posted (FIFO), and with its callbacks cleared first.
    juce::MessageManager::callAsync ([closing]
    {
        closing->onReturnKey = nullptr;
        closing->onFocusLost = nullptr;
        closing->onEscapeKey = nullptr;
    });
}

void InlineEntry::setBounds (juce::Rectangle<int> bounds)
{
    if (editor != nullptr)
        editor->setBounds (bounds);
}

void InlineEntry::finish (const std::shared_ptr<Link>& link, Ending ending)
{
    auto* entry = link->entry;

    if (entry == nullptr || entry->editor == nullptr)
        return;

    const auto text = entry->editor->getText();
    juce::Component::SafePointer<juce::Component> parent (entry->editor->getParentComponent());

    // Copies: the call may destroy this entry (and its callbacks) along with its owner.
    auto committed = entry->onCommit;
    auto cancelled = entry->onCancel;
    entry->close();

    // After Return or Escape the keyboard stays with the control that was being edited.
    if (ending != Ending::focusLoss && parent != nullptr && parent->getWantsKeyboardFocus() && parent->isShowing())
        parent->grabKeyboardFocus();

    if (ending != Ending::escapeKey)
    {
        if (committed != nullptr)
            committed (text);
    }
    else if (cancelled != nullptr)
    {
        cancelled();
    }
}
} // namespace vorrels::ui::widgets
