#pragma once

#include "ui/theme/SymbolButtonLook.h"

#include "ui/widgets/BipolarBar.h"
#include "ui/widgets/SegCell.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vorrels::ui::widgets
{
/**
    One modulation slot as a row: number, status dot, source button, destination box, amount bar,
    "LIN" and "EXP" curve cells and a clear button. It binds to nothing itself: its owner fills the
    destination box, connects the buttons and pushes the slot's state in through the setters.
    Message thread.
*/
class RoutingRow : public juce::Component
{
public:
    RoutingRow();

    /** Called when the clear button is clicked. */
    std::function<void()> onClear;

    void setSlotNumber (int n);
    void setActive (bool flag);

    /** An empty slot shows no dot, source button or amount bar, and "--" in the destination box. */
    void setEmpty (bool flag);

    /** Clamped to −1..1. */
    void setAmount (float amount);
    void setSourceText (const juce::String& text);

    int getSlotNumber() const noexcept { return slotNumber; }
    bool isActive() const noexcept { return active; }
    bool isEmpty() const noexcept { return empty; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    int slotNumber = 1;
    bool active = false;
    bool empty = true;
    SymbolButtonLook symbolButtonLook; // outlives the clear button

public:
    // The owner sets their handlers, items and toggle states.
    juce::TextButton sourceButton;
    juce::ComboBox destinationBox;
    BipolarBar amountBar;
    std::unique_ptr<SegCell> linCell;
    std::unique_ptr<SegCell> expCell;
    juce::TextButton clearButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoutingRow)
};
} // namespace vorrels::ui::widgets
