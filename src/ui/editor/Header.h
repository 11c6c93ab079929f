#pragma once

#include "ui/editor/PresetNavStrip.h"
#include "ui/editor/TabButton.h"
#include "ui/widgets/KnobAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace vorrels::ui
{
/** "OCT 0" for index 2 of the octave choices; "OCT −2", "OCT −1", "OCT +1", "OCT +2" around it. */
juce::String octaveLabelText (int index);

/**
    The bar across the top of the editor: diamond and wordmark, the preset strip, the A/B chip, then
    from the right the octave display with its step chips, GLIDE, LEGATO, MASTER and the settings
    button. The controls are bound to the parameter state; everything else goes out through the
    callbacks the editor fills (an empty one does nothing). The octave display follows "octave"
    through a listener that only posts its refresh. Message thread.
*/
class Header : public juce::Component
{
public:
    /** Every parameter id this looks up by name, for the check that the layout holds each. */
    static juce::StringArray parameterIds();

    explicit Header (juce::AudioProcessorValueTreeState& state);
    ~Header() override;

    std::function<void()> onPreviousPreset, onNextPreset, onBrowse, onSettings;

    /** Forwarded to the preset strip, which repaints only on a change. */
    void setPresetInfo (int number, int count);
    void setPresetName (const juce::String& name);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Shows which comparison slot is chosen. It only changes its own display: there is no second
        set of parameter values to compare. */
    class ABChip : public juce::Component
    {
    public:
        ABChip();

        bool isShowingA() const noexcept { return showingA; }

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        bool keyPressed (const juce::KeyPress&) override;

    private:
        bool showingA = true;
        bool hovered = false;
        bool pressed = false;
    };

    /** The "−1" and "+1" octave chips. */
    class StepChip : public juce::Button
    {
    public:
        explicit StepChip (const juce::String& chipText);
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    /** The gear that opens the settings panel. */
    class SettingsButton : public juce::Button
    {
    public:
        SettingsButton();
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    /** Follows "octave"; may be called on any thread, so it only posts the refresh. */
    class OctaveListener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        OctaveListener (Header& header, juce::AudioProcessorValueTreeState& state);
        ~OctaveListener() override;
        void parameterChanged (const juce::String& parameterID, float newValue) override;

    private:
        Header& header;
        juce::AudioProcessorValueTreeState& state;
    };

    juce::AudioProcessorValueTreeState& parameterState;

    // Children, public: the editor fills the strip's callbacks, tests reach the rest.
    widgets::PresetNavStrip presetStrip;
    ABChip abChip;
    StepChip octaveDownChip { juce::String::fromUTF8 ("\xe2\x88\x92" "1") }; // "−1"
    StepChip octaveUpChip { "+1" };
    juce::Label octaveLabel;
    std::unique_ptr<widgets::KnobWidget> glideKnob;
    widgets::TabButton legatoButton { "LEGATO" };
    std::unique_ptr<widgets::KnobWidget> masterKnob;
    SettingsButton settingsButton;

    const std::vector<int>& getDividerXs() const noexcept { return dividerXs; }

private:
    void stepOctave (int delta);
    void refreshOctaveLabel();

    std::unique_ptr<widgets::KnobAttachment> glideAttachment, masterAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> legatoAttachment;
    std::unique_ptr<OctaveListener> octaveListener;
    std::vector<int> dividerXs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};
} // namespace vorrels::ui
