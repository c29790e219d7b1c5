#include "tools/assets/keyed_font.h"

#include "r7f/font.h"
#include "r7f/owned.h"

namespace vantle_assets {

// The framework's key, so the tests and the preview see exactly what the game shows.
bool key_font_bitmap(ALLEGRO_BITMAP *bitmap)
{
    return r7f_key_font_bitmap(bitmap);
}

ALLEGRO_FONT *load_keyed_font(const char *filename)
{
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    // 0x201: pixels exactly as stored, no premultiplication, no display needed.
    al_set_new_bitmap_flags(static_cast<int>(ALLEGRO_MEMORY_BITMAP) |
                            static_cast<int>(ALLEGRO_NO_PREMULTIPLIED_ALPHA));
    r7f_owned<ALLEGRO_BITMAP, al_destroy_bitmap> sheet(al_load_bitmap(filename));
    if (!sheet) {
        al_restore_state(&state);
        return nullptr;
    }
    key_font_bitmap(sheet.get());
    al_restore_state(&state);
    const int ranges[] = {32, 126};
    return al_grab_font_from_bitmap(sheet.get(), 1, ranges);
}

} // namespace vantle_assets
