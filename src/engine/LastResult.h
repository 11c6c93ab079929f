#pragma once

#include <limits>

namespace vorrels
{
/**
    The result of a costly function of one float, worked out again only when the input changes: a
    steady input costs one comparison and gives exactly the bits the function would.

    Only for functions that give the same result for +0 and -0, which the comparison does not tell
    apart. A NaN input never matches, so it is passed to the function every time.
*/
class LastResult
{
public:
    template <typename Function>
    float of (float input, Function&& function) noexcept
    {
        if (! (input == lastInput))
        {
            lastInput = input;
            lastOutput = function (input);
        }

        return lastOutput;
    }

    /** The next call works the function out whatever its input. */
    void forget() noexcept { lastInput = std::numeric_limits<float>::quiet_NaN(); }

private:
    float lastInput = std::numeric_limits<float>::quiet_NaN();
    float lastOutput = 0.0f;
};
} // namespace vorrels
