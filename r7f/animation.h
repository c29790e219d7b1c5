// R7F animations: a list of bitmaps and a list of frames, each frame placing
// one of the bitmaps at an offset, size and depth for a number of ticks.
//
// Usage:
//   R7F_ANIMATION * hero = r7f_load_animation("hero.ani");    // or build one:
//   R7F_ANIMATION * coin = r7f_create_animation();
//   r7f_animation_add_bitmap(coin, bitmap);                   // the animation now owns bitmap
//   r7f_animation_add_frame(coin, 0, 0, 0, 0, -1, -1, 0, 6, 0); // bitmap 0 at its own size, 6 ticks
//   r7f_draw_animation(coin, r7f_color_white, tick, x, y, 0, 0);
//   r7f_destroy_animation(coin);
//
// Ticks: the frame shown for a tick is found in the frame list, which holds
// one entry per tick of one pass (a frame with 3 ticks fills 3 entries, one
// with 0 ticks none). Ticks past the end wrap around, or with
// R7F_ANIMATION_FLAG_ONCE stay on the last entry; negative ticks count back
// from the end of a pass. An animation with no frames or whose frames all
// last 0 ticks shows nothing. Change a frame's ticks by hand only together
// with r7f_animation_build_frame_list().
//
// Bitmaps: loaded animations keep their bitmaps as managed resources, so the
// framework reloads them after a display loss; bitmaps added by hand stay the
// caller's kind (plain bitmaps are released with al_destroy_bitmap). A clone
// made with R7F_ANIMATION_FLAG_SHARED_BITMAPS set on the source uses the
// source's bitmap list and must be destroyed before the animation that owns
// the list. An animation packed onto an atlas must be destroyed before that
// atlas, and the atlas destroyed right after it, before the display can be
// lost again: the atlas keeps the addresses of the animation's bitmap slots.
// A frame whose bitmap index names no bitmap (after a bitmap was deleted, or
// a bitmap that could not be read) draws nothing.
//
// File (integers little-endian; floats as text: a length byte, then the value
// printed with six decimals):
//   header   12 bytes "ZQXAS", six zero bytes, version byte (written 1)
//   bitmaps  16-bit count; version 1: each a 32-bit length and that many
//            bytes of PNG; version 0: each a PNG image, back to back
//   frames   16-bit count; each a 16-bit bitmap index, x y z width height
//            angle (floats), 32-bit ticks, 32-bit flags
//   flags    32-bit animation flags
// Other versions below 128 load as an empty animation; from 128 on they fail.
// The named saver writes a temporary file beside the target and renames it
// over the target. Drawing belongs on the thread that owns the display, and so
// does loading (bitmaps are made for the display); no global state.
#pragma once

#include <allegro5/allegro.h>

#include "r7f/atlas.h"

#define R7F_ANIMATION_MAX_BITMAPS 256     // bitmaps in one list
#define R7F_ANIMATION_MAX_FRAMES 1024     // frames of one animation
#define R7F_ANIMATION_MAX_FRAME_LIST 1024 // ticks of one pass (the sum of the frames' ticks)

// Animation flags
#define R7F_ANIMATION_FLAG_ONCE 1           // after the last tick the last frame stays
#define R7F_ANIMATION_FLAG_SHARED_BITMAPS 2 // the bitmap list belongs to another animation

// A bitmap list; slots 0 to count - 1 are in use (a slot may be null).
struct R7F_ANIMATION_BITMAPS {
    ALLEGRO_BITMAP *bitmap[R7F_ANIMATION_MAX_BITMAPS];
    int count;
};

// One frame: where and how long one bitmap of the list is shown.
struct R7F_ANIMATION_FRAME {
    int bitmap; // index into the bitmap list
    float x;    // offset from the animation's origin
    float y;
    float z;     // depth offset
    float width; // drawn size in pixels
    float height;
    float angle; // stored and copied, not used when drawing
    int ticks;   // how long the frame is shown (0: skipped)
    int flags;   // ALLEGRO_FLIP_HORIZONTAL, ALLEGRO_FLIP_VERTICAL
};

struct R7F_ANIMATION {
    R7F_ANIMATION_BITMAPS *bitmaps;                       // never null in an animation made here
    R7F_ANIMATION_FRAME *frame[R7F_ANIMATION_MAX_FRAMES]; // frames 0 to frames - 1
    int frames;
    int frame_list[R7F_ANIMATION_MAX_FRAME_LIST]; // frame index for every tick of a pass
    int frame_list_total;                         // entries in use
    int flags;                                    // R7F_ANIMATION_FLAG_*
};

// Creation and files
R7F_ANIMATION *r7f_create_animation(void); // no bitmaps, no frames, flags 0; null when out of memory
void r7f_destroy_animation(R7F_ANIMATION *animation); // frames, and the bitmaps unless shared; accepts null
R7F_ANIMATION *r7f_load_animation(const char *file_name); // null when unreadable
R7F_ANIMATION *r7f_load_animation_f(
    ALLEGRO_FILE *file,
    const char *
        file_name); // from an open file that file_name names (bitmaps then reload from it; null name: plain bitmaps); null on failure
bool r7f_save_animation(R7F_ANIMATION *animation,
                        const char *file_name); // atomic; false when anything could not be written
bool r7f_save_animation_f(
    R7F_ANIMATION *animation,
    ALLEGRO_FILE *file); // version 1; false (and "failed to save bitmap" printed for a bitmap) on failure
R7F_ANIMATION *r7f_load_animation_from_bitmap(
    const char *file_name); // one managed bitmap, one frame of 1 tick at its own size; null on failure

// Editing
bool r7f_animation_add_bitmap(
    R7F_ANIMATION *animation,
    ALLEGRO_BITMAP *bitmap); // append; false (bitmap stays the caller's) when null or 256 are held
bool r7f_animation_delete_bitmap(
    R7F_ANIMATION *animation,
    int index); // release and move the later ones down; frames keep their indices; false out of range or while the list is packed on an atlas
bool r7f_animation_add_frame(
    R7F_ANIMATION *animation, int bitmap, float x, float y, float z, float width, float height, float angle,
    int ticks,
    int flags); // append (a negative width or height: the bitmap's own); false when full, the pass would exceed 1024 ticks, or a negative size names no bitmap
bool r7f_animation_delete_frame(R7F_ANIMATION *animation,
                                int index); // remove and move the later ones down; false out of range
bool r7f_animation_build_frame_list(
    R7F_ANIMATION *animation); // rebuild the frame list from the frames' ticks (a pass is cut at 1024 ticks)
R7F_ANIMATION *r7f_clone_animation(
    R7F_ANIMATION *
        animation); // copy sharing or copying the bitmaps (see above); null (and "failed to clone bitmap" printed) on failure
bool r7f_add_animation_to_atlas(
    R7F_ATLAS *atlas, R7F_ANIMATION *animation,
    int type); // r7f_add_bitmap_to_atlas for every bitmap not yet on it; true when every slot holds a bitmap

// Frames for a tick
R7F_ANIMATION_FRAME *r7f_animation_get_frame(R7F_ANIMATION *animation,
                                             int tick);                       // null when nothing is shown
ALLEGRO_BITMAP *r7f_animation_get_bitmap(R7F_ANIMATION *animation, int tick); // that frame's bitmap, or null

// Drawing the frame for a tick through the current view's depth projection.
// flags (ALLEGRO_FLIP_*) toggle the frame's own flips; a flipped frame is
// mirrored inside the box of the animation's first frame.
void r7f_draw_animation(R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float x, float y, float z,
                        int flags); // origin at (x, y, z), frames at their own size
void r7f_draw_scaled_animation(R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float x, float y,
                               float z, float scale, int flags); // as above, offsets and sizes times scale
// The animation's point (cx, cy) placed at (x, y), rotated about it by angle (radians, clockwise).
void r7f_draw_rotated_animation(R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float cx, float cy,
                                float x, float y, float z, float angle, int flags);
// As r7f_draw_rotated_animation, offsets and sizes also times scale.
void r7f_draw_rotated_scaled_animation(R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float cx,
                                       float cy, float x, float y, float z, float angle, float scale,
                                       int flags);
// The region (sx, sy, sw, sh) of the frame, in the frame's drawn pixels, turned about the
// pivot (cx, cy) placed at (x, y); the pivot counts from the animation's origin as if the
// region's corner stood at the frame's offset. flags go to Allegro as they are: the frame's
// own flips and the mirroring inside the first frame's box do not apply.
void r7f_draw_scaled_rotated_animation_region(R7F_ANIMATION *animation, float sx, float sy, float sw,
                                              float sh, ALLEGRO_COLOR tint, int tick, float cx, float cy,
                                              float x, float y, float z, float scale, float angle, int flags);
