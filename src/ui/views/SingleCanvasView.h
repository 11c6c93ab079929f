#pragma once

#include "ui/widgets/DetuneBar.h"
#include "ui/widgets/DriveCard.h"
#include "ui/widgets/LfoCard.h"
#include "ui/widgets/NoiseStrip.h"
#include "ui/widgets/OscCard.h"
#include "ui/widgets/SourceLists.h"
#include "ui/widgets/SubStrip.h"
#include "ui/widgets/VoiceFilterPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class VorrelsAudioProcessor;

namespace vorrels::ui::views
{
/**
    The synth page: every sound control in three columns. Left, the two oscillator cards with the
    detune bar between them and the sub and noise strips below; middle, the scope and filter over the
    drive card; right, the LFO card, the envelope and MIDI modulation sources and the button that opens
    the modulation matrix. The page only creates, places and owns its children; each binds itself to
    its parameters. Message thread only.
*/
class SingleCanvasView : public juce::Component
{
public:
    explicit SingleCanvasView (VorrelsAudioProcessor& processor);
    ~SingleCanvasView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Asks the owner to open the modulation matrix; empty makes the matrix button do nothing. */
    std::function<void()> onOpenMatrix;

    /** "EXPAND MATRIX  ↗": fires the page's onOpenMatrix. */
    class MatrixButton : public juce::Button
    {
    public:
        MatrixButton();
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    widgets::OscCard& getOsc1Card() noexcept { return *osc1Card; }
    widgets::OscCard& getOsc2Card() noexcept { return *osc2Card; }
    widgets::DetuneBar& getDetuneBar() noexcept { return *detuneBar; }
    widgets::SubStrip& getSubStrip() noexcept { return *subStrip; }
    widgets::NoiseStrip& getNoiseStrip() noexcept { return *noiseStrip; }
    widgets::VoiceFilterPanel& getFilterPanel() noexcept { return *filterPanel; }
    widgets::DriveCard& getDriveCard() noexcept { return *driveCard; }
    widgets::LfoCard& getLfoCard() noexcept { return *lfoCard; }
    widgets::EnvelopeSourceList& getEnvelopeSources() noexcept { return *envelopeSources; }
    widgets::MidiSourceGrid& getMidiSources() noexcept { return *midiSources; }
    MatrixButton& getMatrixButton() noexcept { return *matrixButton; }

private:
    std::unique_ptr<widgets::OscCard> osc1Card;
    std::unique_ptr<widgets::OscCard> osc2Card;
    std::unique_ptr<widgets::DetuneBar> detuneBar;
    std::unique_ptr<widgets::SubStrip> subStrip;
    std::unique_ptr<widgets::NoiseStrip> noiseStrip;
    std::unique_ptr<widgets::VoiceFilterPanel> filterPanel;
    std::unique_ptr<widgets::DriveCard> driveCard;
    std::unique_ptr<widgets::LfoCard> lfoCard;
    std::unique_ptr<widgets::EnvelopeSourceList> envelopeSources;
    std::unique_ptr<widgets::MidiSourceGrid> midiSources;
    std::unique_ptr<MatrixButton> matrixButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleCanvasView)
};
} // namespace vorrels::ui::views
