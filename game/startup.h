// startup.h - the game's shell: start-up with its progress bar, the per-tick
// and per-frame dispatch on quib_state, the colour-keyed font loader, the
// "Game" settings and shutdown.
//
// Usage (what main() does):
//   if(quib_initialize()) { r7f_run(); quib_exit(); }
//   else puts("Error: could not initialize R7F!");
//   r7f_finish();
// quib_initialize starts the framework and loads every asset; app_logic and
// app_render are handed to the framework, which calls them on the main thread,
// and the game's keyboard handler (keyboard.h) is put in front of its events.
// The leaderboard server's base address comes from "Game"/"Leaderboard Server"
// in the settings, overridden by the environment variable VANTLE_LEADERBOARD_URL.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include "game/data.h"

#define QUIB_LEADERBOARD_URL_ENV "VANTLE_LEADERBOARD_URL"
#define QUIB_DICTIONARY_FILE "data/vantle.dictionary"
#define QUIB_DICTIONARY_STATE_FILE "vantle.dictionary.cfg"
#define QUIB_START_FLAGS 1391 // keyboard, mouse, joystick, sound, resizable, keep aspect, touch, fill screen

// Start-up and shutdown
bool quib_initialize(void);  // starts the framework and loads everything; false on any missing asset
bool quib_exit(void);        // saves the high score and the used-word state; always true
void app_logic(void *data);  // once per logic tick: mouse view, click latch, name entry, screen logic
void app_render(void *data); // once per frame: the screen's drawing inside held bitmap drawing

// Pieces of the start-up
ALLEGRO_FONT *
load_font(const char *file_name); // colour-keyed bitmap font, characters 32-126; null on failure
void quib_font_key_color(unsigned char *r, unsigned char *g, unsigned char *b,
                         unsigned char *a); // one pixel of the font keying, in place
void quib_draw_load_bar(const QUIB_LOAD_BAR *bar,
                        int progress); // one progress frame on the display, then a flip
void quib_draw_load_bar_frame(const QUIB_LOAD_BAR *bar,
                              int progress); // the same frame onto the current target, no flip
void quib_read_settings(void); // player name, upload option and server address from "Game", writing defaults
bool quib_data_file_name(const char *file_name, char *buffer,
                         int buffer_size); // file_name in the per-user data directory
