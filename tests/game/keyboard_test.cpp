// The keyboard on every screen: Escape goes back (or asks, in a game), the
// arrows and Enter drive the menus, and presses reach the screen in the order
// they were made, through the same event handler the game installs.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <ostream>
#include <string>

#include "game/keyboard.h"
#include "game/tutorial.h"
#include "tests/support/game_test_support.h"

using namespace game_test;

namespace {

// Presses pass through two stages: the event handler stores navigation keys in quib_keyboard_press
// and characters in the framework's key buffer, then quib_keyboard_logic acts on the stored
// presses and empties the store. The key helpers run both stages for one press, without a game
// tick. The presses, the leave prompt and the text buffer state are globals that outlive a test,
// so SetUp clears them once the base fixture has set up its game.
class KeyboardTest : public GameTest {
public:
    void SetUp() override
    {
        GameTest::SetUp();
        quib_keyboard_presses = 0;
        quib_leave_prompt = 0;
        quib_text_buffer_state = 0;
    }

    // One key as the player presses it: the character event Allegro sends,
    // through the game's handler, then one tick of the game's keyboard logic.
    static void key(int keycode, int character)
    {
        // Zeroed first, so the event fields not set below have a known value.
        ALLEGRO_EVENT event{};
        event.type = ALLEGRO_EVENT_KEY_CHAR;
        event.keyboard.keycode = keycode;
        event.keyboard.unichar = character;
        quib_keyboard_event_handler(&event, nullptr);
        quib_keyboard_logic();
    }
    // The character matters as well as the key code: the handler also puts the 27 into the key
    // buffer, where it waits for whoever reads typed keys next.
    static void escape() { key(ALLEGRO_KEY_ESCAPE, 27); }
    static void enter() { key(ALLEGRO_KEY_ENTER, 13); }
    static void down() { key(ALLEGRO_KEY_DOWN, 0); }
};

// The screen is opened through a plain function pointer, so the lambdas in the table capture
// nothing and work on the game's globals alone.
struct EscapeCase {
    const char *screen;
    void (*open)();
    int state; // after Escape
    int menu;  // quib_current_menu after Escape, -1 not checked
};

// gtest finds this operator through the type's namespace and prints the screen's name for a
// failing case; without it the raw bytes of the struct would be shown.
std::ostream &operator<<(std::ostream &out, const EscapeCase &c)
{
    return out << c.screen;
}

class EscapeTest : public KeyboardTest, public ::testing::WithParamInterface<EscapeCase> {};

// The "game over" case sets no quib_state because the fixture already stands in QUIB_STATE_GAME.
// Cases with -1 end in a state that leaves the screen, where the menu index is not compared.
const EscapeCase ESCAPE_CASES[] = {
    {"title",
     [] {
         quib_state = QUIB_STATE_TITLE;
         quib_current_menu = QUIB_MENU_MAIN;
     },
     QUIB_STATE_TITLE_OUT, -1},
    {"options",
     [] {
         quib_state = QUIB_STATE_TITLE;
         quib_menu_proc_main_options();
     },
     QUIB_STATE_TITLE, QUIB_MENU_MAIN},
    {"name entry",
     [] {
         quib_state = QUIB_STATE_TITLE;
         quib_menu_proc_main_play();
     },
     QUIB_STATE_TITLE, QUIB_MENU_MAIN},
    {"leaderboard from the title",
     [] {
         quib_state = QUIB_STATE_LEADERBOARD;
         quib_current_menu = QUIB_MENU_LEADERBOARD;
     },
     QUIB_STATE_TITLE, QUIB_MENU_MAIN},
    {"leaderboard after a game",
     [] {
         quib_state = QUIB_STATE_LEADERBOARD;
         quib_current_menu = QUIB_MENU_LEADERBOARD_GAME_OVER;
     },
     QUIB_STATE_GAME_OUT, -1},
    {"game over",
     [] {
         quib_game_state = QUIB_GAME_STATE_OVER;
         quib_current_game_menu = QUIB_GAME_MENU_GAME_OVER;
     },
     QUIB_STATE_GAME_OUT, -1},
    {"tutorial",
     [] {
         quib_tutorial_start(QUIB_GAME_MODE_NORMAL);
         quib_state = QUIB_STATE_TUTORIAL;
     },
     QUIB_STATE_GAME_OUT, -1},
};

TEST_P(EscapeTest, EscapeGoesBackFromEveryScreen)
{
    const EscapeCase &c = GetParam();
    c.open();
    escape();
    EXPECT_EQ(quib_state, c.state);
    if (c.menu >= 0) {
        EXPECT_EQ(quib_current_menu, c.menu);
    }
    // Matters most for the name entry, which has this at 1 while it is open: Escape must also stop
    // text entry, not just change the menu.
    EXPECT_EQ(quib_text_buffer_state, 0);
}

INSTANTIATE_TEST_SUITE_P(Keyboard, EscapeTest, ::testing::ValuesIn(ESCAPE_CASES));

TEST_F(KeyboardTest, EscapeInAGameAsksAndTheClockRunsOn)
{
    type("WA");
    escape();
    EXPECT_EQ(quib_leave_prompt, 1);
    EXPECT_EQ(quib_state, QUIB_STATE_GAME);
    // Read after Escape, so the difference below is the single tick that typing one letter takes.
    int clock = quib_game_clock;
    type("T");
    EXPECT_EQ(quib_game_clock, clock - 1) << "the clock keeps running while the game asks";
    EXPECT_STREQ(player().guess, "WA") << "typed keys wait for the answer";
    // The T now sits in the key buffer behind the 27 of the first Escape, so it cannot reach the
    // guess before that 27 has been read.
    escape();
    EXPECT_EQ(quib_leave_prompt, 0) << "Escape stays";
    ticks(3); // Escape's own characters are read and ignored on the way
    EXPECT_STREQ(player().guess, "WAT") << "and the waiting key arrives";
    escape();
    enter();
    EXPECT_EQ(quib_leave_prompt, 0);
    EXPECT_EQ(quib_state, QUIB_STATE_GAME_OUT) << "Enter leaves";
}

TEST_F(KeyboardTest, AGameStartsAndEndsFromTheKeyboardAlone)
{
    // The fixture starts inside a game, so the title is set by hand.
    quib_state = QUIB_STATE_TITLE;
    quib_current_menu = QUIB_MENU_MAIN;
    down();
    enter();
    ASSERT_EQ(quib_current_menu, QUIB_MENU_PLAYER_NAME) << "Down, Enter: Play";
    ASSERT_EQ(quib_text_buffer_state, 1);
    // The name entry is given its Enter directly as character 13, since key() runs the keyboard
    // logic and not the title's own reading of typed characters.
    quib_title_name_entry_key(13);
    EXPECT_EQ(quib_state, QUIB_STATE_GAME_IN) << "Enter in the name entry starts the game";

    // The game-over menu: Down picks Play Again, Enter runs it.
    quib_state = QUIB_STATE_GAME;
    quib_game_state = QUIB_GAME_STATE_OVER;
    quib_current_game_menu = QUIB_GAME_MENU_GAME_OVER;
    // A score other than 0, so that the reset by the new game can be seen.
    player().score = 50;
    down();
    enter();
    EXPECT_EQ(quib_state, QUIB_STATE_GAME);
    EXPECT_EQ(player().score, 0) << "a new game began";
    EXPECT_EQ(quib_game_state, QUIB_GAME_STATE_NEW_WORD);
}

TEST_F(KeyboardTest, ArrowsInTheNameEntryChooseWhatEnterDoes)
{
    quib_state = QUIB_STATE_TITLE;
    quib_menu_proc_main_play();
    down();
    down();
    // Enter acts on the hovered item: with 3 it goes back to the main menu, where the test above
    // got QUIB_STATE_GAME_IN from the same character.
    EXPECT_EQ(quib_menu[QUIB_MENU_PLAYER_NAME].hover, 3) << "Cancel";
    quib_title_name_entry_key(13);
    EXPECT_EQ(quib_state, QUIB_STATE_TITLE);
    EXPECT_EQ(quib_current_menu, QUIB_MENU_MAIN);
}

TEST_F(KeyboardTest, PressesComeInOrderAndTypedCharactersStillReachTheBuffer)
{
    // Both Enter keys map to one value, and 0 means the key does not navigate, so it must not take
    // a place in the press store.
    const struct {
        int keycode;
        int want;
    } cases[] = {
        {ALLEGRO_KEY_UP, QUIB_NAV_UP},
        {ALLEGRO_KEY_DOWN, QUIB_NAV_DOWN},
        {ALLEGRO_KEY_TAB, QUIB_NAV_TAB},
        {ALLEGRO_KEY_ENTER, QUIB_NAV_ENTER},
        {ALLEGRO_KEY_PAD_ENTER, QUIB_NAV_ENTER},
        {ALLEGRO_KEY_ESCAPE, QUIB_NAV_ESCAPE},
        {ALLEGRO_KEY_A, 0},
        {ALLEGRO_KEY_LEFT, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(quib_keyboard_nav_key(c.keycode), c.want) << "key code " << c.keycode;
    }
    // The key buffer is shared by the whole process; a character left by an earlier test would be
    // read first below.
    r7f_clear_keys();
    ALLEGRO_EVENT event{};
    event.type = ALLEGRO_EVENT_KEY_CHAR;
    for (int keycode : {ALLEGRO_KEY_DOWN, ALLEGRO_KEY_A, ALLEGRO_KEY_ESCAPE}) {
        event.keyboard.keycode = keycode;
        // Down carries no character and is sent with -1, which must stay out of the key buffer:
        // the first key read below is 'a'.
        event.keyboard.unichar = keycode == ALLEGRO_KEY_A ? 'a' : keycode == ALLEGRO_KEY_ESCAPE ? 27 : -1;
        quib_keyboard_event_handler(&event, nullptr);
    }
    // Three events give two presses, because A is typed text. Escape goes to both places, as a
    // press here and as 27 in the key buffer.
    ASSERT_EQ(quib_keyboard_presses, 2);
    EXPECT_EQ(quib_keyboard_press[0], QUIB_NAV_DOWN);
    EXPECT_EQ(quib_keyboard_press[1], QUIB_NAV_ESCAPE);
    EXPECT_EQ(r7f_read_key(0), 'a');
    EXPECT_EQ(r7f_read_key(0), 27);
    // The event still holds Escape from the loop above. Two presses are already stored, so this
    // sends seven more than the store has room for.
    for (int i = 0; i < QUIB_KEYBOARD_PRESSES + 5; i++) {
        quib_keyboard_event_handler(&event, nullptr);
    }
    EXPECT_EQ(quib_keyboard_presses, QUIB_KEYBOARD_PRESSES) << "presses past the store are dropped";
    // With no screen to act on the presses, the store must still be emptied, or old presses would
    // act on the next screen.
    quib_state = QUIB_STATE_NONE;
    quib_keyboard_logic();
    EXPECT_EQ(quib_keyboard_presses, 0) << "each tick forgets its presses";
    // The repeated Escapes also left 27s in the key buffer, which would otherwise reach the next
    // test.
    r7f_clear_keys();
}

} // namespace
