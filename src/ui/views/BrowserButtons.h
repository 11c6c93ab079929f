#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorrels::ui::views::browser
{
/** The sort button: a chip with a hairline border and its text in capitals. */
class HairBorderButton : public juce::Button
{
public:
    explicit HairBorderButton (const juce::String& buttonText);

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;
};

/** LOAD: dark text on the accent. */
class AccentButton : public juce::Button
{
public:
    explicit AccentButton (const juce::String& buttonText);

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;
};

/** The favourite star. Toggleable, but a click leaves the toggle state to its owner. */
class StarButton : public juce::Button
{
public:
    StarButton();

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

    /** The star's outline around (cx, cy): ten points, outer radius 10, inner 4, first point straight up. */
    static juce::Path starPath (float cx, float cy);
};
} // namespace vorrels::ui::views::browser
