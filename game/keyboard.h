// keyboard.h - the keys that work on every screen: Up, Down, Tab and Enter in
// the menus, and Escape to go back (or, in a game, to ask "Leave this game?").
//
// Usage: quib_initialize installs quib_keyboard_event_handler as the
// framework's event handler; it records presses of those keys (auto-repeat
// included) in order and hands every event on to the framework's own
// handling, so typed characters still reach the key buffer. app_logic calls
// quib_keyboard_logic once per tick, which gives the presses of that tick to
// the screen in front and forgets them. Typing a guess or a name still reads
// the framework's key buffer. Main thread only.
#pragma once

#include <allegro5/allegro.h>

#define QUIB_KEYBOARD_PRESSES 32 // presses kept between two ticks; more are dropped

// Presses recorded since the last tick (QUIB_NAV_*), oldest first.
#define QUIB_NAV_UP 1
#define QUIB_NAV_DOWN 2
#define QUIB_NAV_TAB 3
#define QUIB_NAV_ENTER 4
#define QUIB_NAV_ESCAPE 5

extern int quib_keyboard_press[QUIB_KEYBOARD_PRESSES];
extern int quib_keyboard_presses;

void quib_keyboard_event_handler(ALLEGRO_EVENT *event,
                                 void *data); // records navigation presses, then the framework's handling
int quib_keyboard_nav_key(int keycode);       // QUIB_NAV_* for an Allegro key code, 0 for any other key
void quib_keyboard_logic(void);               // the tick's presses to the screen in front (quib_state)
void quib_keyboard_screen_key(int state,
                              int press); // one press on the given screen, as quib_keyboard_logic gives it
