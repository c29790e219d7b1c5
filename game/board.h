// board.h - drawing of the game screen.
//
// Usage: app_render calls quib_game_render inside held bitmap drawing while the
// game screen or one of its slides is active; the leaderboard screen calls it for
// its background after a game. The tutorial screen draws the same layout through
// quib_board_render with its own options. Drawing only reads the game records.
#pragma once

#include <allegro5/allegro.h>

struct QUIB_MENU_ITEM;

// Options that tell the tutorial's picture of the board from the game's.
typedef struct QUIB_BOARD_RENDER_OPTIONS {
    bool select_views; // background through the default view, the rest through the game's view
    bool fade_board;   // tint the board bitmap by its depth, so it fades in from behind
    int play_state;    // quib_state in which the clock and the board letters are drawn
} QUIB_BOARD_RENDER_OPTIONS;

// Clock text and placement for a number of ticks left.
typedef struct QUIB_BOARD_CLOCK {
    char text[16]; // whole seconds left, rounded up, printed with "%2d"
    float x, y;    // where the text goes; the shadow is 2 pixels right and down
    bool alarm;    // true at 5 seconds and less: drawn in red
} QUIB_BOARD_CLOCK;

// Screens
void quib_game_render(void); // draws one frame of the game screen
void quib_board_render(
    const QUIB_BOARD_RENDER_OPTIONS *options); // draws the game screen's layout with the given options

// Layout, usable without a display
QUIB_BOARD_CLOCK quib_board_clock(int clock); // clock text, position and colour for the ticks left
float quib_board_cell_x(int column);          // centre x of a board column (0-4)
float quib_board_cell_y(int row);             // top y of a board row's text (0-4)

// Colour rules of menu items that are not hovered, for quib_menu_draw
ALLEGRO_COLOR quib_board_screen_item_color(
    const QUIB_MENU_ITEM *item); // game, tutorial and leaderboard: every item pale yellow
ALLEGRO_COLOR quib_board_title_item_color(
    const QUIB_MENU_ITEM *item); // title: pale yellow with a procedure, else yellow input fields, else green
