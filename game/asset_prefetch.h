// asset_prefetch.h - decodes start-up's images and font sheets on a worker
// thread while the main thread draws the first progress frames, whose first
// textured draw makes the software GL driver compile its drawing code.
//
// Usage: quib_start_asset_prefetch(files, count) once the data directory is
// current; then quib_take_prefetched(i) for each file, in the order given:
// it waits until file i is decoded and hands over a memory bitmap (the
// caller's, al_destroy_bitmap), or null when the file is missing or broken.
// quib_finish_asset_prefetch() waits for the worker and frees what was never
// taken; call it before the framework shuts down. Images are read under the
// caller's new-bitmap format and alpha convention, font sheets as
// quib_load_font_sheet reads them. All three calls belong on the main thread;
// the worker makes memory bitmaps only and never touches the display.
#pragma once

#include <allegro5/allegro.h>

enum QUIB_PREFETCH_KIND {
    QUIB_PREFETCH_IMAGE,      // al_load_bitmap's pixels, as a memory bitmap
    QUIB_PREFETCH_FONT_SHEET, // a keyed font sheet (quib_load_font_sheet)
};

struct QUIB_PREFETCH_FILE {
    const char *file_name; // relative to the current directory; kept until finished
    QUIB_PREFETCH_KIND kind;
};

#define QUIB_PREFETCH_MAX_FILES 16

// Starts decoding; false (nothing started) when count is out of range or a
// prefetch is running. Without a thread the files are decoded here and now.
bool quib_start_asset_prefetch(const QUIB_PREFETCH_FILE *files, int count);
ALLEGRO_BITMAP *quib_take_prefetched(int index); // waits for file index; null when missing, broken or taken
void quib_finish_asset_prefetch(void);           // joins the worker, frees what was not taken; idempotent
