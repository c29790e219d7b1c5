// title.h - the title screen: its logic, drawing and fade transitions.
//
// Usage: app_logic / app_render dispatch here in QUIB_STATE_TITLE_IN (fade-in of the
// logo), QUIB_STATE_TITLE (menus) and QUIB_STATE_TITLE_OUT (fade-out, then the
// program ends). The menus themselves are built by quib_title_initialize and act
// through the quib_menu_proc_* procedures (menu_proc.h). The leaderboard screen
// draws quib_title_render as its background when opened from the title.
#pragma once

void quib_title_logic(void);               // one tick of the title screen: menu hover and click, name caret
void quib_title_render(void);              // draws background, logo and the current title menu
void quib_title_transition_in_logic(void); // moves the logo toward the viewer; enters the title when in place
void quib_title_transition_out_logic(void);  // moves the logo away; ends the program when gone
void quib_title_transition_in_render(void);  // draws background and the fading logo, no menu
void quib_title_transition_out_render(void); // same picture as the fade-in

// The player-name field text with its caret for a tick count: "%s_" or "%s ".
void quib_title_format_name_field(char *out, int out_size, const char *name, int logic_counter);
