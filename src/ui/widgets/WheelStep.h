#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace vorrels::ui::widgets
{
/** Share of a control's normalised range per unit of wheel delta: the slider's own rate, which the
    knob keeps. The delta of one notch is not a unit (50/256 on Linux), so a notch moves about 3 %. */
constexpr double wheelSharePerDelta = 0.15;

/** Fine wheel steps (shift or ctrl held) move a tenth as far, as fine drags do. */
constexpr double fineWheelRate = 0.1;

inline bool isFineWheel (const juce::ModifierKeys& mods) noexcept
{
    return mods.isShiftDown() || mods.isCtrlDown();
}

/** The signed wheel amount in delta units: the larger axis, right and up positive, natural scrolling undone. */
inline double wheelAmount (const juce::MouseWheelDetails& wheel) noexcept
{
    const auto delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    return (double) delta * (wheel.isReversed ? -1.0 : 1.0);
}

/** The normalised change one wheel event makes on knobs, value chips and the detune bar. */
inline double wheelShare (const juce::MouseWheelDetails& wheel, const juce::ModifierKeys& mods) noexcept
{
    return wheelAmount (wheel) * wheelSharePerDelta * (isFineWheel (mods) ? fineWheelRate : 1.0);
}
} // namespace vorrels::ui::widgets
