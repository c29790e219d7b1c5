// Pixels for the framework's drawing and bitmap tests: colours as the bytes an
// 8-bit-per-channel bitmap holds (printable, so a failing comparison shows the
// colour), reading one pixel, and bitmaps painted from a function.
#pragma once

#include <allegro5/allegro.h>

#include <functional>
#include <memory>
#include <ostream>

#include "r7f/owned.h"

namespace r7f_test {
using bitmap_ptr = r7f_owned<ALLEGRO_BITMAP, al_destroy_bitmap>;

// Colours as bytes, the way an 8-bit-per-channel bitmap holds them.
struct rgba {
    int r, g, b, a;
    bool operator==(const rgba &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const rgba &c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

inline ALLEGRO_COLOR color_of(rgba c)
{
    return al_map_rgba(static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                       static_cast<unsigned char>(c.b), static_cast<unsigned char>(c.a));
}

inline rgba pixel(ALLEGRO_BITMAP *bitmap, int x, int y)
{
    unsigned char r, g, b, a;
    al_unmap_rgba(al_get_pixel(bitmap, x, y), &r, &g, &b, &a);
    return {r, g, b, a};
}

// A bitmap filled pixel by pixel from a function of (x, y), made with the
// new-bitmap parameters in force.
inline ALLEGRO_BITMAP *make_bitmap(int w, int h, const std::function<rgba(int, int)> &colour_at)
{
    ALLEGRO_BITMAP *bitmap = al_create_bitmap(w, h);
    if (!bitmap) {
        return nullptr;
    }
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(bitmap);
    al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_WRITEONLY);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const rgba c = colour_at(x, y);
            al_put_pixel(x, y, al_map_rgba(c.r, c.g, c.b, c.a));
        }
    }
    al_unlock_bitmap(bitmap);
    al_restore_state(&state);
    return bitmap;
}
} // namespace r7f_test
