// The window for the framework's drawing tests.
//
// Mesa's GL driver leaks a few bytes on a fresh X server (the first time it
// draws primitives, for one) and is unloaded with the display; the leak
// report then names no module, so the suppression list cannot recognise it.
// pin_dri_drivers takes one more reference to every loaded DRI driver, which
// keeps it mapped until the leak check runs: call it once a display is open.
#pragma once

#include <allegro5/allegro.h>

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <memory>

#include "r7f/owned.h"

namespace r7f_test {
using display_ptr = r7f_owned<ALLEGRO_DISPLAY, al_destroy_display>;

inline void pin_dri_drivers()
{
    dl_iterate_phdr(
        [](struct dl_phdr_info *info, size_t, void *) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so")) {
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD);
            }
            return 0;
        },
        nullptr);
}
} // namespace r7f_test
