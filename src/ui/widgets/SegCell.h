#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vorrels::ui::widgets
{
/**
    A toggle cell of a segmented choice ("LIN" | "EXP"): a chip that a click toggles, drawn with its
    text upper-cased in the Heading role. Put cells in one radio group to make them a choice.
    Message thread.
*/
class SegCell : public juce::Button
{
public:
    explicit SegCell (const juce::String& cellText);

    /** Sets the text and resizes the cell to fit it. */
    void setText (const juce::String& cellText);

    /** max(43, width of the text in the Heading role + 24). */
    int preferredWidth() const;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegCell)
};

std::unique_ptr<SegCell> makeSegCell (const juce::String& text);
} // namespace vorrels::ui::widgets
