// Uses a loaded animation the way a game would: every drawing variant over a
// few ticks, into the memory target, after checking the frame list. Shared by
// the animation, tileset and tilemap fuzz targets.
#pragma once

#include "r7f/animation.h"
#include "tests/fuzz/support.h"

namespace vantle_fuzz {
constexpr int sample_ticks = 4;

inline void check_animation(const R7F_ANIMATION *animation)
{
    require(animation->bitmaps != nullptr);
    require(animation->bitmaps->count >= 0 && animation->bitmaps->count <= R7F_ANIMATION_MAX_BITMAPS);
    require(animation->frames >= 0 && animation->frames <= R7F_ANIMATION_MAX_FRAMES);
    require(animation->frame_list_total >= 0 && animation->frame_list_total <= R7F_ANIMATION_MAX_FRAME_LIST);
    for (int i = 0; i < animation->frame_list_total; i++) {
        require(animation->frame_list[i] >= 0 && animation->frame_list[i] < animation->frames);
    }
    // A loaded animation owns its bitmaps; only a clone may share them.
    require((animation->flags & R7F_ANIMATION_FLAG_SHARED_BITMAPS) == 0);
}

inline void draw_animation(R7F_ANIMATION *animation)
{
    const ALLEGRO_COLOR tint = al_map_rgba(255, 255, 255, 255);
    clear_target();
    for (int tick = 0; tick < sample_ticks; tick++) {
        r7f_animation_get_frame(animation, tick);
        r7f_animation_get_bitmap(animation, tick);
        r7f_draw_animation(animation, tint, tick, 20.0f, 20.0f, 0.0f, tick & 3);
        r7f_draw_scaled_animation(animation, tint, tick, 40.0f, 30.0f, 0.0f, 1.5f, 0);
        r7f_draw_rotated_animation(animation, tint, tick, 4.0f, 4.0f, 100.0f, 60.0f, 0.0f, 0.5f,
                                   ALLEGRO_FLIP_HORIZONTAL);
        r7f_draw_rotated_scaled_animation(animation, tint, tick, 4.0f, 4.0f, 120.0f, 80.0f, 0.0f, 1.0f, 0.75f,
                                          0);
        r7f_draw_scaled_rotated_animation_region(animation, 0.0f, 0.0f, 8.0f, 8.0f, tint, tick, 0.0f, 0.0f,
                                                 150.0f, 100.0f, 0.0f, 2.0f, 0.25f, 0);
    }
}
} // namespace vantle_fuzz
