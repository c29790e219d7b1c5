// The title screen's logic: the logo's fade-in and the name field's caret.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/data.h"
#include "game/menu.h"
#include "game/title.h"

namespace {

TEST(TitleNameField, CaretBlinksEveryFifteenTicks)
{
    struct Case {
        int counter;
        const char *want;
    };
    // The caret shows while counter / 15 is even: 14 gives 0, 29 gives 1 and 61 gives 4. The off
    // phase writes a space, so the text keeps its length.
    const Case cases[] = {{0, "Ann_"}, {14, "Ann_"}, {15, "Ann "}, {29, "Ann "}, {30, "Ann_"}, {61, "Ann_"}};
    for (const Case &c : cases) {
        char field[QUIB_MENU_NAME_SIZE];
        quib_title_format_name_field(field, sizeof(field), "Ann", c.counter);
        EXPECT_STREQ(field, c.want) << "counter " << c.counter;
    }
}

TEST(TitleNameField, LongNameStaysInsideTheField)
{
    // Eight bytes hold seven characters and the terminator, so the caret is cut off along with the
    // rest of the name.
    char field[8];
    quib_title_format_name_field(field, sizeof(field), "Abcdefghijkl", 0);
    EXPECT_STREQ(field, "Abcdefg");
}

TEST(TitleLogic, NameFieldFollowsThePlayerWhicheverMenuIsCurrent)
{
    std::strcpy(quib_player[0].name, "Bea");
    quib_current_menu = QUIB_MENU_MAIN; // empty in this test: nothing to hover
    // 16 / 15 is 1, the caret's off phase; 30 / 15 is 2, which shows it again.
    quib_logic_counter = 16;
    quib_title_logic();
    EXPECT_STREQ(quib_menu[QUIB_MENU_PLAYER_NAME].item[1].name, "Bea ");
    quib_logic_counter = 30;
    quib_title_logic();
    EXPECT_STREQ(quib_menu[QUIB_MENU_PLAYER_NAME].item[1].name, "Bea_");
}

TEST(TitleTransition, LogoArrivesAfter32TicksWithItsSound)
{
    quib_state = QUIB_STATE_TITLE_IN;
    quib_title_logo_z = -640.0f;
    std::memset(quib_sample_requests, 0, sizeof(quib_sample_requests));
    int ticks = 0;
    // The cap of 100 ends the loop even if the state never changes. The way from -640 to 0 in 32
    // ticks averages 20 per tick.
    while (quib_state == QUIB_STATE_TITLE_IN && ticks < 100) {
        quib_title_transition_in_logic();
        ticks++;
    }
    EXPECT_EQ(ticks, 32);
    EXPECT_EQ(quib_state, QUIB_STATE_TITLE);
    EXPECT_EQ(quib_title_logo_z, 0.0f);
    EXPECT_EQ(quib_sample_requests[QUIB_SAMPLE_LOGO], 1u);
}

} // namespace
