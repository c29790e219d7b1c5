// R7F desktop glue: the window icon compiled into the program, text
// conversion from 8-bit Latin-1, and opening a URL in the user's browser.
//
// Icons are embedded at build time with the CMake function
// r7f_embed_resource(<target> <name> <png file>) (cmake/embed.cmake), which
// generates a source registering the PNG bytes under <name> before main()
// runs. r7f_set_windows_icon(name) then looks them up. Main thread only.
#pragma once

#include <cstddef>

void r7f_set_windows_icon(
    const char *name); // icon of r7f_display from the embedded resource name; unset when missing
char *r7f_windows_text_to_utf8(const char *text, char *buffer,
                               int size); // Latin-1 text as UTF-8 in buffer (always terminated)
void r7f_open_url(const char *url); // open url with the desktop's default handler, timer paused meanwhile

// Embedded resources (filled by the code r7f_embed_resource() generates).
bool r7f_register_embedded_resource(const char *name, const unsigned char *data,
                                    size_t size); // false when the table is full
const unsigned char *r7f_find_embedded_resource(const char *name, size_t *size); // null when not embedded
