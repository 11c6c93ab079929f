#include "ui/editor/DisplayScale.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vorrels::ui;

TEST (DisplayScale, SnapsToTheNearestStepWithTiesToTheSmaller)
{
    const struct
    {
        float stored, expected;
    } cases[] = {
        { 1.0f, 1.0f }, { 1.1f, 1.0f }, { 1.125f, 1.0f }, { 1.13f, 1.25f }, { 2.0f, 1.5f }, { 0.1f, 0.75f },
        { 0.0f, 0.75f }, { -3.0f, 0.75f }, { 0.875f, 0.75f }, { 1.375f, 1.25f }, { 1.5f, 1.5f },
        { std::numeric_limits<float>::quiet_NaN(), 0.75f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (snapDisplayScale (c.stored), c.expected) << c.stored;
}

TEST (DisplayScale, SizesAndTheScaleOfASize)
{
    const struct
    {
        float scale;
        int width, height;
    } cases[] = { { 0.75f, 825, 510 }, { 1.0f, 1100, 680 }, { 1.25f, 1375, 850 }, { 1.5f, 1650, 1020 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (scaledWidth (c.scale), c.width);
        EXPECT_EQ (scaledHeight (c.scale), c.height);
        EXPECT_EQ (scaleForSize (c.width, c.height), c.scale);
    }
    EXPECT_EQ (scaleForSize (1000, 700), 1.0f);
}
