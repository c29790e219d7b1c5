// leaderboard.h - the global leaderboard screen.
//
// Usage: entered by setting quib_state to QUIB_STATE_LEADERBOARD once quib_leaderboard
// holds a downloaded table and quib_current_menu selects the screen's menu (Back from
// the title; Play Again / Exit after a game, with quib_leaderboard_place marking the
// player's row). The screen itself makes no network calls.
#pragma once

#include <cstdint>

void quib_leaderboard_logic(void);   // one tick: hover and click on the current menu
void quib_leaderboard_render(void);  // draws the screen underneath, the overlay, the table and the menu

// Score shown for an encoded leaderboard score.
unsigned long quib_leaderboard_decode_score(unsigned long encoded);
// True when row `row` is drawn in the highlight colour at this tick count.
bool quib_leaderboard_row_highlighted(int row, int place, int logic_counter);
