// Layout of the game screen that can be worked out without a display.
#include <gtest/gtest.h>

#include <string>

#include "game/board.h"

namespace {

TEST(BoardClock, TextColourAndPlacementFollowTheTicksLeft)
{
    struct Case {
        int clock;
        const char *text;
        bool alarm;
        float x;
    };
    // The text is the ticks divided by 60, rounded up and padded to two characters: 1141 still
    // shows 20, 1140 shows 19. The alarm starts at 300 ticks, not 301, and the text then moves
    // from x 592 to 596.
    const Case cases[] = {
        {1200, "20", false, 592}, {1141, "20", false, 592}, {1140, "19", false, 592}, {301, " 6", false, 592},
        {300, " 5", true, 596},   {241, " 5", true, 596},   {60, " 1", true, 596},    {1, " 1", true, 596},
    };
    for (const Case &c : cases) {
        const QUIB_BOARD_CLOCK clock = quib_board_clock(c.clock);
        EXPECT_STREQ(clock.text, c.text) << "clock " << c.clock;
        EXPECT_EQ(clock.alarm, c.alarm) << "clock " << c.clock;
        EXPECT_EQ(clock.x, c.x) << "clock " << c.clock;
        EXPECT_EQ(clock.y, 444) << "clock " << c.clock;
    }
}

TEST(BoardLayout, CellsSitOnA56PixelGrid)
{
    struct Case {
        int index;
        float x, y;
    };
    // Columns start at 327 and rows at 166, so index 4 gives 327 + 4 * 56 = 551 and 166 + 4 * 56 =
    // 390.
    const Case cases[] = {{0, 327, 166}, {1, 383, 222}, {4, 551, 390}};
    for (const Case &c : cases) {
        EXPECT_EQ(quib_board_cell_x(c.index), c.x) << "column " << c.index;
        EXPECT_EQ(quib_board_cell_y(c.index), c.y) << "row " << c.index;
    }
}

} // namespace
