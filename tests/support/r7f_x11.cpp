// Separate X client used by the window tests (see r7f_x11.h).
#include "tests/support/r7f_x11.h"
#include "r7f/owned.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <allegro5/allegro_x.h>

#include <memory>

namespace {} // namespace

namespace r7f_test {
// A null display gives 0, which request_close_of_window rejects as no window.
unsigned long window_id(ALLEGRO_DISPLAY *display)
{
    return display ? al_get_x_window_id(display) : 0;
}

bool window_icon_size(ALLEGRO_DISPLAY *display, int *width, int *height)
{
    // A connection of its own, closed on every return path; the window id is valid on it because
    // ids are shared across the X server.
    r7f_owned<Display, XCloseDisplay> x(XOpenDisplay(nullptr));
    if (!x || !display) {
        return false;
    }
    Window window = al_get_x_window_id(display);
    Atom icon = XInternAtom(x.get(), "_NET_WM_ICON", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    // The length counts 32-bit units, so 1 << 20 reads up to 4 MiB. A missing property still
    // returns Success, with no items.
    if (XGetWindowProperty(x.get(), window, icon, 0, 1 << 20, False, AnyPropertyType, &type, &format, &items,
                           &remaining, &data) != Success ||
        !data) {
        return false;
    }
    // The data starts with width and height, then the pixels; with fewer than two items the
    // outputs stay untouched.
    bool found = items >= 2;
    if (found) {
        // 32-bit properties come back as longs.
        const unsigned long *words = reinterpret_cast<const unsigned long *>(data);
        *width = static_cast<int>(words[0]);
        *height = static_cast<int>(words[1]);
    }
    XFree(data);
    return found;
}

bool request_window_close(ALLEGRO_DISPLAY *display)
{
    return display && request_close_of_window(al_get_x_window_id(display));
}

bool request_close_of_window(unsigned long window)
{
    r7f_owned<Display, XCloseDisplay> x(XOpenDisplay(nullptr));
    if (!x || !window) {
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers to the client that created the window. A true
    // result means the request was sent, not that the window closed.
    bool sent = XSendEvent(x.get(), window, False, NoEventMask, &event) != 0;
    XFlush(x.get());
    return sent;
}
} // namespace r7f_test
