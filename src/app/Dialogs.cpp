#include "app/Dialogs.h"

#include "app/DesktopWindows.h"
#include "app/FocusKeeper.h"
#include "app/TextFieldInput.h"

#include <memory>

namespace vorrels::ui::Dialogs
{
namespace
{
/** The window a dialog without an anchor belongs to: the first window of ours on screen. */
juce::Component* mainWindowOtherThan (const juce::Component& dialog)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::ResizableWindow*> (desktop.getComponent (i));
            window != nullptr && window != &dialog && window->isShowing())
            return window;

    return nullptr;
}

/** JUCE's file dialog box, drawn at the scale it is given (JUCE's own draws at 100 %). */
class ScaledFileBox final : public juce::FileChooserDialogBox
{
public:
    ScaledFileBox (const juce::String& title, juce::FileBrowserComponent& browser, bool warnAboutOverwriting,
                   float scaleToUse)
        : juce::FileChooserDialogBox (title, {}, browser, warnAboutOverwriting,
                                      browser.findColour (juce::AlertWindow::backgroundColourId)),
          scale (scaleToUse)
    {
    }

    float getDesktopScaleFactor() const override
    {
        return scale * juce::Desktop::getInstance().getGlobalScaleFactor();
    }

private:
    const float scale;
};

/** What a file dialog owns while it is open. */
struct FileDialog
{
    FileDialog (const juce::String& title, int flags, const juce::File& start, const juce::String& patterns,
                float scale)
        : filter ((flags & juce::FileBrowserComponent::canSelectFiles) != 0
                      ? (patterns.containsNonWhitespaceChars() ? patterns : juce::String ("*"))
                      : juce::String(),
                  (flags & juce::FileBrowserComponent::canSelectDirectories) != 0 ? "*" : juce::String(), {}),
          browser (flags, start, &filter, nullptr),
          box (title, browser, (flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0, scale)
    {
    }

    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    ScaledFileBox box;
};

juce::TextEditor* findTextField (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* field = dynamic_cast<juce::TextEditor*> (child); field != nullptr && field->isVisible()
                                                                  && ! field->isReadOnly()
                                                                  && field->getWantsKeyboardFocus())
            return field;

        if (auto* inner = findTextField (*child))
            return inner;
    }
    return nullptr;
}

/**
    Watches one dialog of ours. Owned by the dialog: made the first time it is asked for, deleted when
    the dialog is (componentBeingDeleted), so that nothing of it outlives the dialog, whenever the
    application quits.

    - Keeps the keys in the dialog's text field (keepKeys).
    - As the dialog closes (hidden or deleted) while it has the focus, gives the focus to its owner's
      window before the dialog's window goes (returnFocusTo): otherwise X gives it to the root window,
      and a window manager to the window it picks (openbox: the one focused before the dialog, which may
      be another application's). Under takeFocusBack's rule: never taken from another application.
*/
class DialogWatcher final : private juce::KeyListener,
                            private juce::MouseListener,
                            private juce::ComponentListener
{
public:
    /** The dialog's watcher, made if it has none. */
    static DialogWatcher& of (juce::Component& dialog)
    {
        for (auto* watcher : live())
            if (&watcher->dialog == &dialog)
                return *watcher;

        return *new DialogWatcher (dialog);
    }

    void returnFocusTo (juce::Component& ownerWindow) { owner = &ownerWindow; }

    void keepKeys (juce::TextEditor& fieldToKeep)
    {
        // The dialog's default control, so a focus gain of its window with nothing focused before lands
        // here; JUCE hands a dialog's window its last focused control otherwise. Its buttons come first
        // by default, and a button takes no text.
        fieldToKeep.setExplicitFocusOrder (1);
        // Selected whole once, as the dialog opens (keepKeysIn). JUCE would select it again at each focus
        // gain of the dialog's window, and one that arrives after a key typed while our main window had
        // the focus (handed on to the field here) selects that key, which the next one replaces.
        fieldToKeep.setSelectAllWhenFocused (false);
        field = &fieldToKeep;
        userMovedFocus = false;
    }

private:
    explicit DialogWatcher (juce::Component& dialogToWatch) : dialog (dialogToWatch)
    {
        live().add (this);
        dialog.addKeyListener (this);
        dialog.addMouseListener (this, true);
        dialog.addComponentListener (this);
    }

    ~DialogWatcher() override
    {
        live().removeFirstMatchingValue (this);
        dialog.removeKeyListener (this);
        dialog.removeMouseListener (this);
        dialog.removeComponentListener (this);
    }

    static juce::Array<DialogWatcher*>& live()
    {
        static juce::Array<DialogWatcher*> watchers;
        return watchers;
    }

    // Keys that reach the dialog itself: no part of it had the focus (the window manager was still
    // handing it over, or our window had it while the dialog was open), or a button had it that the
    // user never moved it to.
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        if (key.isKeyCode (juce::KeyPress::tabKey))
        {
            userMovedFocus = true;
            return false;
        }

        if (userMovedFocus || field == nullptr || ! field->isShowing()
            || juce::Component::getCurrentlyFocusedComponent() == field.getComponent()
            || key.isKeyCode (juce::KeyPress::returnKey) || key.isKeyCode (juce::KeyPress::escapeKey))
            return false;

        field->grabKeyboardFocus();
        return field->keyPressed (key);
    }

    void mouseDown (const juce::MouseEvent&) override { userMovedFocus = true; }

    void componentVisibilityChanged (juce::Component&) override
    {
        if (! dialog.isVisible())
            closing();
    }

    void componentBeingDeleted (juce::Component&) override
    {
        closing();
        delete this;
    }

    void closing()
    {
        if (owner != nullptr)
            takeFocusBack (*owner, &dialog);
    }

    juce::Component& dialog;
    juce::Component::SafePointer<juce::Component> owner;
    juce::Component::SafePointer<juce::TextEditor> field;
    bool userMovedFocus = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogWatcher)
};
} // namespace

void belongToWindowOf (juce::Component& dialog, const juce::Component* anchor)
{
    if (anchor == nullptr)
        anchor = mainWindowOtherThan (dialog);

    if (anchor == nullptr || anchor->getTopLevelComponent() == nullptr)
        return;

    markAsDialogOf (dialog, *anchor);
    DialogWatcher::of (dialog).returnFocusTo (*anchor->getTopLevelComponent());
}

float scaleOf (const juce::Component* anchor)
{
    return anchor != nullptr ? juce::Component::getApproximateScaleFactorForComponent (anchor) : 1.0f;
}

void chooseFile (const juce::String& title, int flags, const juce::File& start, const juce::String& patterns,
                 juce::Component& anchor, std::function<void (const juce::File&)> chosen)
{
    auto dialog = std::make_shared<FileDialog> (title, flags, start, patterns, scaleOf (&anchor));
    auto& box = dialog->box;
    guardTextFieldsIn (box); // the file name box and the path box take pastes too
    belongToWindowOf (box, &anchor);
    box.centreWithDefaultSize (&anchor);

    box.enterModalState (true, juce::ModalCallbackFunction::create ([dialog, chosen = std::move (chosen)] (int result)
    {
        const auto file = result != 0 && dialog->browser.getNumSelectedFiles() > 0
                              ? dialog->browser.getSelectedFile (0)
                              : juce::File();
        // Deleted once the modal state is done with it.
        juce::MessageManager::callAsync ([dialog] {});
        if (file != juce::File() && chosen)
            chosen (file);
    }), false);

    if (auto* field = findTextField (box))
        keepKeysIn (box, *field);
}

void launch (juce::DialogWindow::LaunchOptions& options, juce::Component& anchor)
{
    options.componentToCentreAround = &anchor; // also gives the window anchor's scale
    auto* window = options.create();
    belongToWindowOf (*window, &anchor);
    window->enterModalState (true, nullptr, true);
}

void keepKeysIn (juce::Component& dialog, juce::TextEditor& field)
{
    DialogWatcher::of (dialog).keepKeys (field);

    const auto focusNow = [safeDialog = juce::Component::SafePointer<juce::Component> (&dialog),
                           safeField = juce::Component::SafePointer<juce::TextEditor> (&field)]
    {
        if (safeDialog == nullptr || safeField == nullptr || ! safeField->isShowing())
            return;

        // A dialog X has not yet focused gets it from here: with no window manager, nobody else gives it.
        if (auto* peer = safeDialog->getPeer(); peer != nullptr && ! peer->isFocused())
            peer->grabFocus();

        safeField->grabKeyboardFocus();
        safeField->selectAll();
    };

    focusNow();
    juce::MessageManager::callAsync (focusNow);
}
} // namespace vorrels::ui::Dialogs
