// R7F file utilities: file sizes, two small field formats used inside the
// framework's data files, directory scanning and recursive removal.
//
// Field formats (both read and written through an open ALLEGRO_FILE):
//   float as text  one byte n, then n ASCII characters of the value printed
//                  with six decimals ("1.500000" for 1.5), no terminator;
//   string         a 16-bit little-endian signed length n (0 ... 32767), then
//                  n bytes without terminator; a null text is stored as length 0.
// r7f_load_string_f returns a malloc'ed text the caller releases with free().
// Directory names are given as Allegro's file interface expects them; scanning
// reports full entry names. Everything here may run on any thread with its own
// files; the callbacks run on the calling thread.
#pragma once

#include <allegro5/allegro.h>
#include <cstdint>

// Called once per directory entry: the entry's full name, whether it is a
// directory, and the user data given to r7f_scan_files.
typedef void (*R7F_SCAN_CALLBACK)(const char *name, bool is_directory, void *data);

// Files
int32_t r7f_file_size(const char *file_name); // size in bytes; 0 when unknown, INT32_MAX when larger

// Floats as text
bool r7f_fwrite_float(ALLEGRO_FILE *file, float value); // false when not fully written
float r7f_fread_float(ALLEGRO_FILE *file);              // 0.0 at the end of the file or when truncated

// Length-prefixed strings
bool r7f_save_string_f(
    ALLEGRO_FILE *file,
    const char *text); // false when not fully written or longer than 32767 bytes (then nothing is written)
char *r7f_load_string_f(
    ALLEGRO_FILE
        *file); // malloc'ed text; null at the end of the file, on a negative length or a truncated text

// Directories
bool r7f_scan_files(
    const char *name, R7F_SCAN_CALLBACK callback, bool subdirectory,
    void *
        data); // report every entry below name, each directory before its contents; symbolic links count as plain entries and are never followed; false when name cannot be opened (or is "." or ".." with subdirectory set)
bool r7f_remove_directory(
    const char *
        name); // remove name and everything below it; true when it is gone; refuses "", "/" and symbolic links
