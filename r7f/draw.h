// R7F bitmap drawing through the current view's depth projection.
//
// Every function draws a bitmap tinted with a colour at a point (x, y) of the
// current view's virtual space and at a depth z: z = 0 draws flat, where the
// point is; a positive z moves the bitmap away from the viewer, shrinking it
// toward the view's focus point; a negative z brings it closer. When the view's
// focal length (its virtual width) + z is not above 0 the bitmap is behind the
// viewer and nothing is drawn. Without a current view the drawing is flat.
// flags (ALLEGRO_FLIP_HORIZONTAL, ALLEGRO_FLIP_VERTICAL) go to Allegro as they
// are. Call on the thread that owns the display, with the target bitmap,
// transformation and blender the caller chose; a null bitmap draws nothing.
#pragma once

#include <allegro5/allegro.h>

// Whole bitmap at its own size (at depth 0), top-left corner at (x, y).
void r7f_draw_bitmap(ALLEGRO_BITMAP * bitmap, ALLEGRO_COLOR color, float x, float y, float z, int flags);
// Whole bitmap stretched to w x h (at depth 0), top-left corner at (x, y).
void r7f_draw_scaled_bitmap(ALLEGRO_BITMAP * bitmap, ALLEGRO_COLOR color, float x, float y, float z, float w, float h, int flags);
// Bitmap point (cx, cy) placed at (x, y), rotated by angle (radians, clockwise) about it.
void r7f_draw_rotated_bitmap(ALLEGRO_BITMAP * bitmap, ALLEGRO_COLOR color, float cx, float cy, float x, float y, float z, float angle, int flags);
// As r7f_draw_rotated_bitmap, the bitmap also scaled by scale_x, scale_y (at depth 0).
void r7f_draw_scaled_rotated_bitmap(ALLEGRO_BITMAP * bitmap, ALLEGRO_COLOR color, float cx, float cy, float x, float y, float z, float angle, float scale_x, float scale_y, int flags);
