/*
 * Tests the look-and-feel's text-button font rule, its painted buttons and combo boxes, its role
 * fonts and its popup-menu arrows. Each painting test attaches the look-and-feel to a real
 * component and renders it with UiTestBench::paint. It then compares the result either pixel for
 * pixel with an image drawn straight from the theme painters, or with colours sampled at chosen
 * points. Each painting test detaches the look-and-feel with setLookAndFeel (nullptr) once it has
 * sampled the image.
 */
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Theme.h"
#include "ui/UiTestBench.h"

#include <gtest/gtest.h>

using namespace vorrels::ui;
using vorrels::test::UiTestBench;

namespace
{
// Components are declared after the look-and-feel, so they let go of it first.
struct LookAndFeelTest : public ::testing::Test
{
    // The single instance every test in the fixture attaches its components to.
    LookAndFeel lookAndFeel;
};

// makeRoleFont gives a role's own height, so the expected fonts need a way to ask for the same
// role at the height the rule picks.
juce::Font roleFontAt (theme::FontRole role, float height)
{
    auto font = theme::makeRoleFont (role);
    font.setHeight (height);
    return font;
}

// The brightest pixel inside area, by its sum of channels.
juce::Colour brightest (const juce::Image& image, juce::Rectangle<int> area)
{
    // Seeding with the top-left pixel means an area whose pixels are all equal returns that pixel.
    // The strict comparison below keeps the first pixel found in row order when sums tie. Alpha is
    // not part of the sum.
    juce::Colour best = image.getPixelAt (area.getX(), area.getY());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);

            if (c.getRed() + c.getGreen() + c.getBlue() > best.getRed() + best.getGreen() + best.getBlue())
                best = c;
        }

    return best;
}
} // namespace

// The table pins the rule. At 25 px and up, text gets Body 14 unless it is at most 2 characters,
// or short text of capitals, digits and signs; those get Caption 10. From 20 to 24 px every text
// gets Caption 10. Below 20 px the Caption height is height - 8, raised to at least 8: at 19 px
// that is 11, at 12 px 12 - 8 = 4 becomes 8.
TEST_F (LookAndFeelTest, TextButtonFontByHeightAndText)
{
    // One row per button: its height in pixels, its text, and the role and font height the
    // look-and-feel must choose.
    const struct
    {
        int height;
        const char* text;
        theme::FontRole role;
        float fontHeight;
    } cases[] = {
        { 30, "Browse presets", theme::Body, 14 },  // mixed case, longer than 5
        { 30, "BROWSE", theme::Body, 14 },          // capitals, but 6 characters
        { 30, "Save", theme::Body, 14 },            // short, but not capitals
        { 30, "ON", theme::Caption, 10 },
        { 30, "LIN", theme::Caption, 10 },
        { 30, "1/16", theme::Caption, 10 },         // digits and signs count as capitals
        { 30, "LOAD", theme::Caption, 10 },
        { 30, "", theme::Caption, 10 },
        { 30, "ab", theme::Caption, 10 },           // at most 2 characters
        { 25, "Browse presets", theme::Body, 14 },
        { 24, "Browse presets", theme::Caption, 10 },
        { 24, "BROWSE", theme::Caption, 10 },
        { 20, "Save", theme::Caption, 10 },
        { 19, "Save", theme::Caption, 11 },         // below 20: height - 8
        { 18, "Browse presets", theme::Caption, 10 },
        { 18, "ON", theme::Caption, 10 },
        { 12, "LIN", theme::Caption, 8 },
        { 10, "LIN", theme::Caption, 8 },           // never under 8
    };

    for (const auto& c : cases)
    {
        // Names the failing row by its height and text, since every row runs the same checks.
        SCOPED_TRACE (juce::String (c.height) + " px, \"" + c.text + "\"");
        juce::TextButton button (c.text);
        const auto font = lookAndFeel.getTextButtonFont (button, c.height);
        EXPECT_EQ (font, roleFontAt (c.role, c.fontHeight));
        // Font equality compares the font's description; this also requires the very typeface
        // object the role's font carries.
        EXPECT_EQ (font.getTypefacePtr().get(), theme::makeRoleFont (c.role).getTypefacePtr().get());
    }
}

// The expected image is the theme chip for the same flags, with the text centred in Caption 10.
// The text is textBright when hovered, pressed or on, plain text otherwise, and textDisabled when
// disabled, even when on.
TEST_F (LookAndFeelTest, TextButtonPaintsChipAndTextForItsState)
{
    const struct
    {
        const char* name;
        bool on, enabled, over, down;
        juce::Colour textColour;
    } cases[] = {
        { "plain", false, true, false, false, theme::text },
        { "hovered", false, true, true, false, theme::textBright },
        { "pressed", false, true, true, true, theme::textBright },
        { "on", true, true, false, false, theme::textBright },
        { "on and disabled", true, false, false, false, theme::textDisabled },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TextButton button ("LIN");
        button.setLookAndFeel (&lookAndFeel);
        button.setBounds (0, 0, 60, 18);
        button.setClickingTogglesState (true);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        // Sets the state directly instead of moving a mouse. Down wins over over, so the pressed
        // row, which is both, paints as buttonDown.
        button.setState (c.down ? juce::Button::buttonDown : c.over ? juce::Button::buttonOver : juce::Button::buttonNormal);

        const auto image = UiTestBench::paint (button);
        const auto expected = UiTestBench::paint (60, 18, [&] (juce::Graphics& g)
        {
            // The focus flag is false: these buttons are never focused.
            theme::paintChipBackground (g, { 0.0f, 0.0f, 60.0f, 18.0f }, c.over, c.down, c.on, false, c.enabled);
            g.setColour (c.textColour);
            g.setFont (roleFontAt (theme::Caption, 10.0f));
            // The text box is the 60 px button inset 8 px on each side: 60 - 16 = 44.
            g.drawFittedText ("LIN", { 8, 0, 44, 18 }, juce::Justification::centred, 1, 0.0f);
        });

        // A tolerance of 0: the button must match the reference exactly.
        EXPECT_EQ (UiTestBench::differingPixels (image, expected, 0), 0);
        button.setLookAndFeel (nullptr);
    }
}

// Samples three places: the left edge at mid-height, the top strip on row 1 and the text.
TEST_F (LookAndFeelTest, DisabledToggleButtonThatIsOnHasTheFaintOutlineAndDisabledText)
{
    juce::TextButton button ("LIN");
    button.setLookAndFeel (&lookAndFeel);
    button.setBounds (0, 0, 60, 18);
    button.setToggleState (true, juce::dontSendNotification);
    button.setEnabled (false);

    const auto image = UiTestBench::paint (button);
    // The on body: raised brightened (PaintersTest pins this literal), tinted with accentTint,
    // then darkened by the disabled overlay.
    const auto body = juce::Colour (0xff2a3035).overlaidWith (theme::accentTint).overlaidWith (theme::disabledOverlay);
    // The outline here is the faint border over the body, not the accent one an enabled on chip
    // gets.
    EXPECT_LE (UiTestBench::colourDistance (image.getPixelAt (0, 9), body.overlaidWith (theme::border.withAlpha ((juce::uint8) 71))), 2);
    EXPECT_LE (UiTestBench::colourDistance (image.getPixelAt (30, 1), theme::accentDeep.overlaidWith (theme::disabledOverlay)), 2);

    // The text's most covered pixels are the disabled text colour, nowhere near the bright one.
    const auto textInk = brightest (image, { 8, 3, 44, 12 });
    // The brightest pixel is the most covered by the glyphs. Anti-aliasing blends it with the
    // body, hence the looser limit of 24.
    EXPECT_LE (UiTestBench::colourDistance (textInk, theme::textDisabled), 24) << textInk.toDisplayString (true);
    button.setLookAndFeel (nullptr);
}

// The label takes x 8 to 98 of the 120 px box, inset 1 px top and bottom, which leaves the
// right-hand part for the chevron. The chevron is found as the box of every pixel that differs by
// more than 8 from a bare chip painted with the same enabled flag.
TEST_F (LookAndFeelTest, ComboBoxTextPlaceAndChevron)
{
    for (bool enabled : { true, false })
    {
        SCOPED_TRACE (enabled ? "enabled" : "disabled");
        juce::ComboBox box;
        box.setLookAndFeel (&lookAndFeel);
        box.setBounds (0, 0, 120, 24);
        box.setEnabled (enabled);

        juce::Label* label = nullptr;

        // Scans the box's children for its text label; if there were several Labels the last one
        // found would be checked.
        for (auto* child : box.getChildren())
            if (auto* asLabel = dynamic_cast<juce::Label*> (child))
                label = asLabel;

        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (8, 1, 90, 22));
        EXPECT_EQ (label->getFont(), theme::makeRoleFont (theme::Value));
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centredLeft));

        // With no item chosen, all that differs from the bare chip is the chevron.
        const auto image = UiTestBench::paint (box);
        const auto chip = UiTestBench::paint (120, 24, [&] (juce::Graphics& g)
        {
            theme::paintChipBackground (g, { 0.0f, 0.0f, 120.0f, 24.0f }, false, false, false, false, enabled);
        });

        juce::Rectangle<int> chevron;

        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 120; ++x)
                if (UiTestBench::colourDistance (image.getPixelAt (x, y), chip.getPixelAt (x, y)) > 8)
                    chevron = chevron.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : chevron.getUnion ({ x, y, 1, 1 });

        EXPECT_GE (chevron.getX(), 101);
        EXPECT_LE (chevron.getRight(), 111);
        EXPECT_GE (chevron.getY(), 9);
        EXPECT_LE (chevron.getBottom(), 16);
        // At least 8 px wide, so the found region is a whole chevron and not a few stray pixels.
        EXPECT_GE (chevron.getWidth(), 8);

        const auto ink = brightest (image, chevron);
        const auto wanted = enabled ? theme::text : theme::textDisabled;
        // Compares the chevron's brightest pixel with text or textDisabled; anti-aliasing on a
        // shape this small needs the wide limit of 40.
        EXPECT_LE (UiTestBench::colourDistance (ink, wanted), 40) << ink.toDisplayString (true);
        box.setLookAndFeel (nullptr);
    }
}

// Title for alert titles; Body for alert messages, alert windows and popup menus; Value for combo
// boxes and slider popups.
TEST_F (LookAndFeelTest, FontsOfAlertsMenusLabelsAndSliderPopups)
{
    EXPECT_EQ (lookAndFeel.getAlertWindowTitleFont(), theme::makeRoleFont (theme::Title));
    EXPECT_EQ (lookAndFeel.getAlertWindowMessageFont(), theme::makeRoleFont (theme::Body));
    EXPECT_EQ (lookAndFeel.getAlertWindowFont(), theme::makeRoleFont (theme::Body));
    EXPECT_EQ (lookAndFeel.getPopupMenuFont(), theme::makeRoleFont (theme::Body));

    juce::ComboBox box;
    EXPECT_EQ (lookAndFeel.getComboBoxFont (box), theme::makeRoleFont (theme::Value));

    juce::Slider slider;
    EXPECT_EQ (lookAndFeel.getSliderPopupFont (slider), theme::makeRoleFont (theme::Value));

    juce::Label label;
    label.setFont (theme::makeRoleFont (theme::Micro));
    // For a label, the look-and-feel hands back the font set on the label, shown here with Micro,
    // instead of a role of its own.
    EXPECT_EQ (lookAndFeel.getLabelFont (label), theme::makeRoleFont (theme::Micro));
}

// A menu item whose own text ends with "▸" shows that one arrow, not JUCE's as well; other sub-menus
// keep JUCE's arrow.
TEST_F (LookAndFeelTest, SubMenuItemShowsOneArrow)
{
    // Paints one 220 by 24 item that is not a separator, is active, is not highlighted, is not
    // ticked, and has no shortcut, icon or text colour; only the text and the sub-menu flag vary.
    const auto paintItem = [this] (const juce::String& text, bool hasSubMenu)
    {
        return UiTestBench::paint (220, 24, [&] (juce::Graphics& g)
        {
            lookAndFeel.drawPopupMenuItem (g, { 0, 0, 220, 24 }, false, true, false, false, hasSubMenu, text, {}, nullptr, nullptr);
        });
    };

    const auto own = juce::String::fromUTF8 ("Modulate from \xe2\x96\xb8");
    EXPECT_EQ (UiTestBench::differingPixels (paintItem (own, true), paintItem (own, false)), 0);
    // Plain text with a sub-menu still gets the framework's arrow: more than 10 pixels differ from
    // the same item without one.
    EXPECT_GT (UiTestBench::differingPixels (paintItem ("Modulate from", true), paintItem ("Modulate from", false)), 10);
}
