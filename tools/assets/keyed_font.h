// Loads a colour-keyed bitmap font sheet the way the game does.
//
// Usage: load_keyed_font("data/fonts/font_sprint20.pcx") after Allegro
// and its image and font add-ons are initialised; destroy the result with
// al_destroy_font. The sheet's magenta becomes transparent, yellow stays the
// glyph separator and every other pixel becomes white with its red value as
// opacity; then characters 32 to 126 are grabbed from it. Used by the asset
// tests and the art preview to see the fonts exactly as the game will.
#pragma once

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

namespace vantle_assets {

// Loads and keys a font sheet; null when the file cannot be read or grabbed.
ALLEGRO_FONT *load_keyed_font(const char *filename);

// Rewrites the pixels of a bitmap by the font colour key; false when it cannot be locked.
bool key_font_bitmap(ALLEGRO_BITMAP *bitmap);

} // namespace vantle_assets
