// startup.h - the game's shell: start-up, with its progress frames, and
// shut-down; the shell's other modules are included here, so main and the
// tests reach the whole shell through this one header:
//   dispatch.h     app_logic and app_render, the dispatch on quib_state
//   font_loader.h  the colour-keyed bitmap fonts
//   load_bar.h     the start-up progress frames
//   settings.h     the "Game" keys of the settings file
//
// Usage (what main() does):
//   if(quib_initialize()) { r7f_run(); quib_exit(); }
//   else puts("Error: could not initialize R7F!");
//   r7f_finish();
// quib_initialize starts the framework and loads every asset; app_logic and
// app_render are handed to the framework, which calls them on the main thread,
// and the game's keyboard handler (keyboard.h) is put in front of its events.
// A failed start-up leaves what was loaded in place; r7f_finish releases it.
// quib_exit saves the player's files and releases nothing.
#pragma once

#include "game/dispatch.h"
#include "game/font_loader.h"
#include "game/load_bar.h"
#include "game/settings.h"

#define QUIB_DICTIONARY_FILE "data/vantle.dictionary"
#define QUIB_DICTIONARY_STATE_FILE "vantle.dictionary.cfg"
#define QUIB_DATA_FILE_NAME_SIZE 1024 // room for a full path built by quib_data_file_name
#define QUIB_START_FLAGS 1391 // keyboard, mouse, joystick, sound, resizable, keep aspect, touch, fill screen

// Start-up (startup.cpp)
bool quib_initialize(void); // starts the framework and loads everything; false on any missing asset
bool quib_data_file_name(const char *file_name, char *buffer,
                         int buffer_size); // file_name in the per-user data directory

// Shut-down (shutdown.cpp)
bool quib_exit(void); // saves the high score and the used-word state; always true
