#include "app/Dialogs.h"

#include "app/DesktopWindows.h"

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

/** Lives as long as its dialog. */
class FieldKeeper final : private juce::KeyListener,
                          private juce::MouseListener,
                          private juce::ComponentListener
{
public:
    FieldKeeper (juce::Component& dialogToWatch, juce::TextEditor& fieldToKeep)
        : dialog (dialogToWatch), field (&fieldToKeep)
    {
        // The dialog's default control, so a focus gain of its window with nothing focused before lands
        // here; JUCE hands a dialog's window its last focused control otherwise. Its buttons come first
        // by default, and a button takes no text.
        fieldToKeep.setExplicitFocusOrder (1);
        dialog.addKeyListener (this);
        dialog.addMouseListener (this, true);
        dialog.addComponentListener (this);
    }

    ~FieldKeeper() override
    {
        dialog.removeKeyListener (this);
        dialog.removeMouseListener (this);
        dialog.removeComponentListener (this);
    }

private:
    // Keys that reach the dialog itself: no part of it had the focus (the window manager was still
    // handing it over), or a button had it that the user never moved it to.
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

    void componentBeingDeleted (juce::Component&) override { delete this; }

    juce::Component& dialog;
    juce::Component::SafePointer<juce::TextEditor> field;
    bool userMovedFocus = false;
};
/** Puts the focus back on a window for a moment after a dialog of it closed: the window manager may
    hand it to the application used before the dialog (openbox does, even for a dialog of ours). */
class FocusReturn final : private juce::Timer
{
public:
    static void start (juce::Component& window) { new FocusReturn (window); }

private:
    explicit FocusReturn (juce::Component& w) : window (&w) { startTimer (checkMs); }

    void timerCallback() override
    {
        // Another dialog opened (it takes the focus itself), the window went, or the time is up.
        if (window == nullptr || ! window->isShowing() || ++checks > maxChecks
            || juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        {
            delete this;
            return;
        }

        if (auto* peer = window->getPeer(); peer != nullptr && ! peer->isFocused())
            peer->grabFocus();
    }

    static constexpr int checkMs = 50;
    static constexpr int maxChecks = 20; // X and the window manager settle within this second

    juce::Component::SafePointer<juce::Component> window;
    int checks = 0;
};

/** Watches a dialog of ours: closed by the user from inside it (a key or a click in it just before),
    it gives the focus back to its owner's window. Lives as long as the dialog. */
class OwnerFocus final : private juce::KeyListener,
                         private juce::MouseListener,
                         private juce::ComponentListener
{
public:
    OwnerFocus (juce::Component& dialogToWatch, juce::Component& ownerWindow)
        : dialog (dialogToWatch), owner (&ownerWindow)
    {
        dialog.addKeyListener (this);
        dialog.addMouseListener (this, true);
        dialog.addComponentListener (this);
    }

    ~OwnerFocus() override
    {
        dialog.removeKeyListener (this);
        dialog.removeMouseListener (this);
        dialog.removeComponentListener (this);
    }

private:
    static constexpr juce::uint32 closedByUserMs = 1000; // from the user's last input in the dialog

    bool keyPressed (const juce::KeyPress&, juce::Component*) override { noteInput(); return false; }
    bool keyStateChanged (bool, juce::Component*) override { noteInput(); return false; }
    void mouseDown (const juce::MouseEvent&) override { noteInput(); }
    void mouseUp (const juce::MouseEvent&) override { noteInput(); }

    void componentVisibilityChanged (juce::Component&) override
    {
        if (! dialog.isVisible())
            closed();
    }

    void componentBeingDeleted (juce::Component&) override
    {
        closed();
        delete this;
    }

    void noteInput() { lastInput = juce::Time::getMillisecondCounter(); }

    void closed()
    {
        if (owner != nullptr && lastInput != 0 && juce::Time::getMillisecondCounter() - lastInput < closedByUserMs)
            FocusReturn::start (*owner);
        lastInput = 0;
    }

    juce::Component& dialog;
    juce::Component::SafePointer<juce::Component> owner;
    juce::uint32 lastInput = 0;
};
} // namespace

void belongToWindowOf (juce::Component& dialog, const juce::Component* anchor)
{
    if (anchor == nullptr)
        anchor = mainWindowOtherThan (dialog);

    if (anchor == nullptr || anchor->getTopLevelComponent() == nullptr)
        return;

    markAsDialogOf (dialog, *anchor);
    new OwnerFocus (dialog, *anchor->getTopLevelComponent()); // deletes itself with the dialog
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
    new FieldKeeper (dialog, field); // deletes itself with the dialog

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
