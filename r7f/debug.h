// R7F debug log. Messages are discarded in this build even while a log is
// open; the log file itself is created so that tools can look for it.
#pragma once

#include <cstdio>

extern FILE *r7f_debug_file; // the open log, or null

bool r7f_open_debug_log(const char *file_name);  // create or truncate the log; true when open
void r7f_close_debug_log(void);                  // close it if open
void r7f_debug_message(const char *format, ...); // discarded in this build
