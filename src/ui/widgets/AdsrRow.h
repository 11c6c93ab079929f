#pragma once

#include "ui/widgets/KnobAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace vorrels::ui::widgets
{
/**
    The shape of an envelope given by four parameter ids (attack, decay, sustain, release), drawn from
    their normalised values, and, when at least 52 px high, four knobs that edit them. Under 52 px it is
    a strip with the shape only (as on the oscillator cards). A change of one of the four parameters
    posts a refresh, which repaints the shape band only when a value moved; with nothing changing,
    nothing ticks and nothing paints. Message thread.
*/
class AdsrRow : public juce::Component,
                private juce::AsyncUpdater,
                private juce::AudioProcessorValueTreeState::Listener
{
public:
    AdsrRow (juce::AudioProcessorValueTreeState& state, const juce::String& attackId, const juce::String& decayId,
             const juce::String& sustainId, const juce::String& releaseId);
    ~AdsrRow() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Takes the parameters' values and repaints the band when one moved; returns whether it did. */
    bool refresh();

    KnobWidget& getKnob (int index) { return *knobs[(size_t) index]; }

private:
    void handleAsyncUpdate() override { refresh(); }
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    juce::AudioProcessorValueTreeState& state;
    juce::StringArray ids;
    std::array<juce::RangedAudioParameter*, 4> params {};
    std::array<std::unique_ptr<KnobWidget>, 4> knobs;
    std::array<std::unique_ptr<KnobAttachment>, 4> attachments;
    std::array<float, 4> shownValues { -1.0f, -1.0f, -1.0f, -1.0f }; // normalised, -1 until the first poll

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdsrRow)
};
} // namespace vorrels::ui::widgets
