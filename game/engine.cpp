// engine.cpp - the guess engine: typing a guess against the clock, evaluating
// it letter by letter, and revealing the secret word when a word ends. It
// reports what happened in quib_game_state; the rules are the flow's.
#include <cstring>

#include "game/engine.h"

#include "game/data.h"
#include "game/dictionary.h"
#include "game/message.h"
#include "r7f/r7f.h"

namespace {

constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_TAB = 9;
constexpr int KEY_ENTER = 13;
constexpr int KEY_DELETE = 127;
constexpr int LAST_ASCII = 127;

// Clock values at which the warning sound plays.
constexpr int CLOCK_WARNINGS[] = {300, 240, 180, 120, 60};

// Reveal: letter i appears at 5 * (i + 1) and turns white again at 5 * (i + 3).
constexpr int REVEAL_STEP_TICKS = 5;

ALLEGRO_COLOR reveal_color()
{
    return al_map_rgba(255, 244, 141, 255);
}

ALLEGRO_COLOR white()
{
    return al_map_rgba(255, 255, 255, 255);
}

QUIB_PLAYER &current_player()
{
    return quib_player[quib_current_player];
}

bool valid_row(int row)
{
    return row >= 0 && row < QUIB_BOARD_SIZE;
}

void clear_guess(QUIB_PLAYER &player)
{
    player.guess[0] = 0;
    player.guess_pos = 0;
}

bool is_clock_warning(int clock)
{
    for (int warning : CLOCK_WARNINGS) {
        if (clock == warning) {
            return true;
        }
    }
    return false;
}

void new_word_tick()
{
    r7f_clear_keys();
    quib_play_sample(QUIB_SAMPLE_FIRST_LETTER);
    quib_game_state = QUIB_GAME_STATE_ENTRY;
    quib_game_ticker = 0;
    quib_game_clock = QUIB_GAME_CLOCK_TICKS;
}

void type_key(QUIB_PLAYER &player, int character)
{
    if (character == KEY_BACKSPACE || character == KEY_DELETE) {
        if (player.guess_pos >= 1) {
            quib_play_sample(QUIB_SAMPLE_TYPE);
            player.guess_pos--;
            player.guess[player.guess_pos] = 0;
        }
    } else if (character == KEY_ENTER) {
        quib_game_enter_guess();
    } else if (character == KEY_TAB) {
        quib_game_request_hint();
    } else if (character >= 'A' && character <= 'Z') {
        if (player.guess_pos >= 0 && player.guess_pos < QUIB_WORD_LENGTH) {
            quib_play_sample(QUIB_SAMPLE_TYPE);
            player.guess[player.guess_pos] = (char)character;
            player.guess_pos++;
            player.guess[player.guess_pos] = 0;
        }
    }
}

void entry_tick()
{
    QUIB_PLAYER &player = current_player();
    quib_game_clock--;
    if (is_clock_warning(quib_game_clock)) {
        quib_play_sample(QUIB_SAMPLE_CLOCK);
    } else if (quib_game_clock <= 0) {
        // Time is up; what the word's loss costs is the rules' to say.
        clear_guess(player);
        quib_play_sample(QUIB_SAMPLE_INCORRECT);
        quib_game_state = QUIB_GAME_STATE_TIME_UP;
        return;
    }
    // While "Leave this game?" is asked, typed keys wait for the answer.
    if (quib_leave_prompt) {
        return;
    }
    // A character beyond ASCII (a letter of another alphabet) is no key of
    // this game: cut to its low byte it would pass for Enter, Tab or a letter.
    const int typed = r7f_read_key(R7F_READ_KEY_UPPER);
    player.key = typed > 0 && typed <= LAST_ASCII ? (char)typed : 0;
    type_key(player, (unsigned char)player.key);
}

// Marks one guessed letter that is not in its place. It takes every
// still-unmatched occurrence of the letter in the secret word, except those
// the guess itself has right in place.
void mark_elsewhere(int row, int column, char letter)
{
    const QUIB_PLAYER &player = current_player();
    bool right_in_place[QUIB_WORD_LENGTH];
    for (int j = 0; j < QUIB_WORD_LENGTH; j++) {
        right_in_place[j] = player.guess[j] == quib_word[j];
    }
    bool matched = false;
    for (int j = 0; j < QUIB_WORD_LENGTH; j++) {
        if (!quib_game_check_used[j] && !right_in_place[j] && letter == quib_word[j]) {
            quib_game_check_used[j] = 1;
            quib_gameboard_color[row][column] = QUIB_CELL_PRESENT;
            quib_play_sample(QUIB_SAMPLE_YELLOW_LETTER);
            matched = true;
        }
    }
    if (!matched) {
        quib_play_sample(QUIB_SAMPLE_INCORRECT_LETTER);
    }
}

void check_tick()
{
    QUIB_PLAYER &player = current_player();
    quib_game_ticker++;
    if (quib_game_ticker % QUIB_GAME_CHECK_TICKS != 0) {
        return;
    }
    int row = quib_game_check_current_guess;
    int column = quib_game_check_pos;
    if (column == 0 && !quib_dictionary_check_word(quib_dictionary, player.guess)) {
        bool short_guess = strnlen(player.guess, QUIB_PLAYER_GUESS_SIZE) < QUIB_WORD_LENGTH;
        quib_tell_outcome(short_guess ? QUIB_OUTCOME_TOO_FEW_LETTERS : QUIB_OUTCOME_NOT_A_WORD, nullptr, 0,
                          false);
        clear_guess(player);
        quib_play_sample(QUIB_SAMPLE_INCORRECT);
        quib_game_state = QUIB_GAME_STATE_INVALID;
        return;
    }
    // Rows past the records cannot be written; the rules keep the row within
    // the board, so this only guards against a corrupted state.
    if (!valid_row(row) || column < 0 || column >= QUIB_WORD_LENGTH) {
        quib_game_state = QUIB_GAME_STATE_WRONG;
        return;
    }
    char letter = player.guess[column];
    quib_gameboard[row][column] = letter;
    if (letter == quib_word[column]) {
        quib_gameboard_color[row][column] = QUIB_CELL_RIGHT;
        quib_game_check_used[column] = 1;
        quib_game_is_correct[column] = 1;
        quib_game_check_correct++;
        quib_play_sample(QUIB_SAMPLE_CORRECT_LETTER);
    } else {
        mark_elsewhere(row, column, letter);
    }
    quib_game_check_pos++;
    if (quib_game_check_pos <= QUIB_WORD_LENGTH - 1) {
        return;
    }
    if (quib_game_check_correct <= QUIB_WORD_LENGTH - 1) {
        quib_game_state = QUIB_GAME_STATE_WRONG;
    } else {
        quib_game_state = QUIB_GAME_STATE_SOLVED;
        quib_game_ticker = 0;
    }
}

void reveal_tick()
{
    quib_game_ticker++;
    int t = quib_game_ticker;
    int row = quib_game_check_current_guess;
    if (valid_row(row) && t > 0 && t % REVEAL_STEP_TICKS == 0) {
        int step = t / REVEAL_STEP_TICKS;
        if (step >= 1 && step <= QUIB_WORD_LENGTH) {
            int i = step - 1;
            quib_play_sample(QUIB_SAMPLE_TYPE);
            quib_gameboard_font_color[row][i] = reveal_color();
            quib_gameboard[row][i] = quib_word[i];
        }
        if (step >= 3 && step <= QUIB_WORD_LENGTH + 2) {
            quib_gameboard_font_color[row][step - 3] = white();
        }
    }
    // Whether a next word follows or the game ends is the rules' to say.
    if (t > QUIB_GAME_REVEAL_END_TICKS) {
        quib_game_state = QUIB_GAME_STATE_WORD_OVER;
    }
}

} // namespace

void quib_game_core_logic(void)
{
    switch (quib_game_state) {
    case QUIB_GAME_STATE_NEW_WORD:
        new_word_tick();
        break;
    case QUIB_GAME_STATE_ENTRY:
        entry_tick();
        break;
    case QUIB_GAME_STATE_CHECK:
        check_tick();
        break;
    case QUIB_GAME_STATE_REVEAL:
        reveal_tick();
        break;
    default:
        break;
    }
}

void quib_game_request_hint(void)
{
    // A request is taken only while a guess is typed: then the row being
    // typed is always one of the board's five, and no evaluation or reveal is
    // cut short. Elsewhere (evaluation, reveal, game over) it is ignored.
    if (quib_game_state == QUIB_GAME_STATE_ENTRY) {
        quib_game_state = QUIB_GAME_STATE_BONUS_LETTER;
    }
}

void quib_game_enter_guess(void)
{
    QUIB_PLAYER &player = current_player();
    quib_game_check_current_guess = player.current_guess;
    player.current_guess++;
    quib_game_check_pos = 0;
    quib_game_check_correct = 0;
    std::memset(quib_game_check_used, 0, sizeof(quib_game_check_used));
    quib_game_state = QUIB_GAME_STATE_CHECK;
    quib_game_ticker = 0;
}

void quib_game_shift_board_up(void)
{
    for (int row = 0; row < QUIB_BOARD_ROWS - 1; row++) {
        for (int column = 0; column < QUIB_WORD_LENGTH; column++) {
            quib_gameboard[row][column] = quib_gameboard[row + 1][column];
            quib_gameboard_color[row][column] = quib_gameboard_color[row + 1][column];
        }
    }
    for (int column = 0; column < QUIB_WORD_LENGTH; column++) {
        quib_gameboard[QUIB_BOARD_ROWS - 1][column] = 0;
        quib_gameboard_color[QUIB_BOARD_ROWS - 1][column] = QUIB_CELL_PLAIN;
    }
}

bool quib_game_give_bonus_letter(void)
{
    int hidden = 0;
    int first_hidden = -1;
    for (int column = 0; column < QUIB_WORD_LENGTH; column++) {
        if (!quib_game_is_correct[column]) {
            if (first_hidden < 0) {
                first_hidden = column;
            }
            hidden++;
        }
    }
    // The last hidden letter is never given away.
    if (hidden < 2) {
        return false;
    }
    quib_game_is_correct[first_hidden] = 1;
    return true;
}

void quib_game_prepare_row(int row)
{
    if (!valid_row(row)) {
        return;
    }
    for (int column = 0; column < QUIB_WORD_LENGTH; column++) {
        quib_gameboard[row][column] = quib_game_is_correct[column] ? quib_word[column] : '.';
    }
}

void quib_game_clear_board(void)
{
    for (int row = 0; row < QUIB_BOARD_SIZE; row++) {
        for (int column = 0; column < QUIB_BOARD_SIZE; column++) {
            quib_gameboard[row][column] = 0;
            quib_gameboard_color[row][column] = QUIB_CELL_PLAIN;
            quib_gameboard_font_color[row][column] = white();
        }
    }
}

void quib_game_begin_word(const char *word)
{
    QUIB_PLAYER &player = current_player();
    std::memcpy(quib_last_word, quib_word, sizeof(quib_last_word));
    size_t length = word ? strnlen(word, QUIB_WORD_LENGTH) : 0;
    std::memset(quib_word, 0, sizeof(quib_word));
    if (length) {
        std::memcpy(quib_word, word, length);
    }
    player.current_guess = 0;
    // Only the shown rows are cleared; the spare row keeps whatever it held.
    for (int row = 0; row < QUIB_BOARD_ROWS; row++) {
        for (int column = 0; column < QUIB_WORD_LENGTH; column++) {
            quib_gameboard[row][column] = 0;
            quib_gameboard_color[row][column] = QUIB_CELL_PLAIN;
            quib_gameboard_font_color[row][column] = white();
        }
    }
    std::memset(quib_game_is_correct, 0, sizeof(quib_game_is_correct));
    quib_gameboard[0][0] = quib_word[0];
    quib_game_is_correct[0] = 1;
    quib_game_state = QUIB_GAME_STATE_NEW_WORD;
    clear_guess(player);
}
