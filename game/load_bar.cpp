// load_bar.cpp - the start-up progress frames.
#include "game/load_bar.h"

#include "r7f/r7f.h"

namespace {

constexpr int LOAD_BAR_DROP = 60;                     // the bar sits this far below the centre
constexpr double PROGRESS_FRAME_SECONDS = 1.0 / 60.0; // one display refresh

} // namespace

void quib_draw_load_bar_frame(const QUIB_LOAD_BAR *bar, int progress)
{
    ALLEGRO_BITMAP *target = al_get_target_bitmap();
    if (!bar || !target) {
        return;
    }
    int cx = al_get_bitmap_width(target) / 2;
    int cy = al_get_bitmap_height(target) / 2;
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TRANSFORM);
    ALLEGRO_TRANSFORM identity;
    al_identity_transform(&identity);
    al_use_transform(&identity);
    al_clear_to_color(al_map_rgb(64, 64, 128));
    al_hold_bitmap_drawing(true);
    ALLEGRO_BITMAP *loading = quib_image[QUIB_IMAGE_LOADING];
    if (loading) {
        al_draw_bitmap(loading, cx - al_get_bitmap_width(loading) / 2, cy - al_get_bitmap_height(loading) / 2,
                       0);
    }
    int y = cy + LOAD_BAR_DROP;
    if (bar->bar) {
        for (int k = 0; k < progress; k++) {
            al_draw_bitmap(bar->bar, cx - 1 - k, y, 0);
            al_draw_bitmap(bar->bar, cx + k, y, 0);
        }
    }
    if (bar->edge) {
        al_draw_bitmap(bar->edge, cx - progress - 2, y, 0);
        al_draw_bitmap(bar->edge, cx + progress + 1, y, 0);
    }
    al_hold_bitmap_drawing(false);
    al_restore_state(&state);
}

void quib_draw_load_bar(const QUIB_LOAD_BAR *bar, int progress)
{
    if (!r7f_display) {
        return;
    }
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_backbuffer(r7f_display);
    quib_draw_load_bar_frame(bar, progress);
    al_flip_display();
    al_restore_state(&state);
}

// Steps that follow each other faster than the display refreshes would each
// cost a full frame and a flip that nobody sees; the bar shows the progress
// of the latest frame the display could show instead.
void quib_show_load_progress(const QUIB_LOAD_BAR *bar, int progress)
{
    static double last_frame = -1.0;
    const double now = al_get_time();
    if (last_frame >= 0.0 && now - last_frame < PROGRESS_FRAME_SECONDS) {
        return;
    }
    last_frame = now;
    quib_draw_load_bar(bar, progress);
}
