// player.h - the player records and the player-name entry.
//
// Usage: quib_reset_player clears a player's running game; the name helpers
// keep every name within QUIB_PLAYER_NAME_SIZE - 1 characters, however long
// the text they are given (typed keys or a hand-edited settings file).
// quib_player_name_entry_key edits the name with one typed key and says what
// the key did; the name entry of the title (quib_title_name_entry_key in
// menu_proc.h) feeds it one key per tick while quib_text_buffer_state is 1 and
// acts on Enter. Main thread only.
#pragma once

#include "game/data.h"

#define QUIB_DEFAULT_PLAYER_NAME "Player 1"

// What one key did to the name (quib_player_name_entry_key).
#define QUIB_NAME_KEY_IGNORED 0 // nothing: no key, a full name, or a key the entry does not take
#define QUIB_NAME_KEY_CHANGED 1 // a character was added or removed
#define QUIB_NAME_KEY_ENTER 2   // Enter: the name is confirmed; the name is unchanged

void quib_reset_player(QUIB_PLAYER *player); // clears guess, guess_pos, key, score and current_guess
void quib_set_player_name(QUIB_PLAYER *player,
                          const char *name);          // bounded copy; longer names are cut at 31 characters
bool quib_player_name_is_printable(const char *name); // holds at least one character from 32 to 126
void quib_trim_player_name(char *name);               // drops leading and trailing spaces, in place
int quib_player_name_entry_key(
    int character); // edits the current player's name at quib_text_buffer_pos; a QUIB_NAME_KEY_* value
