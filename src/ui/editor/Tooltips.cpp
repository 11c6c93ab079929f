/*
 * Shows a single tooltip bubble as an always-on-top child of parent. It is fed by mouse events
 * that parent forwards for itself and all its descendants. follow tracks the component under the
 * mouse and its tip. A new tip either waits delayMs on the one-shot timer or, if a tip was visible
 * or hidden less than recentlyShownMs ago, shows at once. Presses and wheel turns hide the tip and
 * clear hiddenAt, so the next tip waits the full delay again.
 */
#include "ui/editor/Tooltips.h"

namespace vorrels::ui
{
Tooltips::Tooltips (juce::Component& p, int delay) : parent (p), delayMs (delay)
{
    setAlwaysOnTop (true);
    setOpaque (true);
    setAccessible (false);
    setInterceptsMouseClicks (false, false);
    parent.addChildComponent (this);
    parent.addMouseListener (this, true);
}

Tooltips::~Tooltips()
{
    stopTimer();
    parent.removeMouseListener (this);
    parent.removeChildComponent (this);
}

juce::String Tooltips::tipFor (juce::Component* component)
{
    // A component behind a modal component gives no tip.
    if (auto* client = dynamic_cast<juce::TooltipClient*> (component);
        client != nullptr && ! component->isCurrentlyBlockedByAnotherModalComponent())
        return client->getTooltip();

    return {};
}

void Tooltips::mouseEnter (const juce::MouseEvent& e) { follow (e); }
void Tooltips::mouseMove (const juce::MouseEvent& e) { follow (e); }

void Tooltips::follow (const juce::MouseEvent& e)
{
    lastScreenPosition = e.getScreenPosition().toFloat();
    auto* component = e.eventComponent;
    const auto tip = tipFor (component);

    if (component == over.getComponent() && tip == overTip)
        return; // resting or moving over the same tip: the wait goes on

    over = component;
    overTip = tip;
    pressed = false;

    // Taken before hide, because hide stamps hiddenAt with the current time. The unsigned
    // difference stays correct across a wrap of the millisecond counter.
    const bool recentlyShown = isVisible() || juce::Time::getMillisecondCounter() - hiddenAt < recentlyShownMs;
    hide();

    if (tip.isEmpty())
        stopTimer();
    else if (recentlyShown)
        show (tip);
    else
        startTimer (delayMs);
}

void Tooltips::mouseExit (const juce::MouseEvent& e)
{
    // An exit from anything other than the tracked component is ignored, such as the parent when
    // the mouse enters one of its children.
    if (e.eventComponent != over.getComponent())
        return;

    over = nullptr;
    overTip.clear();
    stopTimer();
    hide();
}

void Tooltips::mouseDown (const juce::MouseEvent&)
{
    // A press ends the tip until the mouse moves on to another component.
    pressed = true;
    stopTimer();
    hide();
    // Zero makes the recently-shown test fail, so the tip after a press waits for the delay.
    hiddenAt = 0;
}

void Tooltips::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&)
{
    mouseDown (e);
}

void Tooltips::timerCallback()
{
    stopTimer();

    auto* component = over.getComponent();
    // The tracked component may have been deleted (the SafePointer is then null), hidden, pressed,
    // or under a held button; any of these cancels the tip.
    if (component == nullptr || pressed || ! component->isShowing()
        || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return;

    if (const auto tip = tipFor (component); tip.isNotEmpty())
        show (tip);
}

void Tooltips::show (const juce::String& tip)
{
    shownTip = tip;
    // The screen point is converted into parent coordinates; getTooltipBounds is given the
    // parent's bounds as the area to fit within.
    const auto at = parent.getLocalPoint (nullptr, lastScreenPosition).roundToInt();
    setBounds (getLookAndFeel().getTooltipBounds (tip, at, parent.getLocalBounds()));
    setVisible (true);
    toFront (false);
    repaint();
}

void Tooltips::hide()
{
    if (! isVisible())
        return;

    setVisible (false);
    shownTip.clear();
    hiddenAt = juce::Time::getMillisecondCounter();
}

void Tooltips::paint (juce::Graphics& g)
{
    getLookAndFeel().drawTooltip (g, shownTip, getWidth(), getHeight());
}
} // namespace vorrels::ui
