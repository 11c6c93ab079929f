#pragma once

#include <array>
#include <cmath>

namespace vorrels::ui
{
/** The four display scales of the editor, smallest first. */
inline constexpr std::array<float, 4> displayScaleSteps { 0.75f, 1.0f, 1.25f, 1.5f };

/** The editor's logical canvas, in units. */
inline constexpr int canvasWidth = 1100;
inline constexpr int canvasHeight = 680;

/** The nearest display scale step; half-way between two steps gives the smaller, NaN gives 0.75. */
inline float snapDisplayScale (float x)
{
    float best = displayScaleSteps[0];
    float bestDistance = std::abs (x - best);
    for (const float step : displayScaleSteps)
    {
        const float distance = std::abs (x - step);
        if (bestDistance > distance)
        {
            best = step;
            bestDistance = distance;
        }
    }
    return best;
}

/** Editor size at a scale, each side rounded to the nearest integer. */
inline int scaledWidth (float scale) { return (int) std::lround ((float) canvasWidth * scale); }
inline int scaledHeight (float scale) { return (int) std::lround ((float) canvasHeight * scale); }

/** The room a window has on its screen, in screen pixels: the work area's size, less what the window
    adds around the editor (its title bar, borders and the window manager's frame). */
struct WindowRoom
{
    int width = 0, height = 0;
};

/** Whether the editor at this scale fits the room. */
inline bool fitsRoom (float scale, WindowRoom room)
{
    return scaledWidth (scale) <= room.width && scaledHeight (scale) <= room.height;
}

/** The largest step up to wanted (snapped) that fits the room; the smallest step when none does. */
inline float largestFittingScale (float wanted, WindowRoom room)
{
    const float limit = snapDisplayScale (wanted);
    float best = displayScaleSteps[0];
    for (const float step : displayScaleSteps)
        if (step <= limit && fitsRoom (step, room))
            best = step;
    return best;
}
} // namespace vorrels::ui
