// e2e_close - asks a window to close as a window manager's close box would
// (WM_DELETE_WINDOW), for the end-to-end tests, which run without one.
//
// Usage: e2e_close <window id>; exits 1 when the request could not be sent.
#include <cstdio>
#include <cstdlib>

#include "tests/support/r7f_x11.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: e2e_close <window id>\n");
        return 2;
    }
    unsigned long window = std::strtoul(argv[1], nullptr, 0);
    return r7f_test::request_close_of_window(window) ? 0 : 1;
}
