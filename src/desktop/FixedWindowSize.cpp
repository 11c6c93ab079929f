/*
 * Keeps a window at the size sizeWanted gives by listening to its moves, resizes and visibility
 * changes, each of which runs hold(). hold() asks for the wanted size back when the window has
 * another, and then renews the fixed-size hints. The answer counters, shared across calls, stop
 * the exchange with a window manager that keeps refusing.
 */
#include "desktop/FixedWindowSize.h"

#include "desktop/DesktopWindows.h"

#include <utility>

namespace vorrels::desktop
{
FixedWindowSize::FixedWindowSize (juce::Component& w, std::function<juce::Point<int>()> wanted,
                                  juce::uint32 refusal)
    : window (&w), sizeWanted (std::move (wanted)), refusalMs (refusal)
{
    w.addComponentListener (this);
}

FixedWindowSize::~FixedWindowSize()
{
    if (auto* w = window.getComponent())
        w->removeComponentListener (this);
}

void FixedWindowSize::hold()
{
    auto* w = window.getComponent();
    // setSize below calls componentMovedOrResized, and so hold, again; answering stops that inner
    // call.
    if (w == nullptr || answering || sizeWanted == nullptr)
        return;

    // A full-screen (kiosk) window is the screen's size by choice.
    if ((w->getPeer() != nullptr && w->getPeer()->isFullScreen())
        || juce::Desktop::getInstance().getKioskModeComponent() == w)
        return;

    const auto wanted = sizeWanted();
    if (wanted.x <= 0 || wanted.y <= 0)
        return;

    const juce::Point<int> size (w->getWidth(), w->getHeight());
    if (size != wanted)
    {
        const auto now = juce::Time::getMillisecondCounter();
        // The counter wraps, and unsigned subtraction still gives the elapsed time. With
        // answersToARefusal 4, a fifth return of one size within refusalMs is left alone.
        const bool refusedAgain = size == answeredSize && now - answeredAt < refusalMs;
        answers = refusedAgain ? answers + 1 : 1;
        answeredSize = size;
        answeredAt = now;
        if (answers > answersToARefusal)
            return; // the window manager insists: no endless exchange with it

        const juce::ScopedValueSetter<bool> inAnswer (answering, true);
        leaveMaximisedState (*w);
        w->setSize (wanted.x, wanted.y);
        // The resize may have deleted the window, and componentBeingDeleted then cleared the
        // pointer.
        if (window == nullptr)
            return;
    }

    // This also runs when the size already matches, since JUCE's own resize or move overwrote the
    // hints.
    holdWindowSize (*w, wanted.x, wanted.y);
}

void FixedWindowSize::componentMovedOrResized (juce::Component&, bool, bool)
{
    // A move also rewrites the hints (JUCE sets them with every change of the window's bounds).
    hold();
}

void FixedWindowSize::componentVisibilityChanged (juce::Component&)
{
    hold();
}

void FixedWindowSize::componentBeingDeleted (juce::Component& w)
{
    w.removeComponentListener (this);
    // Cleared so that the destructor does not touch the deleted component.
    window = nullptr;
}
} // namespace vorrels::desktop
