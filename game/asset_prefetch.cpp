// asset_prefetch.cpp - the worker that decodes start-up's images and font
// sheets into memory bitmaps ahead of the main thread.
#include "game/asset_prefetch.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "game/font_loader.h"
#include "r7f/file_utils.h"

namespace {

struct Prefetch {
    QUIB_PREFETCH_FILE files[QUIB_PREFETCH_MAX_FILES] = {};
    int count = 0;
    // Guarded by lock: the worker fills them in order, the main thread takes them.
    ALLEGRO_BITMAP *decoded[QUIB_PREFETCH_MAX_FILES] = {};
    int ready = 0; // files 0 .. ready - 1 are decoded
    std::mutex lock;
    std::condition_variable progress;
    std::thread worker;
    bool started = false;
};

Prefetch prefetch;

// What the main thread's new-bitmap parameters mean for a decoded image:
// its format and alpha convention, in a memory bitmap.
struct ImageParameters {
    int format;
    int flags;
};

ALLEGRO_BITMAP *decode(const QUIB_PREFETCH_FILE &file, const ImageParameters &image)
{
    if (file.kind == QUIB_PREFETCH_FONT_SHEET) {
        return quib_load_font_sheet(file.file_name);
    }
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_format(image.format);
    al_set_new_bitmap_flags(image.flags);
    ALLEGRO_BITMAP *bitmap = r7f_load_bitmap_buffered(file.file_name);
    al_restore_state(&state);
    return bitmap;
}

void decode_all(const ALLEGRO_FILE_INTERFACE *files, ImageParameters image)
{
    // Allegro's file interface is per thread: read as the main thread reads.
    al_set_new_file_interface(files);
    for (int i = 0; i < prefetch.count; i++) {
        ALLEGRO_BITMAP *bitmap = decode(prefetch.files[i], image);
        std::lock_guard<std::mutex> guard(prefetch.lock);
        prefetch.decoded[i] = bitmap;
        prefetch.ready = i + 1;
        prefetch.progress.notify_all();
    }
}

} // namespace

bool quib_start_asset_prefetch(const QUIB_PREFETCH_FILE *files, int count)
{
    if (prefetch.started || !files || count < 0 || count > QUIB_PREFETCH_MAX_FILES) {
        return false;
    }
    for (int i = 0; i < count; i++) {
        prefetch.files[i] = files[i];
        prefetch.decoded[i] = nullptr;
    }
    prefetch.count = count;
    prefetch.ready = 0;
    prefetch.started = true;
    ImageParameters image = {al_get_new_bitmap_format(),
                             ALLEGRO_MEMORY_BITMAP |
                                 (al_get_new_bitmap_flags() & ALLEGRO_NO_PREMULTIPLIED_ALPHA)};
    try {
        prefetch.worker = std::thread(decode_all, al_get_new_file_interface(), image);
    } catch (...) {
        // No thread to be had: decode here, as the main thread always did.
        decode_all(al_get_new_file_interface(), image);
    }
    return true;
}

ALLEGRO_BITMAP *quib_take_prefetched(int index)
{
    if (!prefetch.started || index < 0 || index >= prefetch.count) {
        return nullptr;
    }
    std::unique_lock<std::mutex> guard(prefetch.lock);
    prefetch.progress.wait(guard, [index] { return prefetch.ready > index; });
    ALLEGRO_BITMAP *bitmap = prefetch.decoded[index];
    prefetch.decoded[index] = nullptr;
    return bitmap;
}

void quib_finish_asset_prefetch(void)
{
    if (!prefetch.started) {
        return;
    }
    if (prefetch.worker.joinable()) {
        prefetch.worker.join();
    }
    for (int i = 0; i < prefetch.count; i++) {
        if (prefetch.decoded[i]) {
            al_destroy_bitmap(prefetch.decoded[i]);
            prefetch.decoded[i] = nullptr;
        }
    }
    prefetch.count = 0;
    prefetch.ready = 0;
    prefetch.started = false;
}
