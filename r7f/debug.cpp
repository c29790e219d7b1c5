// Debug log: the file is managed, the messages are dropped in this build.
#include "r7f/debug.h"

FILE *r7f_debug_file = nullptr;

bool r7f_open_debug_log(const char *file_name)
{
    r7f_close_debug_log();
    if (!file_name) {
        return false;
    }
    r7f_debug_file = std::fopen(file_name, "w");
    return r7f_debug_file != nullptr;
}

void r7f_close_debug_log(void)
{
    if (r7f_debug_file) {
        std::fclose(r7f_debug_file);
        r7f_debug_file = nullptr;
    }
}

void r7f_debug_message(const char *format, ...)
{
    (void)format;
}
