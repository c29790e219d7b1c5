// game.h - the game flow: whole games on top of the guess engine (engine.h).
// It starts a game, applies every rule to what the engine reports (chances,
// score, hints, the next row, the next word, the end of a game with the score
// upload) and slides the game screen in and out.
//
// Usage: quib_game_start(QUIB_GAME_MODE_NORMAL) prepares a game on the globals of
// data.h (the dictionary in quib_dictionary must be loaded); app_logic then runs
// quib_game_transition_in_logic while the screen slides in, quib_game_logic once
// per tick in QUIB_STATE_GAME, and quib_game_transition_out_logic on the way
// out. The tutorial plays by the same rules and slides through the parameters
// below (QUIB_GAME_RULES, the number of sliding menus). Nothing here draws, so
// the rules run without a display. At the end of a game with uploading on, the
// upload and the leaderboard query run on a worker (leaderboard_fetch.h) while
// the game screen keeps ticking in QUIB_GAME_STATE_SENDING;
// quib_game_mode_logic picks up the answer. Main thread only.
#pragma once

// Rules and timings, in logic ticks where they are times.
#define QUIB_GAME_REVEAL_PAUSE_TICKS 30 // wait before revealing after a fifth wrong guess
#define QUIB_GAME_SOLVED_POINTS 25
#define QUIB_GAME_START_CHANCES 5
#define QUIB_GAME_START_HINTS 5
#define QUIB_GAME_SLIDING_MENUS 3 // in-game menus 0-2 slide with the statistics column

// What tells the tutorial's rules from a game's; every other rule is shared.
typedef struct QUIB_GAME_RULES {
    const char *next_word; // the word after a finished one; null draws one from the dictionary
    bool raise_high_score; // a new word takes the score into quib_high_score
    bool upload_at_end;    // the end of the game goes to the leaderboard (as the option says); else the
                           // game-over menu at once, with nothing said
    int last_chance_menu;  // in-game menu from the loss of the last chance until the end
} QUIB_GAME_RULES;

// Starting and running a game
void quib_game_start(int mode); // resets the players and the board and draws the first word
void quib_game_start_with_word(int mode,
                               const char *word); // the same start with a given first word (the tutorial's)
void quib_game_logic(void);                       // one tick in QUIB_STATE_GAME: menu, engine, rules
void quib_game_mode_logic(void); // the game's rules after the engine's tick, in the same tick
void quib_game_apply_rules(const QUIB_GAME_RULES *rules); // the rules with the given differences
void quib_game_leave(void); // click sound; the game screen slides out (a score on its way is still sent)

// Slides of the game screen; the tutorial slides fewer menus
void quib_game_place_off_screen(int sliding_menus); // where the slide-in starts; the sliding menus unhovered
bool quib_game_slide_in(int sliding_menus);         // one tick of the slide-in; false once all is in place
bool quib_game_slide_out(int sliding_menus);        // one tick of the slide-out; false once all is away
void quib_game_transition_in_logic(void);  // slides the game screen in; QUIB_STATE_GAME when in place
void quib_game_transition_out_logic(void); // slides it out; the title's main menu when gone

// End of a game
void quib_game_end(void); // game-over menu, or starts the upload and query (QUIB_GAME_STATE_SENDING)
bool quib_game_beat_high_score(void); // the running game's score is above the best score it started with
// A word solved counts toward quib_high_score once the next word begins; a
// game left, or a window closed, before then keeps its points all the same.
// Only a game's score counts, never the tutorial's.
void quib_game_keep_best_score(void);
void quib_game_sending_logic(void); // once the answer is in: the leaderboard screen, or the game-over menu
