// R7F bitmap resampling: bilinear resizing, and shrinking a bitmap to what the
// display can hold.
//
// Usage:
//   int w, h;
//   ALLEGRO_BITMAP * fitted = r7f_squeeze_bitmap(huge, &w, &h);
//   r7f_draw_scaled_bitmap(fitted, tint, x, y, 0, w, h, 0);   // drawn at the original size
// The new bitmaps are made with the caller's new-bitmap parameters and belong
// to the caller (al_destroy_bitmap). The caller's target bitmap is kept.
// Bitmap functions belong on the thread that owns the display.
#pragma once

#include <allegro5/allegro.h>

// Copy of bitmap resampled bilinearly to w x h (result pixel i of n reads the
// source at i / n of its first size - 1 pixels; the same size gives a plain
// clone); null (with a line on standard output) when
// the new bitmap cannot be made, w or h is not positive, or bitmap is null.
ALLEGRO_BITMAP *r7f_resize_bitmap(ALLEGRO_BITMAP *bitmap, int w, int h);
// Stores bitmap's size through width and height (either may be null) and
// returns a copy no larger than the display's maximum bitmap size in either
// direction (a plain copy when it fits or there is no display); null on failure.
ALLEGRO_BITMAP *r7f_squeeze_bitmap(ALLEGRO_BITMAP *bitmap, int *width, int *height);
// Colour between a (t = 0) and b (t = 1); each channel a + t * (b - a).
ALLEGRO_COLOR interpolate(ALLEGRO_COLOR a, ALLEGRO_COLOR b, float t);
