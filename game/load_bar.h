// load_bar.h - the start-up progress frames: the "loading" picture with a bar
// that grows from the centre outward, drawn in display pixels.
//
// Usage: quib_initialize loads the QUIB_LOAD_BAR bitmaps (data.h) and the
// QUIB_IMAGE_LOADING picture, draws the first frames with quib_draw_load_bar
// and then reports each step with quib_show_load_progress; the bitmaps stay
// the caller's. The transformation and target bitmap in force are kept.
// Main thread only (it draws on the display).
#pragma once

#include "game/data.h"

void quib_draw_load_bar(const QUIB_LOAD_BAR *bar,
                        int progress); // one progress frame on the display, then a flip
void quib_draw_load_bar_frame(const QUIB_LOAD_BAR *bar,
                              int progress); // the same frame onto the current target, no flip
void quib_show_load_progress(
    const QUIB_LOAD_BAR *bar,
    int progress); // quib_draw_load_bar, skipped while the last frame is younger than one display refresh
