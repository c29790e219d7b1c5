// R7F bitmap drawing through the current view's depth projection.
//
// Every function draws a bitmap tinted with a colour at a point (x, y) of the
// current view's virtual space and at a depth z: z = 0 draws flat, where the
// point is; a positive z moves the bitmap away from the viewer, shrinking it
// toward the view's focus point; a negative z brings it closer. When the view's
// focal length (its virtual width) + z is not above 0 the bitmap is behind the
// viewer and nothing is drawn. Without a current view the drawing is flat.
// flags (ALLEGRO_FLIP_HORIZONTAL, ALLEGRO_FLIP_VERTICAL) go to Allegro as they
// are. A bitmap that would cover more than R7F_MAX_DRAW_EXTENT pixels across
// or down (or a size that is not finite) is not drawn: Allegro's software
// rasteriser walks every row of what it draws, clipped or not, so a loaded
// file's absurd scale would stall the frame. Call on the thread that owns the display, with the target bitmap,
// transformation and blender the caller chose; a null bitmap draws nothing.
#pragma once

#include <allegro5/allegro.h>

#define R7F_MAX_DRAW_EXTENT 65536.0f // widest or tallest drawing, in target pixels, that is still drawn

bool r7f_fits_draw_extent(float width,
                          float height); // |width| and |height| are finite and at most R7F_MAX_DRAW_EXTENT

// Whole bitmap at its own size (at depth 0), top-left corner at (x, y).
void r7f_draw_bitmap(ALLEGRO_BITMAP *bitmap, ALLEGRO_COLOR color, float x, float y, float z, int flags);
// Whole bitmap stretched to w x h (at depth 0), top-left corner at (x, y).
void r7f_draw_scaled_bitmap(ALLEGRO_BITMAP *bitmap, ALLEGRO_COLOR color, float x, float y, float z, float w,
                            float h, int flags);
// Bitmap point (cx, cy) placed at (x, y), rotated by angle (radians, clockwise) about it.
void r7f_draw_rotated_bitmap(ALLEGRO_BITMAP *bitmap, ALLEGRO_COLOR color, float cx, float cy, float x,
                             float y, float z, float angle, int flags);
// As r7f_draw_rotated_bitmap, the bitmap also scaled by scale_x, scale_y (at depth 0).
void r7f_draw_scaled_rotated_bitmap(ALLEGRO_BITMAP *bitmap, ALLEGRO_COLOR color, float cx, float cy, float x,
                                    float y, float z, float angle, float scale_x, float scale_y, int flags);
