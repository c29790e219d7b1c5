// startup.cpp - start-up with its progress bar, the logic and render
// dispatch, the colour-keyed font loader, the "Game" settings and shutdown.
#include "game/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "game/board.h"
#include "game/dictionary.h"
#include "game/frame.h"
#include "game/game.h"
#include "game/highscore.h"
#include "game/keyboard.h"
#include "game/leaderboard.h"
#include "game/menu.h"
#include "game/menu_proc.h"
#include "game/message.h"
#include "game/player.h"
#include "game/sound_loader.h"
#include "game/title.h"
#include "game/tutorial.h"
#include "r7f/atlas.h"
#include "r7f/font.h"
#include "r7f/r7f.h"
#include "r7f/view.h"

namespace {

constexpr int VIRTUAL_WIDTH = 640;
constexpr int VIRTUAL_HEIGHT = 480;
constexpr double LOGIC_RATE = 60.0;
constexpr int FILE_NAME_SIZE = 1024;
constexpr int FIRST_FONT_CHARACTER = 32;
constexpr int LAST_FONT_CHARACTER = 126;
constexpr int LOAD_BAR_DROP = 60; // the bar sits this far below the centre

struct BitmapDeleter {
    void operator()(ALLEGRO_BITMAP *bitmap) const { al_destroy_bitmap(bitmap); }
};
using BitmapPtr = std::unique_ptr<ALLEGRO_BITMAP, BitmapDeleter>;

struct ImageFile {
    int index;
    const char *file_name;
};

constexpr const char *FONT_FILES[QUIB_FONTS] = {
    "data/fonts/font_sprint10.pcx",
    "data/fonts/font_sprint20.pcx",
    "data/fonts/font_sprint36.pcx",
    "data/fonts/font_arial36.pcx",
};

constexpr double PROGRESS_FRAME_SECONDS = 1.0 / 60.0; // one display refresh

// Steps that follow each other faster than the display refreshes would each
// cost a full frame and a flip that nobody sees; the bar shows the progress
// of the latest frame the display could show instead.
void show_progress(const QUIB_LOAD_BAR &bar, int progress)
{
    static double last_frame = -1.0;
    const double now = al_get_time();
    if (last_frame >= 0.0 && now - last_frame < PROGRESS_FRAME_SECONDS) {
        return;
    }
    last_frame = now;
    quib_draw_load_bar(&bar, progress);
}

bool load_image(int index, const char *file_name)
{
    quib_image[index] = al_load_bitmap(file_name);
    return quib_image[index] != nullptr;
}

// Loads the whole start-up sequence after the progress bar is up; false as
// soon as a required asset is missing. What was loaded stays in place.
bool load_assets(const QUIB_LOAD_BAR &bar)
{
    quib_atlas = r7f_create_atlas(256, 64);
    show_progress(bar, 4);
    load_image(QUIB_IMAGE_LOGO, "data/graphics/logoimage.png");
    show_progress(bar, 16);
    load_image(QUIB_IMAGE_GAMEBOARD, "data/graphics/gameboard.png");
    show_progress(bar, 18);
    load_image(QUIB_IMAGE_RIGHT, "data/graphics/right.pcx");
    r7f_add_bitmap_to_atlas(quib_atlas, &quib_image[QUIB_IMAGE_RIGHT], R7F_ATLAS_EXTEND_EDGES);
    show_progress(bar, 20);
    load_image(QUIB_IMAGE_PRESENT, "data/graphics/right2.pcx");
    r7f_add_bitmap_to_atlas(quib_atlas, &quib_image[QUIB_IMAGE_PRESENT], R7F_ATLAS_EXTEND_EDGES);
    show_progress(bar, 22);
    load_image(QUIB_IMAGE_BG, "data/graphics/bg.png");
    show_progress(bar, 24);
    // Decoding the sounds takes longer than everything after it; a worker
    // does it while the fonts and the dictionary load.
    quib_start_sound_loading();
    show_progress(bar, 50);
    for (ALLEGRO_BITMAP *image : quib_image) {
        if (!image) {
            return false;
        }
    }
    show_progress(bar, 52);
    for (int font = 0; font < QUIB_FONTS; font++) {
        quib_font[font] = load_font(FONT_FILES[font]);
        show_progress(bar, 54 + 2 * font);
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
    char file_name[FILE_NAME_SIZE];
    if (quib_data_file_name(QUIB_DICTIONARY_STATE_FILE, file_name, sizeof(file_name))) {
        quib_load_dictionary_config(quib_dictionary, file_name);
    }
    show_progress(bar, 62);
    if (quib_data_file_name(QUIB_HIGH_SCORE_FILE, file_name, sizeof(file_name))) {
        quib_load_score(file_name);
    }
    show_progress(bar, 64);
    quib_title_initialize();
    show_progress(bar, 66);
    return true;
}

// Copies a server address, dropping trailing slashes so the request paths
// can be appended as they are. False when it is empty or does not fit.
bool set_leaderboard_server(const char *address)
{
    if (!address) {
        return false;
    }
    size_t length = std::strlen(address);
    while (length > 0 && address[length - 1] == '/') {
        length--;
    }
    if (length == 0 || length >= sizeof(quib_leaderboard_server)) {
        return false;
    }
    std::memcpy(quib_leaderboard_server, address, length);
    quib_leaderboard_server[length] = 0;
    return true;
}

void run_state_logic(int state)
{
    switch (state) {
    case QUIB_STATE_TITLE:
        quib_title_logic();
        break;
    case QUIB_STATE_GAME:
        quib_game_logic();
        break;
    case QUIB_STATE_GAME_IN:
        quib_game_transition_in_logic();
        break;
    case QUIB_STATE_GAME_OUT:
        quib_game_transition_out_logic();
        break;
    case QUIB_STATE_TUTORIAL:
        quib_tutorial_logic();
        break;
    case QUIB_STATE_TUTORIAL_IN:
        quib_tutorial_transition_in_logic();
        break;
    case QUIB_STATE_TITLE_IN:
        quib_title_transition_in_logic();
        break;
    case QUIB_STATE_TITLE_OUT:
        quib_title_transition_out_logic();
        break;
    case QUIB_STATE_LEADERBOARD:
        quib_leaderboard_logic();
        break;
    default:
        break; // no screen: nothing runs
    }
}

void run_state_render(int state)
{
    switch (state) {
    case QUIB_STATE_TITLE:
        quib_title_render();
        break;
    case QUIB_STATE_GAME:
    case QUIB_STATE_GAME_IN:
    case QUIB_STATE_GAME_OUT:
        quib_game_render();
        break;
    case QUIB_STATE_TUTORIAL:
    case QUIB_STATE_TUTORIAL_IN:
        quib_tutorial_render();
        break;
    case QUIB_STATE_TITLE_IN:
        quib_title_transition_in_render();
        break;
    case QUIB_STATE_TITLE_OUT:
        quib_title_transition_out_render();
        break;
    case QUIB_STATE_LEADERBOARD:
        quib_leaderboard_render();
        break;
    default:
        break; // no screen: nothing is drawn
    }
}

} // namespace

bool quib_initialize(void)
{
    if (!r7f_initialize("Vantle", VIRTUAL_WIDTH, VIRTUAL_HEIGHT, LOGIC_RATE, app_logic, app_render,
                        QUIB_START_FLAGS, nullptr)) {
        std::printf("Error initializing R7F\n");
        return false;
    }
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

bool quib_exit(void)
{
    quib_finish_sound_loading();
    char file_name[FILE_NAME_SIZE];
    if (quib_data_file_name(QUIB_HIGH_SCORE_FILE, file_name, sizeof(file_name))) {
        quib_save_score(file_name);
    }
    if (quib_data_file_name(QUIB_DICTIONARY_STATE_FILE, file_name, sizeof(file_name))) {
        quib_save_dictionary_config(quib_dictionary, file_name);
    }
    return true;
}

void app_logic(void *data)
{
    (void)data;
    r7f_select_input_view(quib_view);
    if (!r7f_mouse_button[0]) {
        quib_mouse_clicked = 0;
    }
    if (quib_text_buffer_state == 1) {
        quib_title_name_entry_key(r7f_read_key(0));
    }
    quib_keyboard_logic();
    run_state_logic(quib_state);
    quib_message_logic();
    quib_logic_counter++;
    // A tick that changed nothing on screen asks for no frame: an idle screen
    // then costs the ticks alone instead of a software-rendered frame each.
    r7f_frame_unchanged = !quib_frame_changed();
}

void app_render(void *data)
{
    (void)data;
    al_hold_bitmap_drawing(true);
    run_state_render(quib_state);
    al_hold_bitmap_drawing(false);
}

void quib_font_key_color(unsigned char *r, unsigned char *g, unsigned char *b, unsigned char *a)
{
    r7f_key_font_color(r, g, b, a);
}

ALLEGRO_FONT *load_font(const char *file_name)
{
    if (!file_name) {
        return nullptr;
    }
    // The pixels are rewritten as loaded, so the file is read into a memory
    // bitmap without Allegro's own alpha premultiplication.
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_flags((int)ALLEGRO_MEMORY_BITMAP | (int)ALLEGRO_NO_PREMULTIPLIED_ALPHA);
    BitmapPtr bitmap(al_load_bitmap(file_name));
    if (!r7f_can_grab_font(bitmap.get())) {
        al_restore_state(&state);
        return nullptr;
    }
    // A sheet that cannot be locked is used as loaded.
    r7f_key_font_bitmap(bitmap.get());
    // The glyphs become ordinary (video) bitmaps under the caller's parameters.
    al_restore_state(&state);
    int ranges[] = {FIRST_FONT_CHARACTER, LAST_FONT_CHARACTER};
    return al_grab_font_from_bitmap(bitmap.get(), 1, ranges);
}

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

void quib_read_settings(void)
{
    const char *name = r7f_config
                           ? al_get_config_value(r7f_config, QUIB_SETTINGS_SECTION, QUIB_SETTING_PLAYER_NAME)
                           : nullptr;
    // A hand-edited name longer than the field is cut to its 31 characters.
    quib_set_player_name(&quib_player[0], name ? name : QUIB_DEFAULT_PLAYER_NAME);
    const char *upload =
        r7f_config ? al_get_config_value(r7f_config, QUIB_SETTINGS_SECTION, QUIB_SETTING_UPLOAD_SCORES)
                   : nullptr;
    quib_option[QUIB_OPTION_UPLOAD_SCORES] = upload ? (std::strcmp(upload, "Yes") == 0 ? 1 : 0) : 1;
    const char *server =
        r7f_config ? al_get_config_value(r7f_config, QUIB_SETTINGS_SECTION, QUIB_SETTING_LEADERBOARD_SERVER)
                   : nullptr;
    if (!server || !set_leaderboard_server(server)) {
        set_leaderboard_server(QUIB_LEADERBOARD_DEFAULT_SERVER);
    }
    // The environment wins over the settings file, for test runs; it is not
    // written back.
    const char *override_server = std::getenv(QUIB_LEADERBOARD_URL_ENV);
    if (override_server && *override_server) {
        set_leaderboard_server(override_server);
    }
    if (r7f_config) {
        al_set_config_value(r7f_config, QUIB_SETTINGS_SECTION, QUIB_SETTING_PLAYER_NAME, quib_player[0].name);
        if (!upload) {
            al_set_config_value(r7f_config, QUIB_SETTINGS_SECTION, QUIB_SETTING_UPLOAD_SCORES, "Yes");
        }
        if (!server) {
            al_set_config_value(r7f_config, QUIB_SETTINGS_SECTION, QUIB_SETTING_LEADERBOARD_SERVER,
                                QUIB_LEADERBOARD_DEFAULT_SERVER);
        }
    }
}

bool quib_data_file_name(const char *file_name, char *buffer, int buffer_size)
{
    if (!file_name || !buffer || buffer_size <= 0 || !r7f_data_path) {
        return false;
    }
    buffer[0] = 0;
    return r7f_get_filename(r7f_data_path, file_name, buffer, buffer_size) && buffer[0];
}
