// The player records and the player-name entry: keys typed into the name,
// its 31-character limit, and what starting a game does with it.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/data.h"
#include "game/dictionary.h"
#include "game/menu.h"
#include "game/menu_proc.h"
#include "game/player.h"
#include "game/startup.h"
#include "r7f/r7f.h"

namespace {

// The tests type into the player's name through the entry's key handler and check four places that
// must agree: the name in the player record, the cursor position, the text of the menu field and
// the typing sound counter. SetUp leaves the title screen with an empty name and the entry already
// open, so a test can send keys at once. A test that sets another name has to open the entry
// again, since opening copies the name into the field and moves the cursor to its end. Starting a
// game then tidies the name and stores it in the settings.
class PlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(al_init()); }

    void SetUp() override
    {
        dictionary_ = quib_create_dictionary();
        ASSERT_NE(dictionary_, nullptr);
        // One word is enough for the tests that go on to start a game.
        ASSERT_GE(quib_dictionary_add_word(dictionary_, "WATER", true), 0);
        quib_dictionary = dictionary_;
        // A new, empty configuration, so a value found in it was put there by the code under test.
        config_ = al_create_config();
        r7f_config = config_;
        std::memset(quib_sample_requests, 0, sizeof(quib_sample_requests));
        quib_state = QUIB_STATE_TITLE;
        quib_title_initialize();
        quib_set_player_name(&quib_player[0], "");
        quib_current_player = 0;
        // Comes last because it opens the entry on the menus built and the name set just above.
        quib_menu_proc_main_play();
    }

    void TearDown() override
    {
        // The globals are cleared before the objects behind them are freed, so they don't dangle
        // between tests.
        r7f_config = nullptr;
        al_destroy_config(config_);
        quib_dictionary = nullptr;
        quib_destroy_dictionary(dictionary_);
    }

    // Calls the entry's handler directly, bypassing the framework's key queue.
    void keys(const std::vector<int> &characters)
    {
        for (int c : characters) {
            quib_title_name_entry_key(c);
        }
    }

    const char *name() { return quib_player[0].name; }
    const char *field() { return quib_menu[QUIB_MENU_PLAYER_NAME].item[1].name; }
    unsigned int type_sounds() { return quib_sample_requests[QUIB_SAMPLE_TYPE]; }
    std::string stored_name()
    {
        const char *value = al_get_config_value(config_, "Game", "Player Name");
        // Allegro returns null for a missing key, and a std::string must not be built from null.
        // The marker also makes a failed comparison readable.
        return value ? value : "(missing)";
    }

    QUIB_DICTIONARY *dictionary_ = nullptr;
    ALLEGRO_CONFIG *config_ = nullptr;
};

// The fields to be cleared start out non-zero, so a reset that skipped one would be noticed.
TEST_F(PlayerTest, ResetClearsTheRunningGameButKeepsNameChancesAndHints)
{
    QUIB_PLAYER player;
    std::memset(&player, 0, sizeof(player));
    std::strcpy(player.name, "Ann");
    std::strcpy(player.guess, "WAT");
    player.guess_pos = 3;
    player.key = 'T';
    player.score = 50;
    player.current_guess = 4;
    player.chances = 2;
    player.hints = 1;
    quib_reset_player(&player);
    EXPECT_STREQ(player.guess, "");
    EXPECT_EQ(player.guess_pos, 0);
    EXPECT_EQ(player.key, 0);
    EXPECT_EQ(player.score, 0);
    EXPECT_EQ(player.current_guess, 0);
    EXPECT_STREQ(player.name, "Ann");
    EXPECT_EQ(player.chances, 2);
    EXPECT_EQ(player.hints, 1);
}

TEST_F(PlayerTest, NameEntryKeys)
{
    struct Case {
        const char *what;
        const char *start;
        std::vector<int> keys;
        const char *want;
        unsigned int sounds;
    };
    // The name is limited to 31 bytes. In the last case backspace takes 31 down to 30, 'X' fills
    // it again and 'Y' is refused, so two keys make a sound. Refused keys and a backspace with
    // nothing to remove are silent.
    const Case cases[] = {
        {"backspace on an empty name is silent", "", {8}, "", 0},
        {"delete on an empty name is silent", "", {127}, "", 0},
        {"typing appends with a sound each", "", {'A', 'n', ' ', '~'}, "An ~", 4},
        {"backspace removes the last character", "Ann", {8}, "An", 1},
        // A name from the settings file may hold characters of several
        // bytes; half of one would make the name invalid UTF-8, which the
        // leaderboard refuses.
        {"backspace removes a whole character", "Ros\xc3\xa9", {8}, "Ros", 1},
        {"backspace removes a whole 4-byte character", "A\xf0\x9f\x98\x80", {8}, "A", 1},
        {"a stray continuation byte goes alone", "Ro\xa9\xa9", {8}, "Ro\xa9", 1},
        {"other keys are ignored", "Ann", {1, 9, 27, 31, 128, 200, 0}, "Ann", 0},
        {"the 32nd character is ignored silently",
         "abcdefghijklmnopqrstuvwxyz01234",
         {'X', 'Y'},
         "abcdefghijklmnopqrstuvwxyz01234",
         0},
        {"a full name can be shortened and refilled",
         "abcdefghijklmnopqrstuvwxyz01234",
         {8, 'X', 'Y'},
         "abcdefghijklmnopqrstuvwxyz0123X",
         2},
    };
    for (const Case &c : cases) {
        std::memset(quib_sample_requests, 0, sizeof(quib_sample_requests));
        quib_set_player_name(&quib_player[0], c.start);
        // Reopening moves the cursor to the end of the case's name; otherwise it would still stand
        // where the previous case left it.
        quib_menu_proc_main_play();
        keys(c.keys);
        EXPECT_STREQ(name(), c.want) << c.what;
        // The position counts bytes, not characters: removing the two-byte last character of a
        // 5-byte name takes it to 3.
        EXPECT_EQ(quib_text_buffer_pos, (int)std::strlen(c.want)) << c.what;
        EXPECT_EQ(type_sounds(), c.sounds) << c.what;
        EXPECT_STREQ(field(), c.want) << c.what;
    }
}

TEST_F(PlayerTest, PlayOpensTheEntryAtTheEndOfTheNameAndDropsEarlierKeys)
{
    quib_set_player_name(&quib_player[0], "Bob");
    // A key waiting from before the entry was opened. Opening empties the queue, or the 'Z' would
    // be typed into the name.
    r7f_add_key('Z');
    quib_menu_proc_main_play();
    EXPECT_EQ(quib_current_menu, QUIB_MENU_PLAYER_NAME);
    EXPECT_EQ(quib_text_buffer_state, 1);
    EXPECT_EQ(quib_text_buffer_pos, 3);
    EXPECT_STREQ(field(), "Bob");
    EXPECT_FALSE(r7f_key_pressed());
    quib_menu_proc_main_cancel();
    EXPECT_EQ(quib_current_menu, QUIB_MENU_MAIN);
    EXPECT_EQ(quib_text_buffer_state, 0);
    // Cancelling closes the entry and leaves the name as it was.
    EXPECT_STREQ(name(), "Bob");
}

TEST_F(PlayerTest, EnterStartsTheGameAndStoresAPrintableName)
{
    struct Case {
        const char *typed;
        const char *kept;
        const char *stored;
    };
    const Case cases[] = {
        {"Ann", "Ann", "Ann"},
        {"", "Player 1", "Player 1"},
        // A name of spaces alone would be uploaded as a blank.
        {"   ", "Player 1", "Player 1"},
        {"  Zoe Q ", "Zoe Q", "Zoe Q"},
    };
    for (const Case &c : cases) {
        quib_set_player_name(&quib_player[0], c.typed);
        // Enter moved the previous case on to the game, so the title state is set again.
        quib_state = QUIB_STATE_TITLE;
        quib_menu_proc_main_play();
        // 13 is Enter. The name is trimmed first and then tested for being empty, so three spaces
        // end up as "Player 1" just as no text does.
        quib_title_name_entry_key(13);
        EXPECT_EQ(quib_state, QUIB_STATE_GAME_IN) << "typed '" << c.typed << "'";
        EXPECT_EQ(quib_text_buffer_state, 0) << "typed '" << c.typed << "'";
        EXPECT_STREQ(name(), c.kept) << "typed '" << c.typed << "'";
        EXPECT_EQ(stored_name(), c.stored) << "typed '" << c.typed << "'";
        EXPECT_EQ(quib_game_logo_y, 70);
        EXPECT_EQ(quib_game_stats_x, -320);
        EXPECT_EQ(quib_game_board_z, -640);
        for (int menu = 0; menu < 3; menu++) {
            // Title set-up placed these three menus at x 0. Starting a game moves them to -470,
            // with no item hovered.
            EXPECT_EQ(quib_game_menu[menu].x, -470);
            EXPECT_EQ(quib_game_menu[menu].hover, -1);
        }
    }
}

TEST_F(PlayerTest, NameOfControlCharactersOnlyBecomesTheDefault)
{
    // A list of bytes gets no terminator of its own, so the 0 is written out.
    char control_only[] = {1, 2, 27, 0};
    quib_set_player_name(&quib_player[0], control_only);
    // Starts the game as the menu item does, without Enter, and has to apply the same default.
    quib_menu_proc_main_start_game();
    EXPECT_STREQ(name(), "Player 1");
}

// Needs no fixture: the function works in place on the buffer it is given.
TEST(PlayerNameTrim, DropsSpacesAtBothEndsOnly)
{
    struct Case {
        const char *name;
        const char *want;
    };
    const Case cases[] = {
        {"Ann", "Ann"},
        {"  Ann", "Ann"},
        {"Ann   ", "Ann"},
        {" Ann Lee ", "Ann Lee"},
        {"     ", ""},
        {"", ""},
        {" \tx ", "\tx"}, // only spaces are trimmed; the rules for other characters stay
        {"                              Z", "Z"}, // 30 spaces and a letter: the whole field
    };
    for (const Case &c : cases) {
        char name[QUIB_PLAYER_NAME_SIZE];
        std::snprintf(name, sizeof(name), "%s", c.name);
        quib_trim_player_name(name);
        EXPECT_STREQ(name, c.want) << "name '" << c.name << "'";
    }
    // Null has to be accepted and do nothing.
    quib_trim_player_name(nullptr);
}

TEST_F(PlayerTest, SetPlayerNameCutsLongNamesToThirtyOneBytesOfWholeCharacters)
{
    struct Case {
        std::string given;
        std::string want;
    };
    const std::string thirty(30, 'q');
    // A character that does not fit in 31 bytes is dropped whole. After 29 letters a three-byte
    // character would end at byte 32, so 29 letters remain. After 28 it ends exactly at 31 and
    // stays, while the "s" behind it is lost.
    const Case cases[] = {
        {std::string(200, 'q'), std::string(31, 'q')},
        {thirty + "r", thirty + "r"},
        // The 31st and 32nd bytes are one character: it goes whole.
        {thirty + "\xc3\xa9", thirty},
        {thirty.substr(1) + "\xe2\x82\xac" + "s", thirty.substr(1)},
        {thirty.substr(2) + "\xe2\x82\xac" + "s", thirty.substr(2) + "\xe2\x82\xac"},
        {thirty.substr(1) + "\xc3\xa9" + "x", thirty.substr(1) + "\xc3\xa9"},
        {"Ros\xc3\xa9", "Ros\xc3\xa9"},
    };
    for (const Case &c : cases) {
        quib_set_player_name(&quib_player[0], c.given.c_str());
        EXPECT_EQ(std::string(name()), c.want) << c.given;
    }
    // Null clears the name.
    quib_set_player_name(&quib_player[0], nullptr);
    EXPECT_STREQ(name(), "");
}

TEST_F(PlayerTest, OptionsShowAndToggleTheUploadSetting)
{
    quib_option[QUIB_OPTION_UPLOAD_SCORES] = 1;
    quib_menu_proc_main_options();
    EXPECT_EQ(quib_current_menu, QUIB_MENU_OPTIONS);
    // Item 1 is the line that title set-up leaves empty; opening the options fills in the current
    // value.
    EXPECT_STREQ(quib_menu[QUIB_MENU_OPTIONS].item[1].name, "Yes");
    quib_menu_proc_options_upload();
    EXPECT_EQ(quib_option[QUIB_OPTION_UPLOAD_SCORES], 0);
    EXPECT_STREQ(quib_menu[QUIB_MENU_OPTIONS].item[1].name, "No");
    // The toggle writes to the settings at once, without waiting for the menu to be left.
    EXPECT_STREQ(al_get_config_value(config_, "Game", "Upload Scores"), "No");
    quib_menu_proc_options_upload();
    EXPECT_STREQ(al_get_config_value(config_, "Game", "Upload Scores"), "Yes");
    quib_menu_proc_options_back();
    EXPECT_EQ(quib_current_menu, QUIB_MENU_MAIN);
}

TEST_F(PlayerTest, QuitFadesTheTitleOut)
{
    quib_menu_proc_main_quit();
    // Quitting does not end the program here; it just switches from the title state to its
    // fade-out.
    EXPECT_EQ(quib_state, QUIB_STATE_TITLE_OUT);
}

} // namespace
