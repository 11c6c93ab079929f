#pragma once

#include "ui/theme/LookAndFeel.h"

namespace vorrels::ui
{
/**
    The look of a small text button that shows one symbol ("✕"): the shared button text keeps 8 px
    each side, which squeezes a symbol on a 20 px button to a dot, so this look draws the text across
    the button's whole width. Everything else is the shared look's. The owner sets it on the button
    and must keep it alive for as long as the button.
*/
struct SymbolButtonLook : public LookAndFeel
{
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
};
} // namespace vorrels::ui
