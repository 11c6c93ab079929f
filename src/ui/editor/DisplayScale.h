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

/** The display scale a window of this size shows. */
inline float scaleForSize (int width, int height)
{
    return snapDisplayScale (((float) width / (float) canvasWidth + (float) height / (float) canvasHeight) * 0.5f);
}

/** Editor size at a scale, each side rounded to the nearest integer. */
inline int scaledWidth (float scale) { return (int) std::lround ((float) canvasWidth * scale); }
inline int scaledHeight (float scale) { return (int) std::lround ((float) canvasHeight * scale); }
} // namespace vorrels::ui
