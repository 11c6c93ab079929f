#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorrels::ui::widgets
{
/**
    A chip-shaped toggle whose name is its text, drawn upper-case in the Heading role; lit while on.
    Used for LEGATO in the header and for the settings panel's display-scale buttons.
*/
class TabButton : public juce::Button
{
public:
    explicit TabButton (const juce::String& name);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabButton)
};
} // namespace vorrels::ui::widgets
