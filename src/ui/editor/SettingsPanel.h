#pragma once

#include "ui/theme/SymbolButtonLook.h"

#include "ui/editor/TabButton.h"
#include "ui/theme/LookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <limits>

namespace vorrels::ui::widgets
{
/**
    The settings overlay: the four display scales, the button that reveals the user preset folder, and
    the about lines. It changes nothing itself: its buttons fire the callbacks the editor fills, and the
    scale buttons show what the editor reports through updateScaleButtons. Message thread.
*/
class SettingsPanel : public juce::Component
{
public:
    SettingsPanel();

    std::function<void (float)> onScaleChosen;
    std::function<void()> onRevealUserPresets;
    std::function<void()> onClose;

    /** Lights the scale button whose step equals scale (none when no step does), without notifying, and
        enables only the steps up to largestScale (those whose window fits the screen). */
    void updateScaleButtons (float scale, float largestScale = std::numeric_limits<float>::infinity());

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    SymbolButtonLook symbolButtonLook; // outlives the close button

public:
    // Children, public so that the editor's tests and the panel's own can reach them.
    juce::Label titleLabel;
    juce::TextButton closeButton;
    juce::Label displayLabel;
    std::array<TabButton, 4> scaleButtons { TabButton ("75"), TabButton ("100"), TabButton ("125"), TabButton ("150") };
    juce::Label presetsLabel;
    juce::TextButton revealButton;
    juce::Label aboutLabel;
    juce::Label versionLabel, libraryLabel, descriptionLabel;

private:
    static void configureAboutLabel (juce::Label& label, const juce::String& text, const juce::Font& font,
                                     juce::Colour colour);

    /** Header label, then the body of bodyHeight handed to layoutBody, with the gaps between sections. */
    static void layoutSection (juce::Rectangle<int>& area, juce::Label& header, int bodyHeight,
                               const std::function<void (juce::Rectangle<int>)>& layoutBody);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
} // namespace vorrels::ui::widgets
