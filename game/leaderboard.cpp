// leaderboard.cpp - the global leaderboard screen.
#include "game/leaderboard.h"

void quib_leaderboard_logic(void) {}
void quib_leaderboard_render(void) {}

unsigned long quib_leaderboard_decode_score(unsigned long encoded) { return encoded; }

bool quib_leaderboard_row_highlighted(int row, int place, int logic_counter)
{
    return row == place && (logic_counter / 6) % 2 == 0;
}
