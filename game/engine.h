// engine.h - the guess engine: typing a guess against the clock, evaluating it
// letter by letter, and revealing the secret word when a word ends.
//
// Usage: the flow (game.h) or the tutorial runs quib_game_core_logic once per
// tick and, in the same tick, its rules. The engine only reports what happened
// through quib_game_state: QUIB_GAME_STATE_SOLVED, _WRONG, _INVALID,
// _TIME_UP, _BONUS_LETTER (a hint was asked for) and _WORD_OVER (the reveal has
// ended). It takes no chance, gives no points or hints and chooses no word;
// the rules act on the report and move the state on before the tick ends, so
// no screen ever sees a report. The board operations below are the pieces the
// rules build on. Nothing here draws, so everything runs without a display.
// Main thread only.
#pragma once

// Timings of the engine, in logic ticks.
#define QUIB_GAME_CHECK_TICKS 12      // between two evaluated letters
#define QUIB_GAME_REVEAL_END_TICKS 90 // the reveal ends when its ticker passes this

// One tick
void quib_game_core_logic(void);   // one tick of the engine on quib_game_state
void quib_game_request_hint(void); // Tab and "Use Hint": taken only while a guess is typed
void quib_game_enter_guess(void);  // what Enter does: evaluation of the typed guess begins

// Board operations
void quib_game_shift_board_up(void); // rows 1-4 move up one row (letters and marks); row 4 is emptied
bool quib_game_give_bonus_letter(
    void); // marks the leftmost hidden column known; false when fewer than 2 are hidden
void quib_game_prepare_row(int row); // known letters of the secret word, "." elsewhere
void quib_game_clear_board(void);    // every cell of the records: no letter, plain mark, white text
void quib_game_begin_word(
    const char *word); // the next secret word: board cleared, first letter shown and known
