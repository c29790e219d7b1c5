// Shared pieces of the loader fuzz targets.
//
// Every target is one LLVMFuzzerTestOneInput over the bytes of a hostile
// file. The same source is built twice: with libFuzzer (clang, the
// "<name>_fuzz" programs of scripts/test.d/50-fuzz.sh) and with
// replay_main.cpp into "fuzz_replay_<name>", which the normal test run uses to
// replay the committed seeds and every crash input kept as a regression.
//
// Loaders that take a file name get the bytes through scratch files in a
// private temporary directory, removed at exit. Drawing goes to a small
// memory bitmap through a view, so no display is needed. Single-threaded,
// like libFuzzer's loop.
#pragma once

#include <allegro5/allegro.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantle_fuzz {
inline constexpr int target_width = 200;
inline constexpr int target_height = 150;

// A broken invariant ends the run with a crash the fuzzer records.
inline void require(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

// Allegro with the image, font, TTF and primitives add-ons, new bitmaps in
// memory, and a cleared memory target with a view selected. Idempotent;
// every target calls it first.
void start_allegro();
void clear_target();
ALLEGRO_BITMAP *target();

// Writes the bytes to a scratch file with this name (its extension picks
// the image format where that matters) and returns its full path.
std::string scratch_file(const std::string &name, std::string_view bytes);
std::string scratch_path(const std::string &name); // the path only, for savers
std::string read_file(const std::string &path);    // whole file, empty when missing

// Splits an input into parts: each part is a 16-bit little-endian length
// and that many bytes; the last part takes whatever is left. Targets whose
// loaders read several files (an image and its settings) use it, and the
// seed maker joins parts the same way.
std::vector<std::string_view> split(std::string_view bytes, std::size_t parts);
std::string join(const std::vector<std::string> &parts);

// The raw bytes as a view.
inline std::string_view as_text(const std::uint8_t *data, std::size_t size)
{
    return {reinterpret_cast<const char *>(data), size};
}
} // namespace vantle_fuzz
