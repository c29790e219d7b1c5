// Shared set-up for the headless game tests: Allegro without a display, a
// small real dictionary, the game's globals reset to a fresh start, and
// helpers that drive the game one logic tick at a time through the
// framework's key buffer and mouse globals.
#pragma once

#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "game/data.h"
#include "game/dictionary.h"
#include "game/engine.h"
#include "game/game.h"
#include "game/menu.h"
#include "game/menu_proc.h"
#include "game/player.h"
#include "r7f/r7f.h"

namespace game_test {

// Words every game test may guess; only the first is ever drawn as a secret,
// so the secret of a fresh game is known.
inline const char *const SECRET = "WATER";
inline const char *const GUESSABLE[] = {"EVENT", "TEPEE", "THEME", "EERIE", "WEIRD",
                                        "WORDS", "PLAYS", "RATES", "TOWER", "LATER"};

inline void tick()
{
    quib_game_logic();
}

inline void ticks(int count)
{
    for (int i = 0; i < count; i++) {
        tick();
    }
}

// Types the letters one per tick, as the key buffer hands out one per tick.
inline void type(const char *letters)
{
    for (const char *c = letters; *c; c++) {
        r7f_add_key((unsigned char)*c);
        tick();
    }
}

inline void press(int character)
{
    r7f_add_key(character);
    tick();
}

// Runs ticks until the engine leaves evaluation (at most the 5 letters' 60).
inline void finish_check()
{
    for (int i = 0; i < 5 * QUIB_GAME_CHECK_TICKS && quib_game_state == QUIB_GAME_STATE_CHECK; i++) {
        tick();
    }
}

// Types a whole guess, presses Enter and lets the evaluation and the rules run.
inline void guess(const char *word)
{
    type(word);
    press(13);
    finish_check();
}

inline std::string row_text(int row)
{
    std::string text;
    for (int column = 0; column < QUIB_WORD_LENGTH; column++) {
        char c = quib_gameboard[row][column];
        text += c ? c : ' ';
    }
    return text;
}

inline std::string row_marks(int row)
{
    static const char symbol[] = {'-', 'R', 'P'};
    std::string marks;
    for (int column = 0; column < QUIB_WORD_LENGTH; column++) {
        unsigned char mark = quib_gameboard_color[row][column];
        marks += mark <= QUIB_CELL_PRESENT ? symbol[mark] : '?';
    }
    return marks;
}

class GameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(al_init()); }

    // A fresh game for every test: the fixed word list, cleared input and
    // records, and a game started with its entry open on the first row.
    void SetUp() override
    {
        quib_destroy_dictionary(dictionary_);
        dictionary_ = quib_create_dictionary();
        ASSERT_NE(dictionary_, nullptr);
        ASSERT_GE(quib_dictionary_add_word(dictionary_, SECRET, true), 0);
        for (const char *word : GUESSABLE) {
            ASSERT_GE(quib_dictionary_add_word(dictionary_, word, false), 0) << word;
        }
        quib_dictionary = dictionary_;
        std::memset(quib_sample_requests, 0, sizeof(quib_sample_requests));
        std::memset(quib_option, 0, sizeof(quib_option));
        quib_high_score = 0;
        quib_leaderboard = nullptr;
        quib_leaderboard_place = -1;
        quib_mouse_clicked = 0;
        std::memset(r7f_mouse_button, 0, sizeof(r7f_mouse_button));
        r7f_mouse_x = -1000.0f; // far from every menu item
        r7f_mouse_y = -1000.0f;
        r7f_clear_keys();
        quib_title_initialize();
        quib_set_player_name(&quib_player[0], "Tester");
        quib_state = QUIB_STATE_GAME;
        quib_game_start(QUIB_GAME_MODE_NORMAL);
        tick(); // the new word's first tick opens the entry
    }

    void TearDown() override
    {
        quib_dictionary = nullptr;
        quib_destroy_dictionary(dictionary_);
        dictionary_ = nullptr;
    }

    // Replaces the secret of the running word, as if it had been drawn.
    void use_secret(const char *word)
    {
        std::memset(quib_word, 0, sizeof(quib_word));
        std::memcpy(quib_word, word, QUIB_WORD_LENGTH);
        quib_gameboard[0][0] = word[0];
    }

    QUIB_PLAYER &player() { return quib_player[0]; }
    unsigned int requests(int sample) { return quib_sample_requests[sample]; }

    QUIB_DICTIONARY *dictionary_ = nullptr;
};

} // namespace game_test
