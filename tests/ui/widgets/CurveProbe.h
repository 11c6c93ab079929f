#pragma once

#include "ui/UiTestBench.h"

#include <optional>

namespace vorrels::test
{
/** Mean y of the pixels in column x that are close to colour (a stroked curve crossing the column);
    nothing when none is. */
inline std::optional<float> curveYAt (const juce::Image& image, int x, juce::Colour colour, int tolerance = 60)
{
    float sum = 0.0f;
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        if (UiTestBench::colourDistance (image.getPixelAt (x, y), colour) <= tolerance)
        {
            sum += (float) y;
            ++count;
        }

    if (count == 0)
        return std::nullopt;

    return sum / (float) count;
}
} // namespace vorrels::test
