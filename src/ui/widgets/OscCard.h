#pragma once

#include "ui/widgets/AdsrRow.h"
#include "ui/widgets/KnobAttachment.h"
#include "ui/widgets/ValueChip.h"
#include "ui/widgets/WaveCell.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class VorrelsAudioProcessor;

namespace vorrels::ui::widgets
{
/**
    The card of one phase-distortion oscillator: title, eight wave cells (the ninth waveform, "pwm",
    has none), the DCW envelope strip, its A/D/S/R chips, and the DCW, LEVEL and DRIFT knobs with their
    chips. The knobs are wired to the modulation matrix and MIDI learn. Message thread; the wave
    listener may be called on any thread and only posts the cells' refresh.
*/
class OscCard : public juce::Component
{
public:
    /** Every parameter id the card of oscillator oscNumber looks up by name, for the check that the
        layout holds each. */
    static juce::StringArray parameterIds (int oscNumber);

    OscCard (VorrelsAudioProcessor& processor, int oscNumber);
    ~OscCard() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Lights the cell of the wave parameter's current index (none for an index without a cell). */
    void syncWaveCells();

    /** Sets the wave parameter to an index in one change gesture; nothing when it is already there. */
    void selectWave (int index);

    WaveCell& getWaveCell (int index) { return *waveCells[(size_t) index]; }
    AdsrRow& getEnvelope() { return *dcwEnvelope; }
    ValueChip& getAttackChip() { return *attackChip; }
    ValueChip& getDecayChip() { return *decayChip; }
    ValueChip& getSustainChip() { return *sustainChip; }
    ValueChip& getReleaseChip() { return *releaseChip; }
    KnobWidget& getDcwKnob() { return *dcwKnob; }
    KnobWidget& getLevelKnob() { return *levelKnob; }
    KnobWidget& getDriftKnob() { return *driftKnob; }
    ValueChip& getDcwChip() { return *dcwChip; }
    ValueChip& getLevelChip() { return *levelChip; }
    ValueChip& getDriftChip() { return *driftChip; }
    int getRadioGroupId() const noexcept { return radioGroupId; }

private:
    class WaveListener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit WaveListener (OscCard& c) : card (&c) {}
        void parameterChanged (const juce::String&, float) override;

    private:
        OscCard* card;
    };

    juce::AudioProcessorValueTreeState* state = nullptr;
    int oscNumber = 1;
    juce::StringArray ids; // parameterIds (oscNumber), indexed by the .cpp's BoundId
    std::array<std::unique_ptr<WaveCell>, 8> waveCells;
    int radioGroupId = 0;
    std::unique_ptr<WaveListener> waveListener;
    std::unique_ptr<AdsrRow> dcwEnvelope;
    std::unique_ptr<ValueChip> attackChip, decayChip, sustainChip, releaseChip;
    std::unique_ptr<KnobWidget> dcwKnob, levelKnob, driftKnob;
    std::unique_ptr<ValueChip> dcwChip, levelChip, driftChip;
    std::unique_ptr<KnobAttachment> dcwAttachment, levelAttachment, driftAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscCard)
};
} // namespace vorrels::ui::widgets
