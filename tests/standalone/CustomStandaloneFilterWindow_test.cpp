#include "standalone/CustomStandaloneFilterWindow.h"

#include <gtest/gtest.h>

#include <climits>

// Stored positions come from a hand-editable file: a window whose title bar
// would lie on no display is centred instead, and positions far off every
// desktop are refused before any rectangle arithmetic can overflow.
TEST(WindowPosition, OnlyPositionsThatShowTheTitleBarAreUsed)
{
    // A main display with a second one to its left.
    const juce::Array<juce::Rectangle<int>> areas { juce::Rectangle<int>(0, 0, 1280, 1024),
                                                    juce::Rectangle<int>(-1920, 0, 1920, 1080) };
    struct Case
    {
        int x, y;
        bool usable;
    };
    const Case cases[] = {
        { 100, 100, true },
        { -1800, 500, true },
        { -700, -20, true }, // title bar partly above the top edge
        { -5000, -5000, false },
        { 1280, 0, false },
        { 0, 1024, false },
        { INT_MAX, 0, false },
        { 0, INT_MAX, false },
        { INT_MAX - 10, INT_MAX - 10, false },
        { INT_MIN, 0, false },
        { 0, INT_MIN, false },
        { (1 << 20) + 1, 0, false },
        { 0, -(1 << 20) - 1, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CustomStandaloneFilterWindow::isPlacedOnOneOf(areas, c.x, c.y, 600, 400, 26), c.usable)
            << c.x << ", " << c.y;

    EXPECT_FALSE(CustomStandaloneFilterWindow::isPlacedOnADisplay(INT_MAX, INT_MAX, 600, 400, 26));
}
