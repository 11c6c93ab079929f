#include "ui/editor/FocusKeeper.h"

#include "ui/editor/DesktopFocus.h"

namespace vorrels::ui
{
namespace
{
constexpr int modalCheckMs = 50;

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
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
    {
        modalWasOpen = true;
        return;
    }

    if (! std::exchange (modalWasOpen, false) || ! root.isShowing())
        return;

    auto* peer = root.getPeer();
    if (peer == nullptr)
        return;

    // The framework's own return of the focus assumes a window manager; ask X directly. The window's
    // focus-in then gives the keys back to the component that had them. Only when nobody has the focus:
    // a menu closed by a click into another application leaves that application its focus.
    if (! peer->isFocused())
    {
        if (desktopFocusIsOnNoWindow())
            peer->grabFocus();
        return;
    }

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if ((focused == nullptr || (focused != &root && ! root.isParentOf (focused))) && takesKeys (root))
        root.grabKeyboardFocus();
}
} // namespace vorrels::ui
