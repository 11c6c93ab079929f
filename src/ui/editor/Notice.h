#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorrels::ui
{
/**
    One short message for the user: a failed save, a file that was not loaded. A small card above the
    footer with a red-pink stripe; it stays until clicked or for shownForMs, and a new message replaces
    the one shown. It never takes the keyboard focus. Its text wraps (long paths break too); the owner
    gives it the height heightFor asks, and in a smaller card the text is set smaller. Message thread.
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

    /** The height that holds the message shown (or last shown) whole in a card this wide; at least
        minimumHeight. */
    int heightFor (int width) const;
    static constexpr int minimumHeight = 48;

    /** The message laid out in the card's text area as paint draws it, and that area. */
    juce::TextLayout layOutText (juce::Rectangle<int>& area) const;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void timerCallback() override { dismiss(); }

    juce::String message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Notice)
};
} // namespace vorrels::ui
