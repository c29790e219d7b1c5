// board.h - drawing of the game screen.
//
// Usage: app_render calls quib_game_render inside held bitmap drawing while the
// game screen or one of its slides is active; the leaderboard screen calls it for
// its background after a game. The tutorial screen draws the same layout through
// quib_board_render with its own options. Drawing only reads the game records.
#pragma once

// Options that tell the tutorial's picture of the board from the game's.
typedef struct QUIB_BOARD_RENDER_OPTIONS {
    bool select_views;  // draw the background in the default view and the rest in the game's view
    bool fade_board;    // tint the board bitmap by its depth (fades in from behind)
    int play_state;     // quib_state value in which the clock and the board letters are drawn
} QUIB_BOARD_RENDER_OPTIONS;

// Clock text and placement for a number of ticks left.
typedef struct QUIB_BOARD_CLOCK {
    char text[16];  // whole seconds left, rounded up, printed with "%2d"
    float x, y;     // where the text goes; the shadow is 2 pixels right and down
    bool alarm;     // true at 5 seconds and less: drawn in red
} QUIB_BOARD_CLOCK;

void quib_game_render(void);                                      // draws one frame of the game screen
void quib_board_render(const QUIB_BOARD_RENDER_OPTIONS *options); // draws the game screen's layout with the given options
QUIB_BOARD_CLOCK quib_board_clock(int clock);                     // clock text, position and colour for clock ticks left
float quib_board_cell_x(int column);                              // centre x of a board column (0-4)
float quib_board_cell_y(int row);                                 // top y of a board row's text (0-4)
