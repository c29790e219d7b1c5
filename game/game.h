// game.h - the guess engine and the game flow: one word from its first letter to
// its reveal, the rules after each evaluated guess, the end of a game with the
// score upload, and the slides of the game screen.
//
// Usage: quib_game_start(QUIB_GAME_MODE_NORMAL) prepares a game on the globals of
// data.h (the dictionary in quib_dictionary must be loaded); app_logic then runs
// quib_game_transition_in_logic while the screen slides in, quib_game_logic once
// per tick in QUIB_STATE_GAME, and quib_game_transition_out_logic on the way
// out. Nothing here draws, so the engine and the rules run without a display.
// At the end of a game with uploading on, the upload and the leaderboard query
// run on a worker (leaderboard_fetch.h) while the game screen keeps ticking in
// QUIB_GAME_STATE_SENDING; quib_game_mode_logic picks up the answer.
#pragma once

// Timings of the engine, in logic ticks.
#define QUIB_GAME_CHECK_TICKS 12        // between two evaluated letters
#define QUIB_GAME_REVEAL_END_TICKS 90   // the reveal ends when its ticker passes this
#define QUIB_GAME_REVEAL_PAUSE_TICKS 30 // wait before revealing after a fifth wrong guess
#define QUIB_GAME_SOLVED_POINTS 25
#define QUIB_GAME_START_CHANCES 5
#define QUIB_GAME_START_HINTS 5

// Starting and running a game
void quib_game_start(int mode); // resets the players and the board and draws the first word
void quib_game_reset_for_start(
    int mode); // players reset, player 0 with full chances and hints, play menu, empty board; the tutorial starts from it too
void quib_game_logic(void);                // one tick in QUIB_STATE_GAME: menu, engine, rules
void quib_game_core_logic(void);           // one tick of the guess engine
void quib_game_mode_logic(void);           // the rules after an evaluation, in the same tick
void quib_game_transition_in_logic(void);  // slides the game screen in; QUIB_STATE_GAME when in place
void quib_game_transition_out_logic(void); // slides it out; the title's main menu when gone

// Board operations, shared with the tutorial
void quib_game_shift_board_up(void); // rows 1-4 move up one row (letters and marks); row 4 is emptied
bool quib_game_give_bonus_letter(
    void); // marks the leftmost hidden column known; false when fewer than 2 are hidden
void quib_game_prepare_row(int row); // known letters of the secret word, "." elsewhere
void quib_game_clear_board(void);    // every cell of the records: no letter, plain mark, white text
void quib_game_begin_word(
    const char *word);            // the next secret word: board cleared, first letter shown and known
void quib_game_enter_guess(void); // what Enter does: evaluation of the typed guess begins

// End of a game
void quib_game_end(void); // game-over menu, or starts the upload and query (QUIB_GAME_STATE_SENDING)
bool quib_game_beat_high_score(void); // the running game's score is above the best score it started with
void quib_game_sending_logic(void);   // once the answer is in: the leaderboard screen, or the game-over menu
