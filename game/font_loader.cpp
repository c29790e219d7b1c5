// font_loader.cpp - the game's colour-keyed bitmap fonts.
#include "game/font_loader.h"

#include "r7f/font.h"
#include "r7f/owned.h"

namespace {

constexpr int FIRST_FONT_CHARACTER = 32;
constexpr int LAST_FONT_CHARACTER = 126;

using BitmapPtr = r7f_owned<ALLEGRO_BITMAP, al_destroy_bitmap>;

} // namespace

void quib_font_key_color(unsigned char *r, unsigned char *g, unsigned char *b, unsigned char *a)
{
    r7f_key_font_color(r, g, b, a);
}

ALLEGRO_FONT *load_font(const char *file_name)
{
    if (!file_name) {
        return nullptr;
    }
    // The pixels are rewritten as loaded, so the file is read into a memory
    // bitmap without Allegro's own alpha premultiplication.
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_flags((int)ALLEGRO_MEMORY_BITMAP | (int)ALLEGRO_NO_PREMULTIPLIED_ALPHA);
    BitmapPtr bitmap(al_load_bitmap(file_name));
    if (!r7f_can_grab_font(bitmap.get())) {
        al_restore_state(&state);
        return nullptr;
    }
    // A sheet that cannot be locked is used as loaded.
    r7f_key_font_bitmap(bitmap.get());
    // The glyphs become ordinary (video) bitmaps under the caller's parameters.
    al_restore_state(&state);
    int ranges[] = {FIRST_FONT_CHARACTER, LAST_FONT_CHARACTER};
    return al_grab_font_from_bitmap(bitmap.get(), 1, ranges);
}
