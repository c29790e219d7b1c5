// Looks at and pokes the test's window from a separate X client, the way a
// window manager or the user would. Kept apart from the test sources because
// Xlib's macros clash with GoogleTest's names.
#pragma once

#include <allegro5/allegro.h>

namespace r7f_test {
// The X window id of the display, for tools such as xdotool.
unsigned long window_id(ALLEGRO_DISPLAY *display);
// Width and height of the first icon in the window's _NET_WM_ICON; false when it has none.
bool window_icon_size(ALLEGRO_DISPLAY *display, int *width, int *height);
// Sends the window-manager close request (WM_DELETE_WINDOW) to the window.
bool request_window_close(ALLEGRO_DISPLAY *display);
// The same request to any X window, given by its id (as xdotool prints it).
bool request_close_of_window(unsigned long window);
} // namespace r7f_test
