#include "tools/assets/keyed_font.h"

#include "r7f/font.h"
#include "game/font_loader.h"

namespace vantle_assets {

// The framework's key, so the tests and the preview see exactly what the game shows.
bool key_font_bitmap(ALLEGRO_BITMAP *bitmap)
{
    return r7f_key_font_bitmap(bitmap);
}

ALLEGRO_FONT *load_keyed_font(const char *filename)
{
    return r7f_load_keyed_font(filename, QUIB_FONT_SHEET_FLAGS);
}

} // namespace vantle_assets
