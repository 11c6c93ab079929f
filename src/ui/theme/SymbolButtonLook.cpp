/*
 * Draws a text button's label centred over its full bounds, taking colour and font from the shared
 * look; the pressed flag is ignored.
 */
#include "ui/theme/SymbolButtonLook.h"

namespace vorrels::ui
{
void SymbolButtonLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted, bool)
{
    g.setColour (buttonTextColour (button, shouldDrawButtonAsHighlighted));
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}
} // namespace vorrels::ui
