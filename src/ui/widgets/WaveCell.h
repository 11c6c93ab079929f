#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorrels::ui::widgets
{
/** Tooltip text of a waveform by its item index in the wave choice list; empty for any other index. */
juce::String waveDescription (int index);

/**
    Line icon of a waveform in a 28 x 9 box (y downwards), built once on first use and shared.
    Any index outside 1..8 gives the sawtooth icon. Message thread.
*/
const juce::Path& waveIconPath (int index);

/**
    The 36 x 28 toggle cell of one waveform: a chip with the wave's line icon and its description as
    tooltip. Its owner keeps the toggle state in line with the wave parameter and handles clicks.
*/
class WaveCell : public juce::Button
{
public:
    explicit WaveCell (int waveIndex);

    int getWaveIndex() const noexcept { return waveIndex; }

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    int waveIndex = 0; // item index of the waveform choice list, 0..8

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveCell)
};
} // namespace vorrels::ui::widgets
