// Which ticks change the picture: the key of what the screens show, from a
// game waiting for a guess, the title, the leaderboard and the tutorial. A
// change that is drawn must ask for a frame; a tick that only moves counters
// the screen does not show must not.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "game/frame.h"
#include "game/leaderboard.h"
#include "game/startup.h"
#include "game/title.h"
#include "game/tutorial.h"
#include "tests/support/game_test_support.h"

namespace {

using game_test::GameTest;

struct Case {
    const char *name;
    std::function<void()> prepare; // the screen before the tick
    std::function<void()> change;  // what the tick does
    bool want_frame;
};

// The case's name as a test name: letters and digits, the rest as underscores.
std::string test_name(const char *name)
{
    std::string out;
    for (const char *p = name; *p; p++) {
        const bool word = std::isalnum(static_cast<unsigned char>(*p));
        if (word) {
            out += *p;
        } else if (!out.empty() && out.back() != '_') {
            out += '_';
        }
    }
    if (!out.empty() && out.back() == '_') {
        out.pop_back();
    }
    return out;
}

// Shown by gtest for a failing case.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

void nothing() {}

void on_title(int menu)
{
    quib_state = QUIB_STATE_TITLE;
    quib_current_menu = menu;
    quib_logic_counter = 0;
    quib_title_logic();
}

void on_leaderboard_after_game()
{
    quib_state = QUIB_STATE_LEADERBOARD;
    quib_current_menu = QUIB_MENU_LEADERBOARD_GAME_OVER;
    quib_leaderboard_place = 2;
    quib_logic_counter = 0;
}

void in_tutorial(int show_text)
{
    quib_state = QUIB_STATE_TUTORIAL;
    quib_tutorial_show_text = show_text;
    quib_tutorial_ticker = 0;
    std::strcpy(quib_tutorial_message[0], "Welcome");
}

const Case frame_cases[] = {
    // A game waiting for a guess; the clock starts at 20 seconds.
    {"nothing happens", nothing, nothing, false},
    {"clock runs within its second", nothing, [] { quib_game_clock -= 59; }, false},
    {"clock shows the next second", nothing, [] { quib_game_clock -= 60; }, true},
    {"clock turns red at five seconds", [] { quib_game_clock = 301; }, [] { quib_game_clock = 300; }, true},
    {"ticker and tick counter run", nothing,
     [] {
         quib_game_ticker += 7;
         quib_logic_counter += 7;
     },
     false},
    {"a letter is typed", nothing, [] { std::strcpy(quib_player[0].guess, "W"); }, true},
    {"a cell is marked", nothing, [] { quib_gameboard_color[0][0] = QUIB_CELL_RIGHT; }, true},
    {"a revealed letter changes colour", nothing,
     [] { quib_gameboard_font_color[0][0] = al_map_rgba(255, 244, 141, 255); }, true},
    {"a letter is written", nothing, [] { quib_gameboard[1][2] = 'T'; }, true},
    {"the score grows", nothing, [] { quib_player[0].score += 25; }, true},
    {"a hint is spent", nothing, [] { quib_player[0].hints--; }, true},
    {"a menu item is hovered", nothing, [] { quib_game_menu[quib_current_game_menu].hover = 0; }, true},
    {"the evaluation hides the clock", nothing, [] { quib_game_state = QUIB_GAME_STATE_CHECK; }, true},
    {"the statistics slide", nothing,
     [] {
         quib_game_stats_x -= 14;
         quib_game_menu[QUIB_GAME_MENU_PLAY].x -= 14;
     },
     true},
    {"the board fades", nothing, [] { quib_game_board_z -= 20; }, true},
    {"the game over menu", nothing, [] { quib_current_game_menu = QUIB_GAME_MENU_GAME_OVER; }, true},
    {"the screen changes", nothing, [] { quib_state = QUIB_STATE_GAME_OUT; }, true},
    {"a change is marked by hand", nothing, [] { quib_frame_mark_dirty(); }, true},
    // Title.
    {"title: caret blinks under the main menu", [] { on_title(QUIB_MENU_MAIN); },
     [] {
         quib_logic_counter = 15;
         quib_title_logic();
     },
     false},
    {"title: caret blinks in the name field", [] { on_title(QUIB_MENU_PLAYER_NAME); },
     [] {
         quib_logic_counter = 15;
         quib_title_logic();
     },
     true},
    {"title: name typed under the main menu", [] { on_title(QUIB_MENU_MAIN); },
     [] {
         std::strcpy(quib_player[0].name, "Tessa");
         quib_title_logic();
     },
     false},
    {"title: another menu opens", [] { on_title(QUIB_MENU_MAIN); },
     [] { quib_current_menu = QUIB_MENU_OPTIONS; }, true},
    {"title: option value toggles", [] { on_title(QUIB_MENU_OPTIONS); },
     [] { quib_menu_set_item_name(&quib_menu[QUIB_MENU_OPTIONS], 1, "No"); }, true},
    {"title: the logo fades in",
     [] {
         quib_state = QUIB_STATE_TITLE_IN;
         quib_title_logo_z = -640.0f;
     },
     [] { quib_title_logo_z += 20.0f; }, true},
    // Leaderboard after a game, the player's row blinking every 6 ticks.
    {"leaderboard: row within its blink phase", on_leaderboard_after_game, [] { quib_logic_counter = 5; },
     false},
    {"leaderboard: row blinks", on_leaderboard_after_game, [] { quib_logic_counter = 6; }, true},
    {"leaderboard: a menu item is hovered", on_leaderboard_after_game,
     [] { quib_menu[QUIB_MENU_LEADERBOARD_GAME_OVER].hover = 1; }, true},
    // Tutorial, its continue mark blinking every 10 ticks while a message shows.
    {"tutorial: mark within its blink phase", [] { in_tutorial(1); }, [] { quib_tutorial_ticker = 9; },
     false},
    {"tutorial: mark blinks", [] { in_tutorial(1); }, [] { quib_tutorial_ticker = 10; }, true},
    {"tutorial: no message, no mark", [] { in_tutorial(0); }, [] { quib_tutorial_ticker = 10; }, false},
    {"tutorial: the message changes", [] { in_tutorial(1); },
     [] { std::strcpy(quib_tutorial_message[1], "Type a word"); }, true},
};

// Each case starts from the fixture's fresh game.
class FrameTest : public GameTest, public ::testing::WithParamInterface<Case> {};

TEST_P(FrameTest, FrameIsDueExactlyWhenTheShownPictureChanges)
{
    const Case &c = GetParam();
    c.prepare();
    quib_frame_forget();
    EXPECT_TRUE(quib_frame_changed()) << c.name << ": the first tick always draws";
    EXPECT_FALSE(quib_frame_changed()) << c.name << ": the same picture again";
    c.change();
    EXPECT_EQ(quib_frame_changed(), c.want_frame) << c.name;
    EXPECT_FALSE(quib_frame_changed()) << c.name << ": the tick after the change";
}

INSTANTIATE_TEST_SUITE_P(Screens, FrameTest, ::testing::ValuesIn(frame_cases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return test_name(info.param.name);
                         });

// The whole logic procedure: a game waiting for input asks the framework for
// a frame only when the clock's seconds change.
TEST_F(GameTest, IdleGameAsksForOneFramePerClockSecond)
{
    quib_frame_forget();
    int frames = 0;
    const int ticks = 3 * 60;
    for (int i = 0; i < ticks; i++) {
        app_logic(nullptr);
        frames += r7f_frame_unchanged ? 0 : 1;
    }
    EXPECT_EQ(quib_state, QUIB_STATE_GAME);
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_ENTRY);
    // The first tick, then one per second shown.
    EXPECT_EQ(frames, 1 + 3) << "over " << ticks << " ticks";
}

} // namespace
