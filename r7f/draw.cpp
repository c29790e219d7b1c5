#include "r7f/draw.h"

#include "r7f/view.h"

#include <cmath>

namespace {

// The projection is defined only in front of the viewer: the current view's
// focal length (its virtual width) plus the depth must be positive. A bitmap
// without pixels would divide the scale by zero.
bool can_draw(ALLEGRO_BITMAP *bitmap, float z)
{
    if (!bitmap || al_get_bitmap_width(bitmap) <= 0 || al_get_bitmap_height(bitmap) <= 0) {
        return false;
    }
    const R7F_VIEW *view = r7f_current_view;
    return !view || static_cast<float>(view->virtual_width) + z > 0.0f;
}

// Draws the whole bitmap into the rectangle between two points of the
// virtual space, both projected at depth z.
void draw_projected_rectangle(ALLEGRO_BITMAP *bitmap, ALLEGRO_COLOR color, float x1, float y1, float x2,
                              float y2, float z, int flags)
{
    const float left = r7f_project_x(x1, z);
    const float top = r7f_project_y(y1, z);
    const float right = r7f_project_x(x2, z);
    const float bottom = r7f_project_y(y2, z);
    if (!r7f_fits_draw_extent(right - left, bottom - top)) {
        return;
    }
    const float width = static_cast<float>(al_get_bitmap_width(bitmap));
    const float height = static_cast<float>(al_get_bitmap_height(bitmap));
    al_draw_tinted_scaled_bitmap(bitmap, color, 0.0f, 0.0f, width, height, left, top, right - left,
                                 bottom - top, flags);
}

// A rotated bitmap covers at most its scaled diagonal in either direction.
bool fits_rotated(ALLEGRO_BITMAP *bitmap, float scale_x, float scale_y)
{
    const float width = static_cast<float>(al_get_bitmap_width(bitmap)) * scale_x;
    const float height = static_cast<float>(al_get_bitmap_height(bitmap)) * scale_y;
    const float diagonal = std::hypot(width, height);
    return r7f_fits_draw_extent(diagonal, diagonal);
}

} // namespace

bool r7f_fits_draw_extent(float width, float height)
{
    return std::fabs(width) <= R7F_MAX_DRAW_EXTENT && std::fabs(height) <= R7F_MAX_DRAW_EXTENT;
}

void r7f_draw_bitmap(ALLEGRO_BITMAP *bitmap, ALLEGRO_COLOR color, float x, float y, float z, int flags)
{
    if (!can_draw(bitmap, z)) {
        return;
    }
    const float width = static_cast<float>(al_get_bitmap_width(bitmap));
    const float height = static_cast<float>(al_get_bitmap_height(bitmap));
    draw_projected_rectangle(bitmap, color, x, y, x + width, y + height, z, flags);
}

void r7f_draw_scaled_bitmap(ALLEGRO_BITMAP *bitmap, ALLEGRO_COLOR color, float x, float y, float z, float w,
                            float h, int flags)
{
    if (!can_draw(bitmap, z)) {
        return;
    }
    draw_projected_rectangle(bitmap, color, x, y, x + w, y + h, z, flags);
}

void r7f_draw_rotated_bitmap(ALLEGRO_BITMAP *bitmap, ALLEGRO_COLOR color, float cx, float cy, float x,
                             float y, float z, float angle, int flags)
{
    if (!can_draw(bitmap, z)) {
        return;
    }
    // The scale is how much the bitmap's unrotated extent, placed with its
    // pivot at (x, y), shrinks or grows under the projection.
    const float width = static_cast<float>(al_get_bitmap_width(bitmap));
    const float height = static_cast<float>(al_get_bitmap_height(bitmap));
    const float scale_x = (r7f_project_x(x - cx + width, z) - r7f_project_x(x - cx, z)) / width;
    const float scale_y = (r7f_project_y(y - cy + height, z) - r7f_project_y(y - cy, z)) / height;
    if (!fits_rotated(bitmap, scale_x, scale_y)) {
        return;
    }
    al_draw_tinted_scaled_rotated_bitmap(bitmap, color, cx, cy, r7f_project_x(x, z), r7f_project_y(y, z),
                                         scale_x, scale_y, angle, flags);
}

void r7f_draw_scaled_rotated_bitmap(ALLEGRO_BITMAP *bitmap, ALLEGRO_COLOR color, float cx, float cy, float x,
                                    float y, float z, float angle, float scale_x, float scale_y, int flags)
{
    if (!can_draw(bitmap, z)) {
        return;
    }
    const float width = static_cast<float>(al_get_bitmap_width(bitmap));
    const float height = static_cast<float>(al_get_bitmap_height(bitmap));
    const float projected_scale_x = (r7f_project_x(scale_x * width, z) - r7f_project_x(0.0f, z)) / width;
    const float projected_scale_y = (r7f_project_y(scale_y * height, z) - r7f_project_y(0.0f, z)) / height;
    if (!fits_rotated(bitmap, projected_scale_x, projected_scale_y)) {
        return;
    }
    al_draw_tinted_scaled_rotated_bitmap(bitmap, color, cx, cy, r7f_project_x(x, z), r7f_project_y(y, z),
                                         projected_scale_x, projected_scale_y, angle, flags);
}
