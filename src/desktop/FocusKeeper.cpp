#include "desktop/FocusKeeper.h"

#include "desktop/DesktopWindows.h"

namespace vorrels::desktop
{
namespace
{
constexpr int modalCheckMs = FocusKeeper::modalCheckMs;
constexpr int settleTicks = 20; // how long X may take to settle the focus after a dialog, in checks

bool takesKeys (const juce::Component& c)
{
    return c.getWantsKeyboardFocus() && c.isEnabled();
}

bool anotherWindowOfOursIsFocused (const juce::ComponentPeer& ours)
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* other = juce::ComponentPeer::getPeer (i); other != &ours && other->isFocused())
            return true;

    return false;
}

bool anotherModalIsOpen (const juce::Component* closing)
{
    auto& modals = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modals.getNumModalComponents(); ++i)
        if (auto* modal = modals.getModalComponent (i);
            modal != nullptr && modal != closing && (closing == nullptr || ! closing->isParentOf (modal)))
            return true;

    return false;
}
} // namespace

FocusReturn takeFocusBack (juce::Component& window, const juce::Component* closing)
{
    auto* peer = window.getPeer();
    if (peer == nullptr || ! window.isShowing() || anotherModalIsOpen (closing))
        return FocusReturn::leftAlone;

    if (peer->isFocused())
        return FocusReturn::held;

    // JUCE's own return of the focus assumes a window manager that hands it back; ask X directly.
    if (! anotherWindowOfOursIsFocused (*peer) && ! desktopFocusIsOnNoWindow())
        return FocusReturn::leftAlone;

    peer->grabFocus();
    return FocusReturn::asked;
}

FocusKeeper::FocusKeeper (juce::Component& watched) : root (watched)
{
    root.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    startTimer (restingCheckMs);
}

FocusKeeper::~FocusKeeper()
{
    stopTimer();
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    root.removeMouseListener (this);
}

juce::Component& FocusKeeper::focusTargetFor (juce::Component& pressed) const
{
    for (auto* c = &pressed; c != nullptr && c != &root; c = c->getParentComponent())
        if (takesKeys (*c))
            return *c;

    return root;
}

void FocusKeeper::mouseDown (const juce::MouseEvent& e)
{
    // A press may open a menu: look for it quickly until it has closed and the focus has settled.
    watchQuickly();

    if (e.eventComponent == nullptr || ! root.isShowing())
        return;

    auto& pressed = *e.eventComponent;
    auto& target = focusTargetFor (pressed);
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == &target || (focused != nullptr && focused != &root && ! root.isParentOf (focused)))
        return; // already right, or on a popup or dialog of its own

    // A control the press focused on purpose inside the pressed component (a rename field it opened)
    // keeps it; the framework's hand-off lands on the pressed component's default control instead.
    if (focused != nullptr && pressed.isParentOf (focused))
    {
        const auto traverser = pressed.createKeyboardFocusTraverser();
        if (traverser == nullptr || traverser->getDefaultComponent (&pressed) != focused)
            return;
    }

    if (target.isShowing() && takesKeys (target))
        target.grabKeyboardFocus();
}

void FocusKeeper::watchQuickly()
{
    quietTicks = 0;
    if (getTimerInterval() != modalCheckMs)
        startTimer (modalCheckMs);
}

void FocusKeeper::timerCallback()
{
    lookForModals();

    // Nothing open and nothing to settle: a slow look catches a menu opened without a press or a
    // focus change (by a key); presses and focus changes speed it up at once.
    if (modalWasOpen)
        quietTicks = 0;
    const int interval = modalWasOpen || ++quietTicks < settleTicks ? modalCheckMs : restingCheckMs;
    if (getTimerInterval() != interval)
        startTimer (interval);
}

void FocusKeeper::lookForModals()
{
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
    {
        modalWasOpen = true;
        ticksSinceModal = 0;
        return;
    }

    auto* window = root.getTopLevelComponent();
    if (! modalWasOpen || window == nullptr || ! root.isShowing())
    {
        modalWasOpen = false;
        return;
    }

    // X may take a moment to settle after a menu or dialog has gone: asked again for a little while,
    // until the window has the focus or the user has gone to another application.
    switch (takeFocusBack (*window))
    {
        case FocusReturn::asked:
            if (++ticksSinceModal >= settleTicks)
                modalWasOpen = false;
            return;

        case FocusReturn::leftAlone:
            modalWasOpen = false;
            return;

        case FocusReturn::held:
            break;
    }

    // The window's focus-in gave the keys back to the component that had them; one outside the content
    // (a closed dialog's) gives them to the content.
    modalWasOpen = false;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if ((focused == nullptr || (focused != &root && ! root.isParentOf (focused))) && takesKeys (root))
        root.grabKeyboardFocus();
}

void FocusKeeper::globalFocusChanged (juce::Component*)
{
    refreshModifierKeys();
    watchQuickly();
}
} // namespace vorrels::desktop
