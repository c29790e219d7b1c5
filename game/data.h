// data.h - the game's global records, asset tables and shared drawing helpers.
//
// Usage: every game module includes this header and works on the globals it
// declares; they live for the whole run and are only touched from the main
// thread (logic and render procedures), so nothing is locked. Assets are loaded
// once by quib_initialize (startup.h); an entry that failed to load is null.
// Sounds are started only through quib_play_sample, which skips missing ones.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>

#include "game/leaderboard_identity.h"

struct R7F_VIEW;
struct R7F_ATLAS;
struct R7NET_LEADERBOARD;
struct QUIB_DICTIONARY;

// Top-level screens (quib_state). 0, 2 and 8 name no screen.
#define QUIB_STATE_NONE 0
#define QUIB_STATE_TITLE 1
#define QUIB_STATE_RESERVED 2
#define QUIB_STATE_GAME 3
#define QUIB_STATE_GAME_IN 4
#define QUIB_STATE_GAME_OUT 5
#define QUIB_STATE_TUTORIAL 6
#define QUIB_STATE_TUTORIAL_IN 7
#define QUIB_STATE_TUTORIAL_OUT 8
#define QUIB_STATE_TITLE_IN 9
#define QUIB_STATE_TITLE_OUT 10
#define QUIB_STATE_LEADERBOARD 11

// Guess engine sub-states (quib_game_state). 3 and 4 are unused.
#define QUIB_GAME_STATE_NEW_WORD 0     // a new secret word begins
#define QUIB_GAME_STATE_ENTRY 1        // the player types a guess; the clock runs
#define QUIB_GAME_STATE_CHECK 2        // the guess is evaluated letter by letter
#define QUIB_GAME_STATE_OVER 5         // the game is over; only the menu reacts
#define QUIB_GAME_STATE_INVALID 6      // the guess is not a dictionary word
#define QUIB_GAME_STATE_SOLVED 7       // all five letters were right
#define QUIB_GAME_STATE_WRONG 8        // all letters evaluated, word not solved
#define QUIB_GAME_STATE_BONUS_LETTER 9 // a bonus letter was requested
#define QUIB_GAME_STATE_REVEAL 10      // the secret word is written into a row
#define QUIB_GAME_STATE_SENDING 11     // the game is over; the score goes to the leaderboard server
#define QUIB_GAME_STATE_TIME_UP 12     // the clock ran out; the rules act on it in the same tick
#define QUIB_GAME_STATE_WORD_OVER 13   // the reveal has ended; the rules act on it in the same tick

// Game modes and board cell marks.
#define QUIB_GAME_MODE_NORMAL 0
#define QUIB_CELL_PLAIN 0   // absent letter, placeholder or empty cell
#define QUIB_CELL_RIGHT 1   // right letter in the right place
#define QUIB_CELL_PRESENT 2 // letter present elsewhere in the word

// Sizes of the game's records.
#define QUIB_MAX_PLAYERS 4
#define QUIB_PLAYER_NAME_SIZE 32 // 31 characters and a terminator
#define QUIB_PLAYER_GUESS_SIZE 16
#define QUIB_WORD_LENGTH 5 // letters in a word and columns on the board
#define QUIB_BOARD_ROWS 5  // rows shown; the records keep one spare row
#define QUIB_BOARD_SIZE 6  // rows and columns kept per board record
#define QUIB_WORD_BUFFER_SIZE 16
#define QUIB_GAME_CLOCK_TICKS 1200 // 20 seconds per guess
#define QUIB_MAX_OPTIONS 16
#define QUIB_OPTION_UPLOAD_SCORES 0 // quib_option slot: 1 upload the final score

// Images (quib_image).
#define QUIB_IMAGE_LOGO 0
#define QUIB_IMAGE_GAMEBOARD 1
#define QUIB_IMAGE_RIGHT 2
#define QUIB_IMAGE_PRESENT 3
#define QUIB_IMAGE_BG 4
#define QUIB_IMAGE_LOADING 5 // start-up only; destroyed once loading is done
#define QUIB_IMAGES 6

// Sounds (quib_sample). Indices 3-5 stay empty.
#define QUIB_SAMPLE_HOVER 0
#define QUIB_SAMPLE_CLICK 1
#define QUIB_SAMPLE_FIRST_LETTER 2
#define QUIB_SAMPLE_CORRECT 6
#define QUIB_SAMPLE_INCORRECT 7
#define QUIB_SAMPLE_CORRECT_LETTER 8
#define QUIB_SAMPLE_INCORRECT_LETTER 9
#define QUIB_SAMPLE_YELLOW_LETTER 10
#define QUIB_SAMPLE_HINT 11
#define QUIB_SAMPLE_LOGO 12
#define QUIB_SAMPLE_TYPE 13
#define QUIB_SAMPLE_CLOCK 14
#define QUIB_SAMPLES 15

// Fonts (quib_font).
#define QUIB_FONT_SPRINT10 0
#define QUIB_FONT_SPRINT20 1
#define QUIB_FONT_SPRINT_LARGE 2
#define QUIB_FONT_ARIAL36 3
#define QUIB_FONTS 4

// Leaderboard requests (the identity and the score encoding are in
// leaderboard_identity.h, which the leaderboard server shares).
#define QUIB_LEADERBOARD_ENTRIES 10
#define QUIB_LEADERBOARD_QUERY_PATH "/r7net2/leaderboards/query.php"
#define QUIB_LEADERBOARD_INSERT_PATH "/r7net2/leaderboards/insert.php"
#define QUIB_LEADERBOARD_DEFAULT_SERVER "http://127.0.0.1:8787"
#define QUIB_LEADERBOARD_URL_SIZE 1024

// One player.
struct QUIB_PLAYER {
    char name[QUIB_PLAYER_NAME_SIZE];   // at most 31 characters
    char guess[QUIB_PLAYER_GUESS_SIZE]; // letters typed for the current guess (at most 5)
    int guess_pos;                      // letters in guess
    char key;                           // last key read while a guess is entered
    int score;                          // points of the running game
    int current_guess;                  // board row of the next guess; 5 when all are used
    int chances;                        // chances left
    int hints;                          // bonus letters left
};

struct QUIB_GAME_SETTINGS {
    int mode;    // QUIB_GAME_MODE_NORMAL
    int players; // 1
};

// Start-up progress bar images.
struct QUIB_LOAD_BAR {
    ALLEGRO_BITMAP *bar;    // one slice, drawn outward from the centre
    ALLEGRO_BITMAP *edge;   // drawn at both ends
    ALLEGRO_BITMAP *shadow; // must load; never drawn
};

// Screens and players
extern int quib_state; // current screen (QUIB_STATE_*), starts at QUIB_STATE_TITLE_IN
extern QUIB_PLAYER quib_player[QUIB_MAX_PLAYERS]; // element 0 is played
extern int quib_current_player;                   // always 0
extern QUIB_GAME_SETTINGS quib_game_settings;

// Board and word
extern char quib_gameboard[QUIB_BOARD_SIZE][QUIB_BOARD_SIZE]; // letters; 0 empty, '.' placeholder
extern unsigned char quib_gameboard_color[QUIB_BOARD_SIZE][QUIB_BOARD_SIZE]; // QUIB_CELL_* marks
extern ALLEGRO_COLOR quib_gameboard_font_color[QUIB_BOARD_SIZE][QUIB_BOARD_SIZE];
extern char quib_word[QUIB_WORD_BUFFER_SIZE];                // the secret word
extern char quib_last_word[QUIB_WORD_BUFFER_SIZE];           // the previous secret word
extern unsigned char quib_game_is_correct[QUIB_WORD_LENGTH]; // per column: the player knows the letter
extern unsigned char quib_game_check_used[QUIB_WORD_LENGTH]; // per column of the secret: already matched
extern int quib_game_check_pos;                              // column being evaluated
extern int quib_game_check_correct;       // right-in-place letters of the guess being evaluated
extern int quib_game_check_current_guess; // row being evaluated or revealed
extern int quib_game_state;               // QUIB_GAME_STATE_*
extern int quib_game_ticker;              // ticks inside the sub-state
extern int quib_game_clock;               // ticks left for the current guess
extern int quib_game_board_z;             // board depth: 0 in place, -640 away
extern int quib_game_logo_y;              // logo y on the game screen: 35 in place, 70 as on the title
extern int quib_game_stats_x;             // statistics column x: 156 in place, -320 away
extern int quib_high_score;               // best score, kept in the high score file

// Assets and shared objects
extern R7F_VIEW *quib_view;   // the game's 640x480 screen
extern R7F_ATLAS *quib_atlas; // holds the two cell-mark bitmaps
extern ALLEGRO_BITMAP *quib_image[QUIB_IMAGES];
extern ALLEGRO_SAMPLE *quib_sample[QUIB_SAMPLES];
extern ALLEGRO_FONT *quib_font[QUIB_FONTS];
extern QUIB_DICTIONARY *quib_dictionary;
extern int quib_option[QUIB_MAX_OPTIONS];               // QUIB_OPTION_UPLOAD_SCORES
extern unsigned int quib_sample_requests[QUIB_SAMPLES]; // times each sound was asked for, played or not

// Input, counters and the leaderboard
extern int quib_text_buffer_state; // 1 while the player-name entry takes keys
extern int quib_text_buffer_pos;   // insertion point in the name (= its length)
extern int quib_mouse_clicked;     // a click was handled during the current press
extern int quib_leave_prompt;      // 1 while "Leave this game?" waits for Enter or Escape; the clock runs on
extern int quib_logic_counter;     // logic ticks since start
extern float quib_title_logo_z;    // depth of the title logo, from -640 to 0
extern R7NET_LEADERBOARD *quib_leaderboard;                     // last downloaded leaderboard, or null
extern int quib_leaderboard_place;                              // row of the player's entry, -1 none
extern char quib_leaderboard_server[QUIB_LEADERBOARD_URL_SIZE]; // base address, "http://host:port"

// Shared helpers
bool quib_play_sample(
    int sample); // plays quib_sample[sample] once at gain 1, pan 0.5, speed 1; false when missing (sound_loader.cpp, which waits for the sounds first)
void quib_draw_text(const ALLEGRO_FONT *font, float x, float y, ALLEGRO_COLOR color,
                    const char *text); // left-aligned
void quib_draw_text_center(const ALLEGRO_FONT *font, float x, float y, ALLEGRO_COLOR color,
                           const char *text); // centred on x
void quib_select_view(void); // fits quib_view into the visible part of the default view and selects it
unsigned long quib_encode_score(
    int score); // score as sent to the leaderboard: score * M + A; quib_leaderboard_decode_score reverses it
bool quib_leaderboard_address(const char *path, char *buffer,
                              int buffer_size); // server base + path; false when too long

// Colours shared by the screens (the board's palette, also used by the
// messages, the tutorial and the leaderboard)
ALLEGRO_COLOR quib_board_shadow_color(void); // (0, 0, 0, 128): every text shadow
ALLEGRO_COLOR quib_board_label_color(void);  // (96, 255, 96, 255): labels and titles
ALLEGRO_COLOR quib_board_value_color(void);  // (255, 255, 255, 255): values and hovered items
ALLEGRO_COLOR quib_board_item_color(void);   // (255, 244, 141, 255): menu items not hovered
