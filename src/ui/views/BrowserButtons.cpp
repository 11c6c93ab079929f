/*
 * The three painted buttons of the preset browser. The hairline chip used for sorting and the
 * accent-filled LOAD button share one text-button setup: focusable, a pointing-hand cursor, and a
 * title equal to the text. The star is a toggleable button whose state is set by its owner. Its
 * shape is a ten-point path built from angles, either filled when on or outlined when off. The
 * chip backgrounds and all colours come from the theme.
 */
#include "ui/views/BrowserButtons.h"

#include "ui/theme/Theme.h"

namespace vorrels::ui::views::browser
{
namespace
{
void setUpTextButton (juce::Button& button, const juce::String& buttonText)
{
    button.setButtonText (buttonText);
    button.setWantsKeyboardFocus (true);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The title repeats the text, which gives the button an accessible name.
    button.setTitle (buttonText);
}
} // namespace

//==============================================================================
HairBorderButton::HairBorderButton (const juce::String& buttonText) : juce::Button (buttonText)
{
    setUpTextButton (*this, buttonText);
}

void HairBorderButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const bool enabled = isEnabled();
    theme::paintChipBackground (g, getLocalBounds().toFloat(), isHighlighted, isDown, false,
                                hasKeyboardFocus (false), enabled);

    // The disabled colour wins over highlight, and highlight brightens the normal text.
    g.setColour (! enabled ? theme::textDisabled : (isHighlighted ? theme::textBright : theme::text));
    g.setFont (theme::makeRoleFont (theme::Caption));
    g.drawText (getButtonText().toUpperCase(), getLocalBounds().toFloat(), juce::Justification::centred, true);
}

//==============================================================================
AccentButton::AccentButton (const juce::String& buttonText) : juce::Button (buttonText)
{
    setUpTextButton (*this, buttonText);
}

void AccentButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    // Pressed darkens the accent by 15% and takes precedence over hover, which brightens it by 5%.
    auto fill = theme::accent;
    if (isDown)
        fill = fill.darker (0.15f);
    else if (isHighlighted)
        fill = fill.brighter (0.05f);

    const auto bounds = getLocalBounds().toFloat();
    g.setColour (fill);
    g.fillRoundedRectangle (bounds, 2.0f);

    // The outline is inset half a pixel, so a stroke centred on it stays inside the bounds. The
    // size is clamped at zero for buttons under 1 px.
    const juce::Rectangle<float> outline (0.5f, 0.5f, juce::jmax (bounds.getWidth() - 1.0f, 0.0f),
                                          juce::jmax (bounds.getHeight() - 1.0f, 0.0f));
    // Focus replaces the 1.5 px accent border with a 2 px ring in the focus colour.
    if (hasKeyboardFocus (false))
    {
        g.setColour (theme::focus);
        g.drawRoundedRectangle (outline, 2.0f, 2.0f);
    }
    else
    {
        g.setColour (theme::accent);
        g.drawRoundedRectangle (outline, 2.0f, 1.5f);
    }

    // Text uses the background colour, so it reads as dark on the accent fill.
    g.setColour (isEnabled() ? theme::background : theme::textDisabled);
    g.setFont (theme::makeRoleFont (theme::Heading));
    g.drawText (getButtonText().toUpperCase(), bounds, juce::Justification::centred, true);
}

//==============================================================================
StarButton::StarButton() : juce::Button ("favourite")
{
    setButtonText ("favourite");
    setClickingTogglesState (false); // the browser sets the state from the settings file
    setToggleable (true);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Favourite preset");
}

juce::Path StarButton::starPath (float cx, float cy)
{
    constexpr float pi = 3.1415927f;
    juce::Path star;

    for (int k = 0; k < 10; ++k)
    {
        // Steps are 36 degrees apart, starting at -90 degrees. For k = 0 this gives (cx, cy - 10),
        // the top point, since y grows downward. k = 1 lies 36 degrees further round at radius 4.
        const float angle = (0.2f * (float) k - 0.5f) * pi;
        // Even k are the five outer tips and odd k are the five inner corners.
        const float radius = (k % 2 == 0) ? 10.0f : 4.0f;
        const juce::Point<float> point (cx + radius * std::cos (angle), cy + radius * std::sin (angle));

        if (k == 0)
            star.startNewSubPath (point);
        else
            star.lineTo (point);
    }

    star.closeSubPath();
    return star;
}

void StarButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const bool on = getToggleState();
    const bool enabled = isEnabled();
    theme::paintChipBackground (g, getLocalBounds().toFloat(), isHighlighted, isDown, on, hasKeyboardFocus (false),
                                enabled);

    if (! enabled)
        g.setColour (theme::textDisabled);
    else if (on)
        g.setColour (theme::accent);
    else
        g.setColour (isHighlighted ? theme::textBright : theme::text);

    const auto star = starPath ((float) getWidth() / 2.0f, (float) getHeight() / 2.0f);
    // A favourite is filled, and otherwise the star is drawn as a 1 px mitred outline.
    if (on)
        g.fillPath (star);
    else
        g.strokePath (star, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace vorrels::ui::views::browser
