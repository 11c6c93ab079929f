#pragma once

#include "ui/widgets/SourceChip.h"

#include <array>
#include <memory>

namespace vorrels::ui::widgets
{
/** The card "ENVELOPES": the DCW envelopes of both oscillators as source chips. */
class EnvelopeSourceList : public juce::Component
{
public:
    explicit EnvelopeSourceList (juce::AudioProcessorValueTreeState& state);

    void paint (juce::Graphics&) override;
    void resized() override;

    std::unique_ptr<SourceChip> dcw1Chip, dcw2Chip;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeSourceList)
};

/** The card "MIDI": velocity, key, mod wheel and aftertouch as source chips in two columns. */
class MidiSourceGrid : public juce::Component
{
public:
    explicit MidiSourceGrid (juce::AudioProcessorValueTreeState& state);

    void paint (juce::Graphics&) override;
    void resized() override;

    std::array<std::unique_ptr<SourceChip>, 4> chips; // VEL, KEY, MOD W, A.T.

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSourceGrid)
};
} // namespace vorrels::ui::widgets
