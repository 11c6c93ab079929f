/*
 * Builds the settings overlay's children, stacks them from the top in captioned sections, and
 * paints its background. Its buttons only forward to onClose, onScaleChosen and
 * onRevealUserPresets. The scale buttons are lit and enabled only through updateScaleButtons,
 * which compares each entry of displayScaleSteps with the reported scale using a tolerant float
 * match. resized carves one shrinking rectangle from the top, so the order of its calls fixes the
 * vertical order of the sections.
 */
#include "ui/editor/SettingsPanel.h"

#include "ui/editor/DisplayScale.h"
#include "ui/theme/Theme.h"

#include <cmath>
#include <limits>

namespace vorrels::ui::widgets
{
namespace
{
// Shared by the four scale buttons, so JUCE keeps at most one of them toggled on.
constexpr int scaleRadioGroup = 7331;
constexpr int margin = 16;
constexpr int captionHeight = 16;
constexpr int sectionGap = 16;
constexpr int captionGap = 8; // between a section's caption and its body

// Equal within float rounding: absolutely near zero, else relative to the larger magnitude.
bool scalesMatch (float a, float b) noexcept
{
    // Infinity matches only an infinity of the same sign, and NaN matches nothing, not even NaN.
    if (! std::isfinite (a) || ! std::isfinite (b))
        return a == b;

    const auto difference = std::abs (a - b);
    // The absolute test covers values near zero, where the relative bound would shrink to nothing.
    // Example: 1.25 and the next float above it differ by about 1.19e-7, under 1.25 × epsilon ≈
    // 1.49e-7, so they match.
    return difference <= std::numeric_limits<float>::min()
        || difference <= std::numeric_limits<float>::epsilon() * juce::jmax (std::abs (a), std::abs (b));
}

// Gives a button keyboard focus and a pointing-hand cursor.
void makeClickable (juce::Button& button)
{
    button.setWantsKeyboardFocus (true);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}
} // namespace

SettingsPanel::SettingsPanel()
{
    const auto caption = theme::makeRoleFont (theme::Caption);

    theme::configureLabel (titleLabel, "SETTINGS", caption, theme::text);
    addAndMakeVisible (titleLabel);

    closeButton.setButtonText (juce::String::fromUTF8 ("\xe2\x9c\x95")); // "✕"
    // symbolButtonLook is declared before closeButton, so it is destroyed after the button and
    // stays valid for the button's whole life.
    closeButton.setLookAndFeel (&symbolButtonLook);
    makeClickable (closeButton);
    closeButton.setTitle ("Close settings");
    closeButton.setTooltip ("Close settings");
    closeButton.setHelpText ("Close the settings panel.");
    // onClose is checked at click time, so the editor may assign it any time after construction.
    closeButton.onClick = [this] { if (onClose) onClose(); };
    addAndMakeVisible (closeButton);

    theme::configureLabel (displayLabel, "DISPLAY", caption, theme::text);
    addAndMakeVisible (displayLabel);

    // displayScaleSteps is read with the same index, so it needs at least as many entries as the
    // four buttons.
    for (size_t i = 0; i < scaleButtons.size(); ++i)
    {
        auto& button = scaleButtons[i];
        const auto step = displayScaleSteps[i];
        // Example: a step of 1.25 gives "125% editor scale".
        const auto percentText = juce::String (juce::roundToInt (100.0f * step)) + "% editor scale";

        button.setRadioGroupId (scaleRadioGroup);
        button.setClickingTogglesState (false); // lit only when the editor reports the scale back
        button.setTitle (percentText);
        button.setTooltip (percentText);
        // The step is captured by value, so each button reports its own scale.
        button.onClick = [this, step] { if (onScaleChosen) onScaleChosen (step); };
        addAndMakeVisible (button);
    }

    theme::configureLabel (presetsLabel, "PRESETS", caption, theme::text);
    addAndMakeVisible (presetsLabel);

    revealButton.setButtonText ("Reveal user folder");
    revealButton.setTitle ("Reveal user preset folder");
    makeClickable (revealButton);
    revealButton.setTooltip ("Reveal user preset folder");
    revealButton.setHelpText ("Open the folder used for user presets.");
    revealButton.onClick = [this] { if (onRevealUserPresets) onRevealUserPresets(); };
    addAndMakeVisible (revealButton);

    theme::configureLabel (aboutLabel, "ABOUT", caption, theme::text);
    addAndMakeVisible (aboutLabel);

    const auto small = theme::makeRoleFont (theme::Small);
    // String-literal concatenation, so the version macro must expand to a literal.
    configureAboutLabel (versionLabel, "Vorrels " VORRELS_VERSION_STRING, small, theme::textMuted);
    configureAboutLabel (libraryLabel, juce::SystemStats::getJUCEVersion(), small, theme::textMuted);
    configureAboutLabel (descriptionLabel, juce::String::fromUTF8 ("phase distortion \xc2\xb7 ladder \xc2\xb7 sub."),
                         small, theme::textMuted);

    for (auto* label : { &versionLabel, &libraryLabel, &descriptionLabel })
        addAndMakeVisible (label);

    // paint fills every pixel, so JUCE need not paint what lies behind the panel.
    setOpaque (true);
}

// The about lines are plain text: top-left aligned, and clicks pass through them to the panel.
void SettingsPanel::configureAboutLabel (juce::Label& label, const juce::String& text, const juce::Font& font,
                                         juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (juce::Justification::topLeft);
    label.setInterceptsMouseClicks (false, false);
}

void SettingsPanel::updateScaleButtons (float scale, float largestScale)
{
    for (size_t i = 0; i < scaleButtons.size(); ++i)
    {
        scaleButtons[i].setToggleState (scalesMatch (scale, displayScaleSteps[i]), juce::dontSendNotification);
        scaleButtons[i].setEnabled (displayScaleSteps[i] <= largestScale || scalesMatch (scale, displayScaleSteps[i]));
    }
}

// Takes captionHeight + captionGap + bodyHeight + sectionGap from the top of area (16 + 8 + 28 +
// 16 = 68 px here). removeFromTop clamps, so a short area just yields empty rectangles.
void SettingsPanel::layoutSection (juce::Rectangle<int>& area, juce::Label& header, int bodyHeight,
                                   const std::function<void (juce::Rectangle<int>)>& layoutBody)
{
    header.setBounds (area.removeFromTop (captionHeight));
    area.removeFromTop (captionGap);
    layoutBody (area.removeFromTop (bodyHeight));
    area.removeFromTop (sectionGap);
}

void SettingsPanel::resized()
{
    // Counted from the top-left even when the panel is too small for its margins.
    juce::Rectangle<int> area { margin, margin, juce::jmax (0, getWidth() - 2 * margin), juce::jmax (0, getHeight() - 2 * margin) };

    constexpr int topRowHeight = 24;
    constexpr int closeSize = 20;
    auto topRow = area.removeFromTop (topRowHeight);
    // The close button sits centred, 20 × 20, in a 24 px square at the row's right end; the title
    // takes the rest of the row, centred vertically at captionHeight.
    closeButton.setBounds (topRow.removeFromRight (topRowHeight).withSizeKeepingCentre (closeSize, closeSize));
    titleLabel.setBounds (topRow.withSizeKeepingCentre (topRow.getWidth(), captionHeight));
    area.removeFromTop (sectionGap);

    constexpr int bodyHeight = 28;
    constexpr int buttonGap = 4;

    layoutSection (area, displayLabel, bodyHeight, [this] (juce::Rectangle<int> row)
    {
        // Four buttons share the row with three gaps between them. Example: a 268 px row gives
        // (268 − 12) / 4 = 64 px each; jmax keeps a narrow row from giving negative widths.
        const auto buttonWidth = juce::jmax (0, (row.getWidth() - 3 * buttonGap) / 4);

        for (size_t i = 0; i < scaleButtons.size(); ++i)
        {
            // The last button takes whatever is left of the row, absorbing the remainder of the
            // integer division.
            const bool last = i + 1 == scaleButtons.size();
            scaleButtons[i].setBounds (last ? row : row.removeFromLeft (buttonWidth));
            row.removeFromLeft (buttonGap);
        }
    });

    layoutSection (area, presetsLabel, bodyHeight, [this] (juce::Rectangle<int> row) { revealButton.setBounds (row); });

    // The about section is laid out by hand because its body is three label rows with an extra
    // gap, not one body of fixed height.
    aboutLabel.setBounds (area.removeFromTop (captionHeight));
    area.removeFromTop (captionGap);
    versionLabel.setBounds (area.removeFromTop (captionHeight));
    libraryLabel.setBounds (area.removeFromTop (captionHeight));
    area.removeFromTop (buttonGap);
    descriptionLabel.setBounds (area.removeFromTop (captionHeight));
}

// A fill in the well colour, a 2 px stripe in the modulation colour down the left edge, and a 1 px
// border line down the right edge.
void SettingsPanel::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (theme::well);
    g.setColour (theme::modulation);
    g.fillRect (0, 0, 2, h);
    g.setColour (theme::border);
    g.fillRect (w - 1, 0, 1, h);
}
} // namespace vorrels::ui::widgets
