#pragma once

#include "ui/widgets/TypedValue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vorrels::ui::widgets
{
/**
    One inline juce::TextEditor at a time, for typing a value or a name in place. Return or focus loss
    commits exactly once, Escape cancels. The editor is released outside its own callbacks (posted to
    the message loop) and, once closed or once this object is gone, none of its callbacks reaches the
    owner any more: the owner may close it, or be destroyed, from anywhere, its own onCommit included.

    Message thread only.
*/
class InlineEntry
{
public:
    InlineEntry() = default;
    ~InlineEntry();

    /** Called once with the editor's text on Return or focus loss; the editor is already closed. */
    std::function<void (const juce::String& text)> onCommit;

    /** Called once on Escape; the editor is already closed. */
    std::function<void()> onCancel;

    /** Opens (replacing any open one) as a visible child of parent, styled in the Value role with
        background raised, outline and focused outline focus, text textBright, highlight accent at
        highlightAlpha, border (1, 4, 1, 4), guarded by TextFieldInput (no length limit); the text is
        set as valid UTF-8 without notification, all selected, and the editor takes the keyboard focus. */
    void open (juce::Component& parent, const juce::String& text, juce::Rectangle<int> bounds,
               float highlightAlpha = 76.0f / 255.0f);

    /** Discards the editor without calling back. */
    void close();

    bool isOpen() const noexcept { return editor != nullptr; }

    /** Moves the open editor (nothing when closed). */
    void setBounds (juce::Rectangle<int> bounds);

    /** The open editor, or null. */
    juce::TextEditor* getEditor() const noexcept { return editor.get(); }

private:
    // What an editor's callbacks reach; cut when that editor closes, so late messages do nothing.
    struct Link
    {
        InlineEntry* entry = nullptr;
    };

    enum class Ending
    {
        returnKey,
        focusLoss,
        escapeKey
    };

    static void finish (const std::shared_ptr<Link>& link, Ending ending);

    std::unique_ptr<juce::TextEditor> editor;
    std::shared_ptr<Link> link;

    JUCE_DECLARE_NON_COPYABLE (InlineEntry)
};
} // namespace vorrels::ui::widgets
