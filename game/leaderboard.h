// leaderboard.h - the global leaderboard screen.
//
// Usage: entered by setting quib_state to QUIB_STATE_LEADERBOARD once quib_leaderboard
// holds a downloaded table and quib_current_menu selects the screen's menu:
// QUIB_MENU_LEADERBOARD ("Back", drawn over the title) or
// QUIB_MENU_LEADERBOARD_GAME_OVER ("Play Again", "Exit", drawn over the game, with
// quib_leaderboard_place marking the player's own row). The screen makes no network
// calls. Names from the server are shown in the fonts' characters only and cut
// to fit before the score column. Main thread only.
#pragma once

#include <allegro5/allegro_font.h>

#define QUIB_LEADERBOARD_ROWS 10 // rows shown, filled or not
#define QUIB_LEADERBOARD_EMPTY_TEXT "No scores yet"
#define QUIB_TEXT_ELLIPSIS "..."

// One row of the table as the screen shows it.
typedef struct QUIB_LEADERBOARD_ROW {
    bool filled;    // false: the row shows "..."
    char name[256]; // the player's name as the server sent it
    char score[32]; // the decoded score, printed with "%lu"
} QUIB_LEADERBOARD_ROW;

void quib_leaderboard_logic(void);  // one tick: hover and click on the current menu
void quib_leaderboard_render(void); // draws the screen underneath, the overlay, the table and the menu

// Table contents, usable without a display
QUIB_LEADERBOARD_ROW quib_leaderboard_row(int row);       // row 0-9 of quib_leaderboard
unsigned long quib_leaderboard_decode_score(int encoded); // the score shown for a score on the wire
bool quib_leaderboard_row_highlighted(int row, int place,
                                      int logic_counter); // the player's row in its pale-yellow phase
bool quib_leaderboard_is_empty(void);                     // no row of quib_leaderboard holds a score

// Text helpers, usable without a display
// UTF-8 text as the fonts can draw it: characters 32-126 as they are, any other
// character (and each byte of a broken sequence) as one "?".
void quib_printable_text(const char *text, char *out, int out_size);
// The text cut so that it and QUIB_TEXT_ELLIPSIS fit in max_width pixels of the
// font; unchanged when it fits already.
void quib_fit_text(const ALLEGRO_FONT *font, const char *text, int max_width, char *out, int out_size);
