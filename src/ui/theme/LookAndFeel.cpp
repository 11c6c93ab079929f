/*
 * Points JUCE's stock controls at the theme's painters and font roles. Buttons and combo boxes are
 * filled by paintChipBackground, and their fonts come from makeRoleFont roles. An alert window is
 * first built by LookAndFeel_V4, then sized by AlertLayout::fit, and only after that passed to
 * onAlertWindowCreated. Its painting goes to AlertLayout::paint, which ignores the text area and
 * layout that JUCE passes in. Fonts that ask for JUCE's default faces are swapped for the embedded
 * ones.
 */
#include "ui/theme/LookAndFeel.h"

#include "ui/theme/AlertLayout.h"
#include "ui/theme/Theme.h"

namespace vorrels::ui
{
namespace
{
// For example, "ON" at height 30 gives Caption because of its length, "LOAD" gives Caption as
// short capitals, and "Load preset" at height 30 gives Body. Any button 24 pixels tall or less
// gets Caption.
theme::FontRole textButtonRole (const juce::String& text, int buttonHeight)
{
    // Short capitals ("ON", "1/16", "LOAD") read as captions even on tall buttons.
    const auto length = text.length();
    // Text with no letters, such as "1/16", equals its upper case, so it counts as capitals.
    const bool shortCapitals = length <= 5 && text == text.toUpperCase();

    return (buttonHeight <= 24 || shortCapitals || length <= 2) ? theme::Caption : theme::Body;
}
} // namespace

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    theme::paintChipBackground (g, button.getLocalBounds().toFloat(),
                                shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown,
                                button.getToggleState(), button.hasKeyboardFocus (false), button.isEnabled());
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    auto font = theme::makeRoleFont (textButtonRole (button.getButtonText(), buttonHeight));

    // Small buttons keep a 4-pixel margin above and below their text, down to an 8-pixel floor.
    if (buttonHeight < 20)
        font.setHeight ((float) juce::jmax (buttonHeight - 8, 8));

    return font;
}

juce::Colour LookAndFeel::buttonTextColour (const juce::Button& button, bool shouldDrawButtonAsHighlighted)
{
    // Disabled is checked first, so a disabled button that is toggled on still gets the disabled
    // colour.
    if (! button.isEnabled())
        return theme::textDisabled;
    if (shouldDrawButtonAsHighlighted || button.getToggleState())
        return theme::textBright;
    return theme::text;
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                  bool shouldDrawButtonAsHighlighted, bool)
{
    g.setColour (buttonTextColour (button, shouldDrawButtonAsHighlighted));
    g.setFont (getTextButtonFont (button, button.getHeight()));

    constexpr int sideMargin = 8;
    // A button narrower than 16 pixels gets a zero-width text area rather than a negative one.
    // Text that does not fit is squeezed onto a single line.
    g.drawFittedText (button.getButtonText(),
                      { sideMargin, 0, juce::jmax (button.getWidth() - 2 * sideMargin, 0), juce::jmax (button.getHeight(), 0) },
                      juce::Justification::centred, 1, 0.0f);
}

juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto& name = font.getTypefaceName();
    if (name == juce::Font::getDefaultSansSerifFontName() || name == juce::Font::getDefaultSerifFontName())
    {
        // Bold is checked before italic, so a bold italic font gets the bold face. If the embedded
        // face cannot be made, JUCE's own lookup below is used.
        const auto face = font.isBold() ? theme::Bold : (font.isItalic() ? theme::BookItalic : theme::Book);
        if (auto typeface = theme::getEmbeddedTypeface (face))
            return typeface;
    }
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

juce::AlertWindow* LookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                   const juce::String& button1, const juce::String& button2,
                                                   const juce::String& button3, juce::MessageBoxIconType iconType,
                                                   int numButtons, juce::Component* associatedComponent)
{
    auto* window = juce::LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                            numButtons, associatedComponent);
    // The alert is fitted before the hook runs, so the hook sees its final size and position.
    if (window != nullptr)
        theme::AlertLayout::fit (*window, associatedComponent);
    if (window != nullptr && onAlertWindowCreated)
        onAlertWindowCreated (*window, associatedComponent);
    return window;
}

void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                juce::TextLayout&)
{
    theme::AlertLayout::paint (g, alert);
}

juce::Font LookAndFeel::getAlertWindowTitleFont() { return theme::makeRoleFont (theme::Title); }
juce::Font LookAndFeel::getAlertWindowMessageFont() { return theme::makeRoleFont (theme::Body); }
juce::Font LookAndFeel::getAlertWindowFont() { return theme::makeRoleFont (theme::Body); }
juce::Font LookAndFeel::getPopupMenuFont() { return theme::makeRoleFont (theme::Body); }

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable* icon, const juce::Colour* textColour)
{
    constexpr juce::juce_wchar ownArrow = 0x25b8; // "▸"
    // Trailing spaces are trimmed first, so "More ▸ " still counts as ending with the arrow.
    const bool drawsOwnArrow = text.trimEnd().getLastCharacter() == ownArrow;

    // Only the flag that draws JUCE's arrow is cleared; every other argument is passed on
    // unchanged.
    LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked,
                                       hasSubMenu && ! drawsOwnArrow, text, shortcutKeyText, icon, textColour);
}

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                int, int, int, int, juce::ComboBox& box)
{
    // A combo box has no on state, so it never gets the accent tint.
    theme::paintChipBackground (g, { 0.0f, 0.0f, (float) width, (float) height },
                                box.isMouseOverOrDragging(), isButtonDown, false,
                                box.hasKeyboardFocus (false), box.isEnabled());

    // A thin chevron, 8 pixels wide, ending 10 pixels from the right edge.
    const auto w = (float) width;
    // For example, at width 120 and height 24 the chevron runs through (102, 10), (106, 14) and
    // (110, 10).
    const auto midY = (float) height / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (w - 18.0f, midY - 2.0f);
    chevron.lineTo (w - 14.0f, midY + 2.0f);
    chevron.lineTo (w - 10.0f, midY - 2.0f);

    g.setColour (box.isEnabled() ? theme::text : theme::textDisabled);
    g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&) { return theme::makeRoleFont (theme::Value); }

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Leaves 30 pixels on the right for the chevron.
    label.setBounds (8, 1, box.getWidth() - 30, box.getHeight() - 2);
    // The label's font is set here, so every combo box text follows the Value role.
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (juce::Justification::centredLeft); // repaints only on a change
}

// Returns the font the label already holds, for example the one set by configureLabel, so this
// look does not replace it.
juce::Font LookAndFeel::getLabelFont (juce::Label& label) { return label.getFont(); }

juce::Font LookAndFeel::getSliderPopupFont (juce::Slider&) { return theme::makeRoleFont (theme::Value); }
} // namespace vorrels::ui
