#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorrels::ui
{
/**
    Gives JUCE's stock controls (text buttons, combo boxes, labels, the slider's value pop-up, alert
    windows, pop-up menus) the theme's chip backgrounds and font roles. Sets no colour ids: whatever
    it does not paint keeps LookAndFeel_V4's colours. The editor owns one and installs it on itself,
    and the application installs one as the default look of every window; it must be removed from
    every component before it is destroyed. Message thread.
*/
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel() = default;

    /** Installed as the application's default look, it gives every text drawn in JUCE's default faces
        (dialog fields, file lists, the audio settings) the theme's faces and their fallback for other
        scripts: the book face, its italic, or the bold face for a bold font. Other names keep their face. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    /** Told of every alert window this look makes (message boxes, the file dialog's overwrite question),
        with the component it belongs to (may be null), before the window is shown. The window is laid
        out by theme::AlertLayout by then. */
    std::function<void (juce::AlertWindow&, juce::Component* associatedComponent)> onAlertWindowCreated;

    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The colour of a text button's text: disabled, highlighted or toggled on, or plain. */
    static juce::Colour buttonTextColour (const juce::Button&, bool shouldDrawButtonAsHighlighted);

    /** Draws as theme::AlertLayout lays out: the icon and every line of the text inside the dialog. */
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    juce::Font getPopupMenuFont() override;

    /** An item whose text ends with its own sub-menu arrow ("▸") gets no second arrow from JUCE. */
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;

    juce::Font getSliderPopupFont (juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
} // namespace vorrels::ui
