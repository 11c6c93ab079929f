#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorrels::ui
{
/**
    The tooltips of everything inside one parent, shown as a bubble in that parent: once the mouse has
    rested over a component with a tip for the delay, until it leaves, presses or turns the wheel. Moving
    on to another component with a tip soon after one was shown shows the new one at once.

    Driven by the parent's mouse events and a one-shot timer, where the framework's tooltip window
    asks the window system for the pointer several times a second: at rest nothing runs. Message thread.
*/
class Tooltips : public juce::Component,
                 private juce::Timer
{
public:
    Tooltips (juce::Component& parent, int delayMs);
    ~Tooltips() override;

    /** The tip shown, empty when none is. */
    juce::String getShownTip() const { return isVisible() ? shownTip : juce::String(); }
    /** True while a tip waits for the mouse to rest (the only time the timer runs). */
    bool isWaitingToShow() const noexcept { return isTimerRunning(); }

    /** A tip shown stays ready to jump to the next component this long after it was hidden. */
    static constexpr juce::uint32 recentlyShownMs = 500;

    void paint (juce::Graphics&) override;

    // The parent's mouse events, for its children too.
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    void timerCallback() override;
    void follow (const juce::MouseEvent&);
    void show (const juce::String& tip);
    void hide();
    static juce::String tipFor (juce::Component* component);

    juce::Component& parent;
    const int delayMs;
    juce::Component::SafePointer<juce::Component> over;
    juce::String overTip, shownTip;
    juce::Point<float> lastScreenPosition;
    bool pressed = false;
    juce::uint32 hiddenAt = 0;

    JUCE_DECLARE_NON_COPYABLE (Tooltips)
};
} // namespace vorrels::ui
