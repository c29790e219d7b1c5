#include "r7f/bitmap.h"

#include "r7f/r7f.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Keeps a bitmap locked until the scope ends.
class bitmap_lock {
public:
    bitmap_lock(ALLEGRO_BITMAP *bitmap, int flags) : bitmap(bitmap)
    {
        // A bitmap the caller already locked stays as the caller left it.
        if (!al_is_bitmap_locked(bitmap)) {
            locked = al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ANY, flags) != nullptr;
        }
    }
    ~bitmap_lock()
    {
        if (locked) {
            al_unlock_bitmap(bitmap);
        }
    }
    bitmap_lock(const bitmap_lock &) = delete;
    bitmap_lock &operator=(const bitmap_lock &) = delete;

private:
    ALLEGRO_BITMAP *bitmap;
    bool locked = false;
};

// Where pixel i of n falls on a source axis of the given size: i / n of the
// way across the source's first size - 1 pixels, so the right-hand neighbour
// of every sample but a one-pixel source's lies inside the source.
float source_position(int i, int n, int source_size)
{
    return static_cast<float>(i) / static_cast<float>(n) * static_cast<float>(source_size - 1);
}

} // namespace

ALLEGRO_BITMAP *r7f_resize_bitmap(ALLEGRO_BITMAP *bitmap, int w, int h)
{
    if (!bitmap || w <= 0 || h <= 0) {
        return nullptr;
    }
    const int source_width = al_get_bitmap_width(bitmap);
    const int source_height = al_get_bitmap_height(bitmap);
    if (w == source_width && h == source_height) {
        return al_clone_bitmap(bitmap);
    }
    ALLEGRO_BITMAP *result = al_create_bitmap(w, h);
    if (!result) {
        std::printf("failed to create return bitmap\n");
        return nullptr;
    }

    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    {
        bitmap_lock source_lock(bitmap, ALLEGRO_LOCK_READONLY);
        bitmap_lock result_lock(result, ALLEGRO_LOCK_WRITEONLY);
        al_set_target_bitmap(result);
        for (int j = 0; j < h; j++) {
            const float sy = source_position(j, h, source_height);
            const int y0 = static_cast<int>(std::floor(sy));
            const float fy = sy - static_cast<float>(y0);
            // The neighbour of a source's last row (or of a source one pixel
            // high) is the row itself: nothing outside the source is read.
            const int y1 = std::min(y0 + 1, source_height - 1);
            for (int i = 0; i < w; i++) {
                const float sx = source_position(i, w, source_width);
                const int x0 = static_cast<int>(std::floor(sx));
                const float fx = sx - static_cast<float>(x0);
                const int x1 = std::min(x0 + 1, source_width - 1);
                const ALLEGRO_COLOR top =
                    interpolate(al_get_pixel(bitmap, x0, y0), al_get_pixel(bitmap, x1, y0), fx);
                const ALLEGRO_COLOR bottom =
                    interpolate(al_get_pixel(bitmap, x0, y1), al_get_pixel(bitmap, x1, y1), fx);
                al_put_pixel(i, j, interpolate(top, bottom, fy));
            }
        }
    }
    al_restore_state(&state);
    return result;
}

ALLEGRO_BITMAP *r7f_squeeze_bitmap(ALLEGRO_BITMAP *bitmap, int *width, int *height)
{
    if (!bitmap) {
        return nullptr;
    }
    // Without a display (or when the driver does not say) there is no known
    // limit and the bitmap is copied as it is.
    const int max = r7f_display ? al_get_display_option(r7f_display, ALLEGRO_MAX_BITMAP_SIZE) : 0;
    std::printf("max size = %d\n", max);
    const int bitmap_width = al_get_bitmap_width(bitmap);
    const int bitmap_height = al_get_bitmap_height(bitmap);
    const int new_width = max > 0 ? std::min(bitmap_width, max) : bitmap_width;
    const int new_height = max > 0 ? std::min(bitmap_height, max) : bitmap_height;
    if (width) {
        *width = bitmap_width;
    }
    if (height) {
        *height = bitmap_height;
    }
    if (bitmap_width <= new_width && bitmap_height <= new_height) {
        std::printf("clone (%d, %d) (%d, %d)\n", bitmap_width, bitmap_height, new_width, new_height);
        return al_clone_bitmap(bitmap);
    }
    return r7f_resize_bitmap(bitmap, new_width, new_height);
}

ALLEGRO_COLOR interpolate(ALLEGRO_COLOR a, ALLEGRO_COLOR b, float t)
{
    ALLEGRO_COLOR color;
    color.r = a.r + t * (b.r - a.r);
    color.g = a.g + t * (b.g - a.g);
    color.b = a.b + t * (b.b - a.b);
    color.a = a.a + t * (b.a - a.a);
    return color;
}
