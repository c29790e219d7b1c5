// Font sheet images too small for Allegro's glyph-box scan, for the tests of
// every loader that grabs a font from an image.
#pragma once

#include <allegro5/allegro.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace r7f_test {
// A PCX header (128 bytes, 24-bit: three planes of 8 bits) declaring
// width x height, with no pixel data after it. Allegro loads such a file
// with a height of 0 as an image without a single row.
inline std::string pcx_header(int width, int height)
{
    std::string header(128, '\0');
    auto put16 = [&](int offset, int value) {
        header[static_cast<std::size_t>(offset)] = static_cast<char>(value & 0xff);
        header[static_cast<std::size_t>(offset + 1)] = static_cast<char>((value >> 8) & 0xff);
    };
    header[0] = 0x0a;      // manufacturer
    header[1] = 5;         // version
    header[2] = 1;         // run-length encoded
    header[3] = 8;         // bits per pixel and plane
    put16(8, width - 1);   // last column
    put16(10, height - 1); // last row
    header[65] = 3;        // planes
    put16(66, width);      // bytes per line
    return header;
}

// Writes, into directory, font sheets a loader must refuse before
// grabbing: PCX files declaring 1000 x 0 and 16926 x 0 pixels, and real
// images of 1 x 1, 1 x 12 and 12 x 1 pixels. Returns their paths.
inline std::vector<std::string> write_too_small_sheets(const std::string &directory)
{
    std::vector<std::string> paths;
    for (int width : {1000, 16926}) {
        paths.push_back(directory + "/zero_rows_" + std::to_string(width) + ".pcx");
        std::ofstream(paths.back(), std::ios::binary) << pcx_header(width, 0);
    }
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    for (auto [width, height] : {std::pair{1, 1}, std::pair{1, 12}, std::pair{12, 1}}) {
        ALLEGRO_BITMAP *sheet = al_create_bitmap(width, height);
        al_set_target_bitmap(sheet);
        al_clear_to_color(al_map_rgb(255, 255, 0));
        paths.push_back(directory + "/small_" + std::to_string(width) + "x" + std::to_string(height) +
                        ".pcx");
        al_save_bitmap(paths.back().c_str(), sheet);
        al_destroy_bitmap(sheet);
    }
    al_restore_state(&state);
    return paths;
}
} // namespace r7f_test
