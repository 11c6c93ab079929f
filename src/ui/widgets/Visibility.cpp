/*
 * Tells whether a component can be seen: every ancestor must be visible, it must have a native
 * window, and that window must not be minimised. The minimised answer is cached in statics shared
 * by all callers.
 */
#include "ui/widgets/Visibility.h"

namespace vorrels::ui::widgets
{
bool isShownOnScreen (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    auto* peer = component.getPeer();
    if (peer == nullptr)
        return false;

    constexpr juce::uint32 minimisedCheckMs = 500;
    static const juce::ComponentPeer* askedPeer = nullptr;
    static juce::uint32 askedAt = 0;
    static bool minimised = false;

    const auto now = juce::Time::getMillisecondCounter();
    // The cache holds one window, so calls that alternate between two windows ask again every
    // time.
    if (peer != askedPeer || now - askedAt >= minimisedCheckMs)
    {
        askedPeer = peer;
        askedAt = now;
        minimised = peer->isMinimised();
    }
    return ! minimised;
}
} // namespace vorrels::ui::widgets
