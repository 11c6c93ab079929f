#include "app/FocusKeeper.h"

#include "app/DesktopWindows.h"

namespace vorrels::ui
{
namespace
{
constexpr int modalCheckMs = 50;
constexpr int settleTicks = 20; // how long X may take to settle the focus after a dialog, in checks

bool takesKeys (const juce::Component& c)
{
    return c.getWantsKeyboardFocus() && c.isEnabled();
}
} // namespace

FocusKeeper::FocusKeeper (juce::Component& watched) : root (watched)
{
    root.addMouseListener (this, true);
    startTimer (modalCheckMs);
}

FocusKeeper::~FocusKeeper()
{
    stopTimer();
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

void FocusKeeper::timerCallback()
{
    auto* peer = root.getPeer();

    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
    {
        modalWasOpen = true;
        ticksSinceModal = 0;
        return;
    }

    if (! modalWasOpen || ! root.isShowing())
    {
        modalWasOpen = false;
        return;
    }

    if (peer == nullptr)
        return;

    // The framework's own return of the focus assumes a window manager; ask X directly. The window's
    // focus-in then gives the keys back to the component that had them. Only when nobody has the focus,
    // or a closing window of ours still has it: a menu closed by a click into another application leaves
    // that application its focus (Dialogs takes it back for a dialog closed from inside). X may take a
    // moment to settle after a dialog has gone, so this is asked again for a little while.
    if (! peer->isFocused())
    {
        if (desktopFocusIsOnNoWindow() || anotherWindowOfOursIsFocused (*peer))
            peer->grabFocus();

        if (++ticksSinceModal >= settleTicks)
            modalWasOpen = false;
        return;
    }

    modalWasOpen = false;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if ((focused == nullptr || (focused != &root && ! root.isParentOf (focused))) && takesKeys (root))
        root.grabKeyboardFocus();
}

bool FocusKeeper::anotherWindowOfOursIsFocused (const juce::ComponentPeer& mainPeer)
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* other = juce::ComponentPeer::getPeer (i); other != &mainPeer && other->isFocused())
            return true;

    return false;
}
} // namespace vorrels::ui
