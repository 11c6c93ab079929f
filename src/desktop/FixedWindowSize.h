#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorrels::desktop
{
/**
    Holds a top-level window at one size, the one sizeWanted gives (asked each time, so it follows the
    content). The window manager is told that size is fixed (WM_NORMAL_HINTS, renewed after each move
    or resize JUCE makes, which overwrite them), and a size that comes anyway (a tiling window manager,
    a maximise, a resize by another program) is answered at once by asking for the wanted size back.
    A window manager that keeps refusing it is left alone after a few quick answers, until it gives the
    window yet another size. It holds from the first move or resize of the window on, or from hold():
    call that once the window has its content. Message thread only.
*/
class FixedWindowSize : private juce::ComponentListener
{
public:
    /** refusalMs: within this much of the last answer, the same size again is the window manager's
        refusal. */
    FixedWindowSize (juce::Component& window, std::function<juce::Point<int>()> sizeWanted,
                     juce::uint32 refusalMs = 1000);
    ~FixedWindowSize() override;

    /** Renews the window manager's hints, and asks for the wanted size where the window has another. */
    void hold();

    /** Quick answers to one refused size before it is left alone. */
    static constexpr int answersToARefusal = 4;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    juce::Component::SafePointer<juce::Component> window;
    std::function<juce::Point<int>()> sizeWanted;
    juce::uint32 refusalMs;
    bool answering = false;
    juce::Point<int> answeredSize; ///< the last size answered
    juce::uint32 answeredAt = 0;
    int answers = 0; ///< quick answers in a row to answeredSize

    JUCE_DECLARE_NON_COPYABLE (FixedWindowSize)
};
} // namespace vorrels::desktop
