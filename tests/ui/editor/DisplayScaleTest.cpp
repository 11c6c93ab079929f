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

TEST (DisplayScale, TheSizeOfEachScale)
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
    }
}

// The largest step up to the one wanted whose editor fits the room (the screen's work area less the
// window's frame); the smallest when none does.
TEST (DisplayScale, LargestStepThatFitsTheRoom)
{
    const struct
    {
        float wanted;
        WindowRoom room;
        float expected;
    } cases[] = {
        { 1.5f, { 1650, 1020 }, 1.5f },  // exactly the room
        { 1.5f, { 1649, 1020 }, 1.25f }, // one pixel short in width
        { 1.5f, { 1650, 1019 }, 1.25f }, // or in height
        { 1.5f, { 1592, 966 }, 1.25f },  // 1600 x 1000 less the wrapper's border and title bar
        { 1.25f, { 1358, 734 }, 1.0f },  // 1366 x 768 likewise
        { 1.0f, { 1920, 1200 }, 1.0f },  // never larger than wanted
        { 1.5f, { 800, 600 }, 0.75f },   // none fits: the smallest
        { 1.3f, { 1400, 900 }, 1.25f },  // wanted is snapped first
    };
    for (const auto& c : cases)
        EXPECT_EQ (largestFittingScale (c.wanted, c.room), c.expected) << c.wanted << " in " << c.room.width << "x" << c.room.height;

    EXPECT_TRUE (fitsRoom (1.0f, { 1100, 680 }));
    EXPECT_FALSE (fitsRoom (1.0f, { 1099, 680 }));
}
