// R7F small file helpers: byte checksum, copy, distance, a bitmap embedded
// in a data file as a length-prefixed PNG, and a bitmap file read in one go.
//
// All calls run on any thread that has Allegro's file interface set up; the
// bitmap calls need the image add-on (and a display for display bitmaps).
#pragma once

#include <allegro5/allegro.h>

int r7f_checksum_file(const char *file_name); // sum of all bytes; 0 when unreadable
bool r7f_copy_file(const char *source,
                   const char *destination);                // byte copy; false when either cannot be opened
float r7f_distance(float x1, float y1, float x2, float y2); // Euclidean distance

// Embedded bitmap: 32-bit little-endian length n, then n bytes of a PNG file.
bool r7f_save_bitmap_f(ALLEGRO_FILE *file, ALLEGRO_BITMAP *bitmap); // append bitmap to an open file
ALLEGRO_BITMAP *r7f_load_bitmap_f(ALLEGRO_FILE *file);              // read one; null when absent or invalid

// al_load_bitmap, but the file is read with one read and decoded from memory:
// loaders that read a byte at a time, as the PCX loader does, then no longer
// pay a locked stdio call per byte. The same loader is chosen (by the file's
// contents, else its extension) and the caller's new-bitmap parameters apply.
// A file of unknown size or over 256 MB is loaded by al_load_bitmap itself.
// Null when the file is missing, unreadable or not an image.
ALLEGRO_BITMAP *r7f_load_bitmap_buffered(const char *file_name);
