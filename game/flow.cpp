// flow.cpp - whole games: starting one, every rule that follows what the
// engine reports, the end of a game with the leaderboard, and the screen's
// slides.
#include "game/game.h"

#include <cstring>

#include "game/data.h"
#include "game/dictionary.h"
#include "game/engine.h"
#include "game/leaderboard_fetch.h"
#include "game/menu.h"
#include "game/message.h"
#include "game/player.h"
#include "r7f/r7f.h"
#include "r7net/leaderboard.h"

namespace {

// Slide positions of the game screen and the speed of each element.
constexpr int LOGO_Y_IN = 35;
constexpr int LOGO_Y_OUT = 70;
constexpr int STATS_X_IN = 150; // the column moves while left of this (it stops at 156)
constexpr int STATS_X_OUT = -320;
constexpr int STATS_STEP = 14;
constexpr int BOARD_Z_IN = 0;
constexpr int BOARD_Z_OUT = -640;
constexpr int BOARD_STEP = 20;
// The in-game menus' items sit 150 right of their origin, so the menus start
// level with the statistics column.
constexpr int MENU_X_OUT = -470;

// The game's own rules: words from the dictionary, the high score kept, the
// leaderboard at the end, and an inactive menu once the last chance is gone.
constexpr QUIB_GAME_RULES GAME_RULES = {nullptr, true, true, QUIB_GAME_MENU_INACTIVE};

// The best score before this game, so its end can say whether it was beaten.
int high_score_at_start = 0;

QUIB_PLAYER &current_player()
{
    return quib_player[quib_current_player];
}

void move_game_menus(int sliding_menus, int dx)
{
    for (int menu = 0; menu < sliding_menus && menu < QUIB_MAX_MENUS; menu++) {
        quib_game_menu[menu].x += dx;
    }
}

// The one place a chance is taken; true while chances remain.
bool take_chance(QUIB_PLAYER &player)
{
    player.chances--;
    quib_flash_lost_chance();
    return player.chances > 0;
}

// A word drawn from the dictionary; "" when none can be drawn.
const char *choose_secret_word()
{
    int index = quib_dictionary_choose_word(quib_dictionary);
    if (quib_dictionary && index >= 0 && index < quib_dictionary->count &&
        index < QUIB_DICTIONARY_MAX_WORDS) {
        return quib_dictionary->word[index];
    }
    return "";
}

void return_to_entry()
{
    quib_game_state = QUIB_GAME_STATE_ENTRY;
    quib_game_ticker = 0;
    quib_game_clock = QUIB_GAME_CLOCK_TICKS;
}

void solved()
{
    current_player().score += QUIB_GAME_SOLVED_POINTS;
    quib_tell_outcome(QUIB_OUTCOME_SOLVED, nullptr, QUIB_GAME_SOLVED_POINTS, false);
    quib_play_sample(QUIB_SAMPLE_CORRECT);
    quib_game_state = QUIB_GAME_STATE_REVEAL;
}

// The word is lost and revealed in the row being typed.
void time_up()
{
    QUIB_PLAYER &player = current_player();
    quib_game_state = QUIB_GAME_STATE_REVEAL;
    quib_tell_outcome(QUIB_OUTCOME_TIME_UP, quib_word, 0, false);
    take_chance(player);
    quib_game_check_current_guess = player.current_guess;
}

void wrong(const QUIB_GAME_RULES &rules)
{
    QUIB_PLAYER &player = current_player();
    if (player.current_guess <= QUIB_BOARD_ROWS - 1) {
        player.guess[0] = 0;
        player.guess_pos = 0;
        quib_game_prepare_row(player.current_guess);
        return_to_entry();
        return;
    }
    // Every row is used: the word is lost and, after a pause, revealed in the
    // bottom row that the shift has emptied.
    quib_tell_outcome(QUIB_OUTCOME_OUT_OF_ROWS, quib_word, 0, false);
    const bool chances_left = take_chance(player);
    quib_game_shift_board_up();
    quib_play_sample(QUIB_SAMPLE_INCORRECT);
    quib_game_state = QUIB_GAME_STATE_REVEAL;
    quib_game_ticker = -QUIB_GAME_REVEAL_PAUSE_TICKS;
    quib_game_check_current_guess = QUIB_BOARD_ROWS - 1;
    if (!chances_left) {
        quib_current_game_menu = rules.last_chance_menu;
    }
}

void invalid(const QUIB_GAME_RULES &rules)
{
    QUIB_PLAYER &player = current_player();
    if (take_chance(player)) {
        player.current_guess--;
        quib_game_prepare_row(player.current_guess);
        return_to_entry();
        return;
    }
    if (quib_game_check_current_guess > QUIB_BOARD_ROWS - 2) {
        quib_game_shift_board_up();
        quib_game_check_current_guess = QUIB_BOARD_ROWS - 1;
    } else {
        quib_game_check_current_guess++;
    }
    quib_game_state = QUIB_GAME_STATE_REVEAL;
    quib_current_game_menu = rules.last_chance_menu;
    quib_game_ticker = 0;
}

void bonus_letter()
{
    QUIB_PLAYER &player = current_player();
    int row = player.current_guess;
    if (player.hints > 0) {
        bool granted = quib_game_give_bonus_letter();
        // Requests are only accepted while a guess is typed, so the row is one
        // of the board's; the check keeps any other path off the spare memory.
        if (row >= 0 && row < QUIB_BOARD_ROWS) {
            for (int column = 0; column < QUIB_WORD_LENGTH; column++) {
                if (quib_game_is_correct[column]) {
                    quib_gameboard[row][column] = quib_word[column];
                }
            }
        }
        if (granted) {
            quib_play_sample(QUIB_SAMPLE_HINT);
            quib_game_clock = QUIB_GAME_CLOCK_TICKS;
            player.hints--;
            quib_tell_outcome(QUIB_OUTCOME_HINT_GIVEN, nullptr, player.hints, false);
        } else {
            quib_tell_outcome(QUIB_OUTCOME_NO_HINT_POSSIBLE, nullptr, 0, false);
        }
    } else {
        quib_tell_outcome(QUIB_OUTCOME_NO_HINTS_LEFT, nullptr, 0, false);
    }
    quib_game_state = QUIB_GAME_STATE_ENTRY;
    quib_game_ticker = 0;
}

void show_game_over_menu()
{
    quib_game_state = QUIB_GAME_STATE_OVER;
    quib_current_game_menu = QUIB_GAME_MENU_GAME_OVER;
}

// The reveal has ended: the next word, or the end of the game.
void word_over(const QUIB_GAME_RULES &rules)
{
    QUIB_PLAYER &player = current_player();
    if (player.chances <= 0) {
        if (rules.upload_at_end) {
            quib_game_end();
        } else {
            show_game_over_menu();
        }
        return;
    }
    quib_game_begin_word(rules.next_word ? rules.next_word : choose_secret_word());
    // The score only grows by solving a word, which a new word always
    // follows, so the best score is kept up to date here.
    if (rules.raise_high_score && player.score > quib_high_score) {
        quib_high_score = player.score;
    }
}

int find_own_entry(const R7NET_LEADERBOARD *board, const char *name, unsigned long encoded);

// The answer to the end-of-game fetch: the leaderboard when the table came,
// the game-over menu when it did not, and a word about what failed.
void finish_sending(const QUIB_LEADERBOARD_FETCH_RESULT &result)
{
    QUIB_PLAYER &player = current_player();
    if (result.table_loaded) {
        // The leaderboard is drawn over the game as the reveal left it.
        quib_game_state = QUIB_GAME_STATE_REVEAL;
        quib_leaderboard_place =
            find_own_entry(quib_leaderboard, player.name, quib_encode_score(player.score));
        quib_state = QUIB_STATE_LEADERBOARD;
        quib_current_menu = QUIB_MENU_LEADERBOARD_GAME_OVER;
    } else {
        show_game_over_menu();
    }
    // Told on the screen the player now sees.
    if (!result.score_sent) {
        quib_show_message(QUIB_MESSAGE_SCORE_NOT_SENT);
    } else if (!result.table_loaded) {
        quib_show_message(QUIB_MESSAGE_LEADERBOARD_FAILED);
    }
}

int find_own_entry(const R7NET_LEADERBOARD *board, const char *name, unsigned long encoded)
{
    int rows = board->entries < QUIB_LEADERBOARD_ENTRIES ? board->entries : QUIB_LEADERBOARD_ENTRIES;
    if (!board->entry) {
        return -1;
    }
    for (int i = 0; i < rows; i++) {
        const R7NET_LEADERBOARD_ENTRY *entry = board->entry[i];
        if (entry && entry->score >= 0 && (unsigned long)entry->score == encoded &&
            std::strcmp(entry->name, name) == 0) {
            return i;
        }
    }
    return -1;
}

} // namespace

void quib_game_start_with_word(int mode, const char *word)
{
    for (QUIB_PLAYER &player : quib_player) {
        quib_reset_player(&player);
    }
    quib_current_game_menu = QUIB_GAME_MENU_PLAY;
    quib_leave_prompt = 0;
    quib_game_settings.mode = mode;
    quib_game_settings.players = 1;
    quib_player[0].chances = QUIB_GAME_START_CHANCES;
    quib_player[0].hints = QUIB_GAME_START_HINTS;
    quib_current_player = 0;
    quib_game_clear_board();
    // A new game has no previous word to show.
    std::memset(quib_word, 0, sizeof(quib_word));
    quib_game_begin_word(word);
    quib_game_ticker = 0;
    quib_game_clock = QUIB_GAME_CLOCK_TICKS;
}

void quib_game_start(int mode)
{
    quib_game_start_with_word(mode, choose_secret_word());
    high_score_at_start = quib_high_score;
}

void quib_game_logic(void)
{
    quib_menu_screen_logic(quib_game_menu, &quib_current_game_menu);
    quib_game_core_logic();
    quib_game_mode_logic();
}

void quib_game_mode_logic(void)
{
    quib_game_apply_rules(&GAME_RULES);
}

void quib_game_apply_rules(const QUIB_GAME_RULES *rules)
{
    if (!rules) {
        return;
    }
    switch (quib_game_state) {
    case QUIB_GAME_STATE_SOLVED:
        solved();
        break;
    case QUIB_GAME_STATE_TIME_UP:
        time_up();
        break;
    case QUIB_GAME_STATE_WRONG:
        wrong(*rules);
        break;
    case QUIB_GAME_STATE_INVALID:
        invalid(*rules);
        break;
    case QUIB_GAME_STATE_BONUS_LETTER:
        bonus_letter();
        break;
    case QUIB_GAME_STATE_WORD_OVER:
        word_over(*rules);
        break;
    default:
        break;
    }
    // The fetch started by the end of a game is asked in the same tick, and
    // then every tick until its answer is in.
    if (quib_game_state == QUIB_GAME_STATE_SENDING) {
        quib_game_sending_logic();
    }
}

void quib_game_keep_best_score(void)
{
    if (quib_state == QUIB_STATE_GAME && current_player().score > quib_high_score) {
        quib_high_score = current_player().score;
    }
}

void quib_game_leave(void)
{
    quib_game_keep_best_score();
    // A score still on its way is sent all the same; only its table is not shown.
    quib_leaderboard_fetch_abandon();
    quib_leave_prompt = 0;
    quib_play_sample(QUIB_SAMPLE_CLICK);
    quib_state = QUIB_STATE_GAME_OUT;
}

void quib_game_end(void)
{
    QUIB_PLAYER &player = current_player();
    if (!quib_option[QUIB_OPTION_UPLOAD_SCORES]) {
        quib_show_message(QUIB_MESSAGE_UPLOADING_OFF);
        show_game_over_menu();
        return;
    }
    // The game's own request comes first; a table still loading for the title
    // is no longer wanted.
    quib_leaderboard_fetch_abandon();
    if (!quib_leaderboard_fetch_start(player.name, player.score)) {
        r7net_destroy_leaderboard(quib_leaderboard);
        quib_leaderboard = nullptr;
        quib_show_message(QUIB_MESSAGE_SCORE_NOT_SENT);
        show_game_over_menu();
        return;
    }
    quib_game_state = QUIB_GAME_STATE_SENDING;
}

void quib_game_sending_logic(void)
{
    if (quib_game_state != QUIB_GAME_STATE_SENDING) {
        return;
    }
    QUIB_LEADERBOARD_FETCH_RESULT result = quib_leaderboard_fetch_poll();
    if (result.status == QUIB_LEADERBOARD_FETCH_DONE) {
        finish_sending(result);
    } else if (result.status == QUIB_LEADERBOARD_FETCH_IDLE) {
        // The fetch was dropped elsewhere: the game ends as without a server.
        show_game_over_menu();
    }
}

bool quib_game_beat_high_score(void)
{
    return current_player().score > 0 && current_player().score > high_score_at_start;
}

void quib_game_place_off_screen(int sliding_menus)
{
    quib_game_logo_y = LOGO_Y_OUT;
    quib_game_stats_x = STATS_X_OUT;
    quib_game_board_z = BOARD_Z_OUT;
    for (int menu = 0; menu < sliding_menus && menu < QUIB_MAX_MENUS; menu++) {
        quib_game_menu[menu].x = MENU_X_OUT;
        quib_game_menu[menu].hover = -1;
    }
}

bool quib_game_slide_in(int sliding_menus)
{
    bool moved = false;
    if (quib_game_logo_y > LOGO_Y_IN) {
        quib_game_logo_y--;
        moved = true;
    }
    if (quib_game_stats_x < STATS_X_IN) {
        quib_game_stats_x += STATS_STEP;
        move_game_menus(sliding_menus, STATS_STEP);
        moved = true;
    }
    if (quib_game_board_z < BOARD_Z_IN) {
        quib_game_board_z += BOARD_STEP;
        moved = true;
    }
    return moved;
}

bool quib_game_slide_out(int sliding_menus)
{
    bool moved = false;
    if (quib_game_logo_y < LOGO_Y_OUT) {
        quib_game_logo_y++;
        moved = true;
    }
    if (quib_game_stats_x > STATS_X_OUT) {
        quib_game_stats_x -= STATS_STEP;
        move_game_menus(sliding_menus, -STATS_STEP);
        moved = true;
    }
    if (quib_game_board_z > BOARD_Z_OUT) {
        quib_game_board_z -= BOARD_STEP;
        moved = true;
    }
    return moved;
}

void quib_game_transition_in_logic(void)
{
    if (!quib_game_slide_in(QUIB_GAME_SLIDING_MENUS)) {
        quib_state = QUIB_STATE_GAME;
    }
}

void quib_game_transition_out_logic(void)
{
    if (!quib_game_slide_out(QUIB_GAME_SLIDING_MENUS)) {
        quib_state = QUIB_STATE_TITLE;
        quib_current_menu = QUIB_MENU_MAIN;
    }
}
