// Shared look of the game's pictures: the palette and the letter tiles.
//
// Usage: images.cpp and logo.cpp paint with these colours so that the board,
// the marks, the logo and the loading picture read as one set. draw_tile()
// paints one letter tile (the motif of the logo, the loading picture and the
// window icon) onto a canvas; its fonts come from load_art_font().
#pragma once

#include "r7f/owned.h"
#include "tools/assets/generator.h"
#include "tools/assets/raster.h"

#include <allegro5/allegro_font.h>

#include <memory>
#include <string>

namespace vantle_assets {

// Palette, shared by every picture.
namespace palette {
inline const Rgba kCell = rgb8(24, 28, 62);          // board cell ground, also the marks' corners
inline const Rgba kCellRimDark = rgb8(10, 11, 30);   // top and left rim of a cell well
inline const Rgba kCellRimLight = rgb8(78, 88, 160); // bottom and right rim
inline const Rgba kRedTop = rgb8(236, 78, 72);
inline const Rgba kRedBottom = rgb8(184, 26, 40);
inline const Rgba kGoldTop = rgb8(255, 218, 80);
inline const Rgba kGoldBottom = rgb8(230, 160, 20);
inline const Rgba kSlateTop = rgb8(74, 86, 156);
inline const Rgba kSlateBottom = rgb8(44, 50, 104);
inline const Rgba kInk = rgb8(255, 255, 255);
inline const Rgba kDarkInk = rgb8(40, 28, 8);
} // namespace palette

using FontPtr = r7f_owned<ALLEGRO_FONT, al_destroy_font>;

// TrueType font at a pixel size, or null (the reason is printed).
FontPtr load_art_font(const std::string &path, int size);

// Colour scheme of a letter tile.
enum class TileStyle { kRed, kGold, kSlate };

// Paints a rounded letter tile of `size` pixels with its top left at (x, y):
// a soft drop shadow, a vertical gradient face with a lit top edge, and the
// letter centred on it in the tile's ink colour.
void draw_tile(Canvas &canvas, int x, int y, int size, TileStyle style, const ALLEGRO_FONT *font,
               char letter);

// Coverage of text with `spacing` extra pixels between its characters,
// centred horizontally on a w x h mask, its line top at y.
Mask spaced_text_mask(const ALLEGRO_FONT *font, const std::string &text, int spacing, int w, int h, float y);

// Paints the game's logo (the tiles of the name and a strap line) onto a
// transparent canvas of the logo's size. False when a font cannot be loaded.
bool paint_logo(const GeneratorInput &in, Canvas &logo);

} // namespace vantle_assets
