// A menu with the framework's GUI: a main menu of an image and text items,
// and a settings screen whose choices are kept in the settings file. Every
// item works with the mouse, the keyboard (Up/Down, Enter) and touch; both
// screens are centred vertically.
//
// The font and the image are managed resources, so the GUI draws them again
// unchanged after a display loss. Escape quits.
#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include <cstdio>

#include "data/example_art.h"
#include "support/data_file.h"
#include "support/script.h"
#include "r7f/gui.h"
#include "r7f/r7f.h"
#include "r7f/resource.h"
#include "r7f/view.h"

namespace {
constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
constexpr int FONT_SIZE = 32;
constexpr int LINE_SPACING = 56;
constexpr int MAX_VOLUME = 10;
constexpr int SCREEN_MAIN = 0;
constexpr int SCREEN_SETTINGS = 1;
const char *const SETTINGS_SECTION = "Menu Example";
const char *const DIFFICULTY_NAMES[] = {"Easy", "Normal", "Hard"};
constexpr int DIFFICULTIES = 3;
constexpr int DEFAULT_VOLUME = 5;
constexpr int DEFAULT_DIFFICULTY = 1;

struct Menu {
    ALLEGRO_FONT *font = nullptr; // managed: reloaded after a display loss
    ALLEGRO_BITMAP *badge = nullptr;
    R7F_GUI *main = nullptr;
    R7F_GUI *settings = nullptr;
    R7F_GUI *current = nullptr;
    int volume = DEFAULT_VOLUME;
    int difficulty = DEFAULT_DIFFICULTY;
    int plays = 0;
    // Text elements keep the address of their text, so these buffers
    // are rewritten and the GUI shows the new words.
    char volume_text[32] = "";
    char difficulty_text[32] = "";
    char plays_text[32] = "";
    bool up = false;
    bool down = false;
    bool enter = false;
};

void describe(Menu &m)
{
    std::snprintf(m.volume_text, sizeof(m.volume_text), "Volume: %d", m.volume);
    std::snprintf(m.difficulty_text, sizeof(m.difficulty_text), "Difficulty: %s",
                  DIFFICULTY_NAMES[m.difficulty]);
    std::snprintf(m.plays_text, sizeof(m.plays_text), "Play (%d)", m.plays);
}

// Settings live in r7f_config, the settings file the framework loaded
// at start-up; values that are missing or out of range keep the default.
int read_setting(const char *key, int fallback, int highest)
{
    const char *text = al_get_config_value(r7f_config, SETTINGS_SECTION, key);
    int value = fallback;
    if (text && std::sscanf(text, "%d", &value) == 1 && value >= 0 && value <= highest) {
        return value;
    }
    return fallback;
}

void write_setting(const char *key, int value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    al_set_config_value(r7f_config, SETTINGS_SECTION, key, text);
}

// What is on disk now, read back the way the next start will read it.
void report_saved_settings()
{
    ALLEGRO_CONFIG *saved = al_load_config_file(r7f_config_filename);
    if (!saved) {
        return;
    }
    for (const char *key : {"volume", "difficulty"}) {
        const char *text = al_get_config_value(saved, SETTINGS_SECTION, key);
        char name[32];
        std::snprintf(name, sizeof(name), "saved_%s", key);
        example_report(name, text ? std::atof(text) : -1);
    }
    al_destroy_config(saved);
}

// Activation procedures: (the Menu, the element's index, its GUI).
int play(void *data, int, R7F_GUI *)
{
    Menu &m = *static_cast<Menu *>(data);
    m.plays++;
    describe(m);
    return 0;
}

int open_settings(void *data, int, R7F_GUI *)
{
    static_cast<Menu *>(data)->current = static_cast<Menu *>(data)->settings;
    return 0;
}

int quit(void *, int, R7F_GUI *)
{
    r7f_exit();
    return 0;
}

int change_volume(void *data, int, R7F_GUI *)
{
    Menu &m = *static_cast<Menu *>(data);
    m.volume = (m.volume + 1) % (MAX_VOLUME + 1);
    describe(m);
    return 0;
}

int change_difficulty(void *data, int, R7F_GUI *)
{
    Menu &m = *static_cast<Menu *>(data);
    m.difficulty = (m.difficulty + 1) % DIFFICULTIES;
    describe(m);
    return 0;
}

int save_and_back(void *data, int, R7F_GUI *)
{
    Menu &m = *static_cast<Menu *>(data);
    write_setting("volume", m.volume);
    write_setting("difficulty", m.difficulty);
    r7f_save_config();
    report_saved_settings();
    m.current = m.main;
    return 0;
}

// Back without saving: the choices return to what the file holds.
int back(void *data, int, R7F_GUI *)
{
    Menu &m = *static_cast<Menu *>(data);
    m.volume = read_setting("volume", DEFAULT_VOLUME, MAX_VOLUME);
    m.difficulty = read_setting("difficulty", DEFAULT_DIFFICULTY, DIFFICULTIES - 1);
    describe(m);
    m.current = m.main;
    return 0;
}

// One screen: items one below the other around the screen's middle
// column, then the whole list centred between the top and the bottom.
R7F_GUI *build_main(Menu &m)
{
    R7F_GUI *gui = r7f_create_gui(0, 0);
    const ALLEGRO_COLOR white = al_map_rgb(255, 255, 255);
    const int x = SCREEN_WIDTH / 2;
    const int flags = R7F_GUI_CENTRE | R7F_GUI_SHADOW;
    r7f_add_gui_image_element(gui, play, &m.badge, x, 0, R7F_GUI_CENTRE);
    r7f_add_gui_text_element(gui, play, m.plays_text, &m.font, x, example_art::BADGE_SIZE + LINE_SPACING / 2,
                             white, flags);
    r7f_add_gui_text_element(gui, open_settings, "Settings", &m.font, x,
                             example_art::BADGE_SIZE + LINE_SPACING * 3 / 2, white, flags);
    r7f_add_gui_text_element(gui, quit, "Quit", &m.font, x, example_art::BADGE_SIZE + LINE_SPACING * 5 / 2,
                             white, flags);
    r7f_center_gui(gui, 0, SCREEN_HEIGHT);
    return gui;
}

R7F_GUI *build_settings(Menu &m)
{
    R7F_GUI *gui = r7f_create_gui(0, 0);
    const ALLEGRO_COLOR white = al_map_rgb(255, 255, 255);
    const ALLEGRO_COLOR title = al_map_rgb(255, 200, 60);
    const int x = SCREEN_WIDTH / 2;
    const int flags = R7F_GUI_CENTRE | R7F_GUI_SHADOW;
    r7f_add_gui_text_element(gui, nullptr, "Settings", &m.font, x, 0, title, flags | R7F_GUI_NO_SELECT);
    r7f_add_gui_text_element(gui, change_volume, m.volume_text, &m.font, x, LINE_SPACING * 3 / 2, white,
                             flags);
    r7f_add_gui_text_element(gui, change_difficulty, m.difficulty_text, &m.font, x, LINE_SPACING * 5 / 2,
                             white, flags);
    r7f_add_gui_text_element(gui, save_and_back, "Save", &m.font, x, LINE_SPACING * 7 / 2, white, flags);
    r7f_add_gui_text_element(gui, back, "Back", &m.font, x, LINE_SPACING * 9 / 2, white, flags);
    r7f_center_gui(gui, 0, SCREEN_HEIGHT);
    return gui;
}

bool went_down(int key, bool *was_down)
{
    const bool fresh = r7f_key[key] && !*was_down;
    *was_down = r7f_key[key];
    return fresh;
}

void logic(void *data)
{
    Menu &m = *static_cast<Menu *>(data);
    example_play_script();
    if (r7f_key[ALLEGRO_KEY_ESCAPE]) {
        r7f_exit();
    }
    // The mouse and touches first: the GUI looks at the pointer only when
    // it moved or pressed, so a selection made with the keys stays.
    R7F_GUI *gui = m.current;
    r7f_process_gui(gui, &m);
    if (went_down(ALLEGRO_KEY_DOWN, &m.down)) {
        r7f_select_next_gui_element(gui);
    }
    if (went_down(ALLEGRO_KEY_UP, &m.up)) {
        r7f_select_previous_gui_element(gui);
    }
    if (went_down(ALLEGRO_KEY_ENTER, &m.enter)) {
        r7f_activate_selected_gui_element(gui, &m);
    }
    example_report("screen", m.current == m.settings ? SCREEN_SETTINGS : SCREEN_MAIN);
    example_report("volume", m.volume);
    example_report("difficulty", m.difficulty);
    example_report("plays", m.plays);
}

void render(void *data)
{
    Menu &m = *static_cast<Menu *>(data);
    r7f_select_view(r7f_default_view);
    al_clear_to_color(al_map_rgb(30, 30, 50));
    r7f_render_gui(m.current);
    example_finish_frame();
}
} // namespace

int main(int argc, char **argv)
{
    Menu menu;
    if (!r7f_initialize("R7F GUI Menu", SCREEN_WIDTH, SCREEN_HEIGHT, 60.0, logic, render,
                        R7F_USE_KEYBOARD | R7F_USE_MOUSE | R7F_USE_TOUCH, &menu)) {
        return 1;
    }
    int status = 1;
    r7f_load_resource(reinterpret_cast<void **>(&menu.font), R7F_RESOURCE_TYPE_FONT,
                      example_data_file("sans.ttf").c_str(), FONT_SIZE, 0, 0);
    r7f_load_resource(reinterpret_cast<void **>(&menu.badge), R7F_RESOURCE_TYPE_BITMAP,
                      example_data_file("badge.png").c_str(), 0, 0, 0);
    if (example_start_script(argc, argv) && menu.font && menu.badge) {
        back(&menu, 0, nullptr); // the saved choices, or the defaults
        r7f_set_gui_driver(nullptr);
        menu.main = build_main(menu);
        menu.settings = build_settings(menu);
        menu.current = menu.main;
        r7f_run();
        status = example_script_result();
    }
    r7f_destroy_gui(menu.settings);
    r7f_destroy_gui(menu.main);
    r7f_destroy_resource(menu.badge);
    r7f_destroy_resource(menu.font);
    r7f_finish();
    return status;
}
