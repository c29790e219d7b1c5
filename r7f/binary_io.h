// Helpers shared by the framework's file formats. The saving functions at the
// end are also the one way applications write their own files atomically;
// the rest is for the framework's formats.
//
// The formats store integers little-endian, floats as the framework's text
// fields (a length byte, then the digits), and begin with a fixed-size header:
// a name, zero padding, and the format's version in the last byte. Every
// reader returns false on a short or refused read and leaves the file where
// the failure happened; callers give up on the whole record.
//
// Saving to a named file goes through a temporary file beside it that is
// renamed over the target only once it is complete, so a failed or
// interrupted save leaves the old file as it was. A plain file is forced to
// the disk before the rename and its directory after it, so once a save has
// returned true a crash brings back neither an empty file nor the old one. The saving
// functions use the calling thread's new-file interface and are safe to call
// from several threads at once for different targets.
#pragma once

#include <allegro5/allegro.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "r7f/owned.h"

namespace r7f_io {
using file_ptr = r7f_owned<ALLEGRO_FILE, al_fclose>; // closes the file when it goes

// Integers in memory
int16_t decode_int16(const unsigned char *bytes);       // two little-endian bytes, signed
int32_t decode_int32(const unsigned char *bytes);       // four little-endian bytes, signed
void encode_int16(int value, unsigned char *bytes);     // the low 16 bits into two bytes
void encode_int32(int32_t value, unsigned char *bytes); // four little-endian bytes

// Settings files and values
constexpr int64_t LARGEST_CONFIG_FILE = 1 << 20; // settings files larger than this are not read
ALLEGRO_CONFIG *load_config_file(
    const char *
        path); // Allegro's settings reader over the file, less any NUL bytes; null when unreadable, too large, or holding bytes its UTF-8 decoder cannot step over
int parse_clamped_int(
    const char *text, int low,
    int high); // decimal text read like atoi, but clamped into low ... high instead of overflowing

// Reading
bool read_exactly(ALLEGRO_FILE *file, void *buffer, size_t size); // all size bytes or false
bool read_int16(ALLEGRO_FILE *file, int &value);                  // signed 16-bit integer
bool read_int32(ALLEGRO_FILE *file, int32_t &value);              // signed 32-bit integer
bool read_float(ALLEGRO_FILE *file, float &value);                // text float, whole and finite
int64_t bytes_left(ALLEGRO_FILE *file);                           // after the position; -1 when unknown

// Writing
bool write_int16(ALLEGRO_FILE *file, int value);     // the low 16 bits
bool write_int32(ALLEGRO_FILE *file, int32_t value); // signed 32-bit integer

// Headers
constexpr size_t MAX_HEADER_SIZE = 16; // the largest header any format has
bool write_header(ALLEGRO_FILE *file, const char *name, size_t size,
                  unsigned char version); // name, zeros, version last
bool header_matches(const unsigned char *header, const char *name,
                    size_t compared); // first compared bytes are name and zeros
bool read_header(ALLEGRO_FILE *file, const char *name, size_t size, size_t compared,
                 int &version); // read, matched, version byte out

// Saving
bool standard_file_interface_in_force(); // plain files are what al_fopen opens
// Writes a temporary file of its own beside file_name (unique per process and
// call) and renames it over file_name, so a failed or interrupted save
// leaves the old file whole and saves at the same time never mix. A
// file_name that is a symbolic link saves into the file it points to, and
// the file replaced keeps its permissions.
bool save_atomically(const char *file_name, const std::function<bool(ALLEGRO_FILE *)> &write);
bool save_bytes_atomically(const char *file_name, const void *bytes,
                           size_t size); // save_atomically of a whole buffer
} // namespace r7f_io
