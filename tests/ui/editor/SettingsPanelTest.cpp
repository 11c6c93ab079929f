/*
 * Checks SettingsPanel's layout, its four scale buttons, its close and reveal callbacks, its fixed
 * texts and its paint. PlacedPanel puts the panel at 740, 72 with size 360 x 568; child bounds are
 * relative to the panel, so that position does not change them. A scale button is lit only through
 * updateScaleButtons, which the editor calls with its current scale, while a click only reports
 * the chosen step through onScaleChosen.
 */
#include "ui/UiTestBench.h"
#include "ui/editor/DisplayScale.h"
#include "ui/editor/SettingsPanel.h"
#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using vorrels::test::UiTestBench;
using vorrels::ui::widgets::SettingsPanel;
namespace theme = vorrels::ui::theme;

namespace
{
// The toggle state of each scale button in order, for comparing with a list of four bools.
std::vector<bool> litButtons (const SettingsPanel& panel)
{
    std::vector<bool> lit;
    for (const auto& button : panel.scaleButtons)
        lit.push_back (button.getToggleState());
    return lit;
}

struct PlacedPanel
{
    PlacedPanel() { panel.setBounds (740, 72, 360, 568); }
    SettingsPanel panel;
};
} // namespace

TEST (SettingsPanel, ChildrenAtTheirPlaces)
{
    PlacedPanel placed;
    auto& p = placed.panel;

    // 16 px margins leave x 16 to 344 on the 360 px panel, so full rows are 328 wide; the scale
    // buttons are 79 wide with 4 px gaps (16, 99, 182, 265), and 265 + 79 ends on the margin at
    // 344.
    const struct { juce::Component* child; juce::Rectangle<int> bounds; } cases[] = {
        { &p.closeButton, { 322, 18, 20, 20 } },    { &p.titleLabel, { 16, 20, 304, 16 } },
        { &p.displayLabel, { 16, 56, 328, 16 } },   { &p.scaleButtons[0], { 16, 80, 79, 28 } },
        { &p.scaleButtons[1], { 99, 80, 79, 28 } }, { &p.scaleButtons[2], { 182, 80, 79, 28 } },
        { &p.scaleButtons[3], { 265, 80, 79, 28 } }, { &p.presetsLabel, { 16, 124, 328, 16 } },
        { &p.revealButton, { 16, 148, 328, 28 } },  { &p.aboutLabel, { 16, 192, 328, 16 } },
        { &p.versionLabel, { 16, 216, 328, 16 } },  { &p.libraryLabel, { 16, 232, 328, 16 } },
        { &p.descriptionLabel, { 16, 252, 328, 16 } },
    };

    for (const auto& c : cases)
    {
        // Title and name are printed so a failing line names the child.
        EXPECT_EQ (c.child->getBounds(), c.bounds) << c.child->getTitle() << c.child->getName();
        EXPECT_TRUE (c.child->isVisible());
    }

    // A panel smaller than its margins lays out without negative sizes.
    p.setSize (20, 20);
    for (auto* child : p.getChildren())
        EXPECT_GE (child->getWidth(), 0);
}

TEST (SettingsPanel, ScaleButtonsShowTheCurrentScale)
{
    SettingsPanel panel;
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // The button whose step matches the scale lights, even a float one step above 1.0; scales
    // between steps (1.1), past them (2.0) or NaN light none.
    const struct { float scale; std::vector<bool> lit; } cases[] = {
        { 0.75f, { true, false, false, false } },
        { 1.0f, { false, true, false, false } },
        { std::nextafter (1.0f, 2.0f), { false, true, false, false } }, // float rounding still matches
        { 1.25f, { false, false, true, false } },
        { 1.5f, { false, false, false, true } },
        { 1.1f, { false, false, false, false } },
        { 2.0f, { false, false, false, false } },
        { nan, { false, false, false, false } },
    };

    for (const auto& c : cases)
    {
        panel.updateScaleButtons (c.scale);
        EXPECT_EQ (litButtons (panel), c.lit) << c.scale;
    }
}

TEST (SettingsPanel, ScaleButtonsOfferTheFourSteps)
{
    PlacedPanel placed;
    auto& panel = placed.panel;
    std::vector<float> chosen;
    panel.onScaleChosen = [&] (float s) { chosen.push_back (s); };
    // Starts with the 100 button lit, which the clicks below must not change.
    panel.updateScaleButtons (1.0f);

    const char* texts[] = { "75", "100", "125", "150" };

    for (size_t i = 0; i < panel.scaleButtons.size(); ++i)
    {
        auto& button = panel.scaleButtons[i];
        EXPECT_EQ (button.getButtonText(), texts[i]);
        EXPECT_EQ (button.getTooltip(), juce::String (texts[i]) + "% editor scale");
        EXPECT_EQ (button.getTitle(), juce::String (texts[i]) + "% editor scale");

        // Clicks through the panel at each button's centre, as a user would.
        UiTestBench::click (panel, button.getBounds().getCentre().toFloat());
    }

    // The clicks report the steps in button order, the same order as displayScaleSteps.
    EXPECT_EQ (chosen, (std::vector<float> (vorrels::ui::displayScaleSteps.begin(), vorrels::ui::displayScaleSteps.end())));

    // A click lights nothing by itself: only the editor's report does.
    EXPECT_EQ (litButtons (panel), (std::vector<bool> { false, true, false, false }));
    // chosen[2] is the third step, so the third button lights.
    panel.updateScaleButtons (chosen[2]);
    EXPECT_EQ (litButtons (panel), (std::vector<bool> { false, false, true, false }));
}

TEST (SettingsPanel, CloseAndRevealFireTheirCallbacksWhenSet)
{
    PlacedPanel placed;
    auto& panel = placed.panel;
    const auto closeAt = panel.closeButton.getBounds().getCentre().toFloat();
    const auto revealAt = panel.revealButton.getBounds().getCentre().toFloat();

    // Empty callbacks: the buttons do nothing.
    UiTestBench::click (panel, closeAt);
    UiTestBench::click (panel, revealAt);
    UiTestBench::click (panel, panel.scaleButtons[0].getBounds().getCentre().toFloat());

    int closes = 0, reveals = 0;
    panel.onClose = [&] { ++closes; };
    panel.onRevealUserPresets = [&] { ++reveals; };
    UiTestBench::click (panel, closeAt);
    UiTestBench::click (panel, revealAt);
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (reveals, 1);

    EXPECT_EQ (panel.closeButton.getButtonText(), juce::String::fromUTF8 ("\xe2\x9c\x95"));
    EXPECT_EQ (panel.closeButton.getTooltip(), "Close settings");
    EXPECT_EQ (panel.revealButton.getButtonText(), "Reveal user folder");
    EXPECT_EQ (panel.revealButton.getTitle(), "Reveal user preset folder");
}

TEST (SettingsPanel, AboutTexts)
{
    SettingsPanel panel;
    EXPECT_EQ (panel.titleLabel.getText(), "SETTINGS");
    EXPECT_EQ (panel.versionLabel.getText(), juce::String ("Vorrels ") + VORRELS_VERSION_STRING);
    EXPECT_EQ (panel.libraryLabel.getText(), "JUCE v7.0.5");
    EXPECT_EQ (panel.descriptionLabel.getText(), juce::String::fromUTF8 ("phase distortion \xc2\xb7 ladder \xc2\xb7 sub."));
    EXPECT_EQ (panel.versionLabel.getJustificationType(), juce::Justification::topLeft);
    // Both start true, so false results come from the label; the version label takes no mouse
    // clicks for itself or its children.
    bool clicks = true, childClicks = true;
    panel.versionLabel.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks);
}

TEST (SettingsPanel, PaintsWellWithBlueLeftEdge)
{
    PlacedPanel placed;
    // Painted with red passed to the bench; the checks expect theme colours where the panel draws,
    // and the panel reports itself opaque.
    const auto image = UiTestBench::paint (placed.panel, juce::Colours::red);
    // Columns 0 and 1 are the modulation edge, column 2 the well, and the last column 359 the
    // border.
    EXPECT_EQ (image.getPixelAt (0, 300), theme::modulation);
    EXPECT_EQ (image.getPixelAt (1, 300), theme::modulation);
    EXPECT_EQ (image.getPixelAt (2, 300), theme::well);
    EXPECT_EQ (image.getPixelAt (359, 300), theme::border);
    EXPECT_TRUE (placed.panel.isOpaque());

    // The close button's cross spans most of the 20 px button, not a squeezed dot.
    const juce::Rectangle<int> inside { 325, 21, 14, 14 };
    const auto chip = image.getPixelAt (inside.getX(), inside.getY());
    EXPECT_GE (UiTestBench::inkBounds (image, chip, inside, 24).getWidth(), 6);
}
