// message.h - short lines that tell the player what just happened ("Not in
// the word list", "Score not sent", ...) and the "still waiting" line shown
// while the leaderboard server is asked.
//
// Usage: quib_show_message(text) puts a line up for QUIB_MESSAGE_TICKS logic
// ticks; app_logic calls quib_message_logic once per tick to count it down, and
// the screens draw it with quib_message_draw at a place of their choosing. A
// new message replaces the one shown. Messages only inform: they take no
// input and stop no clock. The state is plain globals, so anything that
// decides whether the picture changed can read them. Main thread only.
#pragma once

#define QUIB_MESSAGE_SIZE 64
#define QUIB_MESSAGE_TICKS 150     // 2.5 seconds at 60 ticks a second
#define QUIB_MESSAGE_FADE_TICKS 20 // the last ticks fade the line out
#define QUIB_WAITING_DOT_TICKS 15  // one more dot of the waiting line every quarter second
#define QUIB_WAITING_DOTS 3

// What the player is told about the leaderboard server.
#define QUIB_MESSAGE_UPLOADING_OFF "Score not sent: uploading is off"
#define QUIB_MESSAGE_SCORE_NOT_SENT "Score not sent: server failed"
#define QUIB_MESSAGE_LEADERBOARD_FAILED "Leaderboard could not be loaded"
#define QUIB_LEAVE_QUESTION "Leave this game?"
#define QUIB_LEAVE_ANSWERS "Enter: leave    Escape: stay"
#define QUIB_WAITING_SENDING "Sending your score"
#define QUIB_WAITING_LOADING "Loading the leaderboard"

// Outcomes of play the player is told about (quib_outcome_message).
#define QUIB_OUTCOME_NOT_A_WORD 1        // the guess is not in the word list; a chance is lost
#define QUIB_OUTCOME_TOO_FEW_LETTERS 2   // Enter before five letters; a chance is lost
#define QUIB_OUTCOME_TIME_UP 3           // the clock ran out; the word is lost
#define QUIB_OUTCOME_OUT_OF_ROWS 4       // five wrong guesses; the word is lost
#define QUIB_OUTCOME_SOLVED 5            // the word is solved; value: the points won
#define QUIB_OUTCOME_HINT_GIVEN 6        // a bonus letter was given; value: hints left
#define QUIB_OUTCOME_NO_HINTS_LEFT 7     // a hint was asked with none left
#define QUIB_OUTCOME_NO_HINT_POSSIBLE 8  // a hint was asked with one hidden letter left
#define QUIB_OUTCOME_GAME_OVER 9         // value: the final score; flag: it beat the high score
#define QUIB_GAME_OVER_TITLE "Game Over" // shown above the game-over line

#define QUIB_CHANCE_FLASH_TICKS 60 // a lost chance flashes for a second

extern char quib_message_text[QUIB_MESSAGE_SIZE]; // the line shown; empty when none
extern int quib_message_ticks;                    // ticks left to show it; 0 when none
extern int quib_message_screen;                   // quib_state it was shown on; other screens do not draw it
extern int quib_chance_flash_ticks;               // ticks left of the lost-chance flash; 0 when none

// Messages
void quib_show_message(
    const char *text);         // shows text (cut to fit) on the current screen for QUIB_MESSAGE_TICKS
void quib_clear_message(void); // takes the line down at once
void quib_message_logic(void); // one tick: counts the shown line down
float quib_message_opacity(
    int ticks_left); // 1 while shown, falling to 0 over the last QUIB_MESSAGE_FADE_TICKS

// Outcomes: the line for an outcome (word: the secret where it is told; value
// and flag as the outcome says), and the same line shown at once.
void quib_outcome_message(char *out, int out_size, int outcome, const char *word, int value, bool flag);
void quib_tell_outcome(int outcome, const char *word, int value, bool flag);
void quib_flash_lost_chance(void);         // starts the flash where the chances are shown
bool quib_chance_flash_on(int ticks_left); // the flash's lit phase for the ticks left

// The waiting line, e.g. "Sending your score" with 0 to 3 dots after it, the
// dots cycling with the tick count so the player sees the game is alive.
void quib_format_waiting(char *out, int out_size, const char *text, int logic_counter);

// Drawing: the line centred on x with its top at y, over a dark band that
// keeps it readable on any background; a line too wide to be centred there
// moves in just far enough for its band to stay on the screen. Nothing is
// drawn when no line is up.
void quib_message_draw(float x, float y);
void quib_draw_notice(float x, float y, const char *text, float opacity); // any line in the message style

// Layout, usable without a display: where a line of text_width pixels asked
// for at x is centred.
float quib_notice_center(float x, float text_width);
