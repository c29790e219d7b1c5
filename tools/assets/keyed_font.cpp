#include "tools/assets/keyed_font.h"

#include <memory>

namespace vantle_assets {

namespace {

struct BitmapDeleter {
  void operator()(ALLEGRO_BITMAP *b) const { al_destroy_bitmap(b); }
};

}  // namespace

bool key_font_bitmap(ALLEGRO_BITMAP *bitmap) {
  if (!bitmap) return false;
  if (!al_lock_bitmap(bitmap, al_get_bitmap_format(bitmap), ALLEGRO_LOCK_READWRITE)) return false;
  ALLEGRO_STATE state;
  al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
  al_set_target_bitmap(bitmap);
  const int w = al_get_bitmap_width(bitmap), h = al_get_bitmap_height(bitmap);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char r, g, b, a;
      al_unmap_rgba(al_get_pixel(bitmap, x, y), &r, &g, &b, &a);
      if (r == 255 && g == 0 && b == 255)
        al_put_pixel(x, y, al_map_rgba(0, 0, 0, 0));
      else if ((r == 255 && g == 255 && b == 0) || a == 0)
        continue;  // the separator, and pixels that are already transparent
      else
        al_put_pixel(x, y, al_map_rgba(r, r, r, r));  // white, premultiplied, opacity = red
    }
  }
  al_restore_state(&state);
  al_unlock_bitmap(bitmap);
  return true;
}

ALLEGRO_FONT *load_keyed_font(const char *filename) {
  ALLEGRO_STATE state;
  al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
  // 0x201: pixels exactly as stored, no premultiplication, no display needed.
  al_set_new_bitmap_flags(static_cast<int>(ALLEGRO_MEMORY_BITMAP) | static_cast<int>(ALLEGRO_NO_PREMULTIPLIED_ALPHA));
  std::unique_ptr<ALLEGRO_BITMAP, BitmapDeleter> sheet(al_load_bitmap(filename));
  if (!sheet) {
    al_restore_state(&state);
    return nullptr;
  }
  key_font_bitmap(sheet.get());
  al_restore_state(&state);
  const int ranges[] = {32, 126};
  return al_grab_font_from_bitmap(sheet.get(), 1, ranges);
}

}  // namespace vantle_assets
