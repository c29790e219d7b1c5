// The parts of the asset generator, one per kind of file.
//
// Usage: main.cpp initialises Allegro (image, font and TTF add-ons, memory
// bitmaps only, so no display is needed), fills a GeneratorInput and calls the
// writers in turn. Each writer prints one line per failure and returns false;
// the files it did write stay valid (every file is replaced atomically).
#pragma once

#include <string>

namespace vantle_assets {

// What the generator reads and where it writes.
struct GeneratorInput {
    std::string root;         // directory that receives "data/..."
    std::string icon_path;    // full path of the window icon PNG
    std::string bold_sans;    // Liberation Sans Bold: board letters and the letters on tiles
    std::string display_bold; // display face of the menus, statistics and strap lines
};

// The logo, board, cell marks, background, loading picture and bar pieces.
bool write_images(const GeneratorInput &in);
// The window icon.
bool write_icon(const GeneratorInput &in);
// The desktop icons, beside the window icon.
bool write_desktop_icons(const GeneratorInput &in);
// The four colour-keyed bitmap font sheets.
bool write_fonts(const GeneratorInput &in);
// The twelve Ogg Vorbis sounds.
bool write_sounds(const GeneratorInput &in);

} // namespace vantle_assets
