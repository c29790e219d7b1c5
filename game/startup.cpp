// startup.cpp - the start-up sequence: the framework, the progress frames,
// every asset, the dictionary, the high score, the menus and the settings.
#include "game/startup.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "game/asset_prefetch.h"
#include "game/data.h"
#include "game/dictionary.h"
#include "game/highscore.h"
#include "game/keyboard.h"
#include "game/menu_proc.h"
#include "game/sound_loader.h"
#include "r7f/atlas.h"
#include "r7f/file_utils.h"
#include "r7f/owned.h"
#include "r7f/r7f.h"
#include "r7f/view.h"

namespace {

constexpr int VIRTUAL_WIDTH = 640;
constexpr int VIRTUAL_HEIGHT = 480;
constexpr double LOGIC_RATE = 60.0;

using BitmapPtr = r7f_owned<ALLEGRO_BITMAP, al_destroy_bitmap>;

// Decoded ahead by the worker, in the order they are loaded: the images,
// then the fonts' sheets.
enum PrefetchedFile {
    PREFETCH_LOGO,
    PREFETCH_GAMEBOARD,
    PREFETCH_RIGHT,
    PREFETCH_PRESENT,
    PREFETCH_BG,
    PREFETCH_FIRST_FONT,
    PREFETCH_FILES = PREFETCH_FIRST_FONT + QUIB_FONTS,
};

constexpr QUIB_PREFETCH_FILE PREFETCH[PREFETCH_FILES] = {
    {"data/graphics/logoimage.png", QUIB_PREFETCH_IMAGE},
    {"data/graphics/gameboard.png", QUIB_PREFETCH_IMAGE},
    {"data/graphics/right.pcx", QUIB_PREFETCH_IMAGE},
    {"data/graphics/right2.pcx", QUIB_PREFETCH_IMAGE},
    {"data/graphics/bg.png", QUIB_PREFETCH_IMAGE},
    {"data/fonts/font_sprint10.pcx", QUIB_PREFETCH_FONT_SHEET},
    {"data/fonts/font_sprint20.pcx", QUIB_PREFETCH_FONT_SHEET},
    {"data/fonts/font_sprint36.pcx", QUIB_PREFETCH_FONT_SHEET},
    {"data/fonts/font_arial36.pcx", QUIB_PREFETCH_FONT_SHEET},
};

// The worker never outlives start-up, however start-up ends.
struct PrefetchScope {
    PrefetchScope() { quib_start_asset_prefetch(PREFETCH, PREFETCH_FILES); }
    ~PrefetchScope() { quib_finish_asset_prefetch(); }
    PrefetchScope(const PrefetchScope &) = delete;
    PrefetchScope &operator=(const PrefetchScope &) = delete;
};

bool load_image(int index, const char *file_name)
{
    quib_image[index] = r7f_load_bitmap_buffered(file_name);
    return quib_image[index] != nullptr;
}

// The decoded image becomes a bitmap under the new-bitmap parameters in
// force, as loading it here would make it; its memory copy goes at once.
bool take_image(int index, PrefetchedFile file)
{
    BitmapPtr decoded(quib_take_prefetched(file));
    quib_image[index] = decoded ? al_clone_bitmap(decoded.get()) : nullptr;
    return quib_image[index] != nullptr;
}

// Loads the whole start-up sequence after the progress bar is up; false as
// soon as a required asset is missing. What was loaded stays in place.
bool load_assets(const QUIB_LOAD_BAR &bar)
{
    quib_atlas = r7f_create_atlas(256, 64);
    quib_show_load_progress(&bar, 4);
    take_image(QUIB_IMAGE_LOGO, PREFETCH_LOGO);
    quib_show_load_progress(&bar, 16);
    take_image(QUIB_IMAGE_GAMEBOARD, PREFETCH_GAMEBOARD);
    quib_show_load_progress(&bar, 18);
    take_image(QUIB_IMAGE_RIGHT, PREFETCH_RIGHT);
    r7f_add_bitmap_to_atlas(quib_atlas, &quib_image[QUIB_IMAGE_RIGHT], R7F_ATLAS_EXTEND_EDGES);
    quib_show_load_progress(&bar, 20);
    take_image(QUIB_IMAGE_PRESENT, PREFETCH_PRESENT);
    r7f_add_bitmap_to_atlas(quib_atlas, &quib_image[QUIB_IMAGE_PRESENT], R7F_ATLAS_EXTEND_EDGES);
    quib_show_load_progress(&bar, 22);
    take_image(QUIB_IMAGE_BG, PREFETCH_BG);
    quib_show_load_progress(&bar, 24);
    // Decoding the sounds takes longer than everything after it; a worker
    // does it while the fonts and the dictionary load.
    quib_start_sound_loading();
    quib_show_load_progress(&bar, 50);
    for (ALLEGRO_BITMAP *image : quib_image) {
        if (!image) {
            return false;
        }
    }
    quib_show_load_progress(&bar, 52);
    for (int font = 0; font < QUIB_FONTS; font++) {
        BitmapPtr sheet(quib_take_prefetched(PREFETCH_FIRST_FONT + font));
        quib_font[font] = quib_grab_font(sheet.get());
        quib_show_load_progress(&bar, 54 + 2 * font);
    }
    for (ALLEGRO_FONT *font : quib_font) {
        if (!font) {
            return false;
        }
    }
    quib_dictionary = quib_load_dictionary(QUIB_DICTIONARY_FILE);
    if (!quib_dictionary) {
        return false;
    }
    char file_name[QUIB_DATA_FILE_NAME_SIZE];
    if (quib_data_file_name(QUIB_DICTIONARY_STATE_FILE, file_name, sizeof(file_name))) {
        quib_load_dictionary_config(quib_dictionary, file_name);
    }
    quib_show_load_progress(&bar, 62);
    if (quib_data_file_name(QUIB_HIGH_SCORE_FILE, file_name, sizeof(file_name))) {
        quib_load_score(file_name);
    }
    quib_show_load_progress(&bar, 64);
    quib_title_initialize();
    quib_show_load_progress(&bar, 66);
    return true;
}

} // namespace

bool quib_initialize(void)
{
    if (!r7f_initialize("Vantle", VIRTUAL_WIDTH, VIRTUAL_HEIGHT, LOGIC_RATE, app_logic, app_render,
                        QUIB_START_FLAGS, nullptr)) {
        std::printf("Error initializing R7F\n");
        return false;
    }
    // The images and font sheets decode while the first progress frames
    // wait for the GL driver to compile its drawing code.
    PrefetchScope prefetch;
    quib_view = r7f_create_view(0, 0, VIRTUAL_WIDTH, VIRTUAL_HEIGHT, 320, 240, r7f_flags);
    if (!quib_view) {
        return false;
    }
    if (!load_image(QUIB_IMAGE_LOADING, "data/graphics/loading.png")) {
        return false;
    }
    BitmapPtr bar(al_load_bitmap("data/graphics/loadbar.png"));
    BitmapPtr edge(bar ? al_load_bitmap("data/graphics/loadbaredge.png") : nullptr);
    BitmapPtr shadow(edge ? al_load_bitmap("data/graphics/loadbarshadow.png") : nullptr);
    if (!bar || !edge || !shadow) {
        return false;
    }
    QUIB_LOAD_BAR load_bar = {bar.get(), edge.get(), shadow.get()};
    quib_draw_load_bar(&load_bar, 0);
    quib_draw_load_bar(&load_bar, 2);
    if (!load_assets(load_bar)) {
        quib_finish_sound_loading();
        return false;
    }
    al_destroy_bitmap(quib_image[QUIB_IMAGE_LOADING]);
    quib_image[QUIB_IMAGE_LOADING] = nullptr;
    quib_read_settings();
    std::srand((unsigned int)std::time(nullptr));
    r7f_set_event_handler(quib_keyboard_event_handler);
    return true;
}

bool quib_data_file_name(const char *file_name, char *buffer, int buffer_size)
{
    if (!file_name || !buffer || buffer_size <= 0 || !r7f_data_path) {
        return false;
    }
    buffer[0] = 0;
    return r7f_get_filename(r7f_data_path, file_name, buffer, buffer_size) && buffer[0];
}
