// R7F display settings: how the settings file and the requested start-up
// flags combine into the display to create. Pure logic, no display needed;
// r7f_set_gfx_mode() applies the result.
//
// The "R7F" section keys: real_fullscreen, force_resizable, force_fullscreen,
// force_window, force_opengl, force_aspect_ratio, force_letterbox,
// display_width, display_height, save_window_pos, window_pos_x, window_pos_y.
// A boolean key counts as true only when its value is exactly "true".
#pragma once

#include <allegro5/allegro.h>

// Bounds on the size and position read from the settings file. A hand-edited
// number outside them is brought to the nearest bound, so a typo can neither
// overflow nor ask the system for a window it cannot make.
#define R7F_DISPLAY_SIZE_MAX 8192       // widest and tallest display, in pixels
#define R7F_WINDOW_POSITION_LIMIT 32767 // window positions lie in -limit ... limit (X11's coordinate range)

// The display r7f_set_gfx_mode() creates.
struct R7F_DISPLAY_SETTINGS {
    int display_flags; // ALLEGRO_* display flags to create it with
    int flags;         // r7f_flags once it exists
    int width;         // window (or mode) size
    int height;
    bool use_position; // a saved window position is restored
    int x;
    int y;
};

bool r7f_config_is_true(const ALLEGRO_CONFIG *config, const char *section,
                        const char *key); // value is exactly "true"
int r7f_apply_forced_flags(const ALLEGRO_CONFIG *config,
                           int flags); // the request with "force_resizable" applied
R7F_DISPLAY_SETTINGS r7f_plan_display(const ALLEGRO_CONFIG *config, int width, int height, int flags,
                                      int current_flags); // decide a new display for the request
