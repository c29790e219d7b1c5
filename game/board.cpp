// board.cpp - drawing of the game screen.
#include "game/board.h"

#include <cstdio>

void quib_game_render(void) {}

void quib_board_render(const QUIB_BOARD_RENDER_OPTIONS *) {}

QUIB_BOARD_CLOCK quib_board_clock(int clock)
{
    QUIB_BOARD_CLOCK result{};
    std::snprintf(result.text, sizeof(result.text), "%2d", (clock + 59) / 60);
    return result;
}

float quib_board_cell_x(int column) { return 327.0f + 56.0f * column; }

float quib_board_cell_y(int row) { return 166.0f + 56.0f * row; }
