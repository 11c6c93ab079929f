#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorrels::ui
{
/**
    One short message for the user: a failed save, a file that was not loaded. A small card above the
    footer with a red-pink stripe; it stays until clicked or for shownForMs, and a new message replaces
    the one shown. It never takes the keyboard focus. Message thread.
*/
class Notice : public juce::Component,
               private juce::Timer
{
public:
    static constexpr int shownForMs = 8000;

    Notice();

    void show (const juce::String& message);
    void dismiss();

    /** The message shown now; empty when hidden. */
    juce::String getMessage() const { return isVisible() ? message : juce::String(); }

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void timerCallback() override { dismiss(); }

    juce::String message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Notice)
};
} // namespace vorrels::ui
