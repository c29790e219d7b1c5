// player.h - the player records and the player-name entry.
//
// Usage: quib_reset_player clears a player's running game; the name helpers
// keep every name within QUIB_PLAYER_NAME_SIZE - 1 characters, however long
// the text they are given (typed keys or a hand-edited settings file).
// app_logic feeds one typed character per tick to quib_player_name_entry_key
// while quib_text_buffer_state is 1. Main thread only.
#pragma once

#include "game/data.h"

#define QUIB_DEFAULT_PLAYER_NAME "Player 1"

void quib_reset_player(QUIB_PLAYER *player); // clears guess, guess_pos, key, score and current_guess
void quib_set_player_name(QUIB_PLAYER *player,
                          const char *name);          // bounded copy; longer names are cut at 31 characters
bool quib_player_name_is_printable(const char *name); // holds at least one character from 32 to 126
void quib_trim_player_name(char *name);               // drops leading and trailing spaces, in place
bool quib_player_name_entry_key(
    int character); // edits the current player's name at quib_text_buffer_pos; true when the key changed it
