// Start-up, settings file, per-user directories and shutdown.
#include "r7f/r7f.h"

#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_native_dialog.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "r7f/binary_io.h"
#include "r7f/core_internal.h"
#include "r7f/owned.h"
#include "r7f/view.h"

int r7f_flags = 0;
int r7f_option[R7F_MAX_OPTIONS] = {};
ALLEGRO_CONFIG *r7f_config = nullptr;
char r7f_config_filename[1024] = "";
ALLEGRO_PATH *r7f_config_path = nullptr;
ALLEGRO_PATH *r7f_data_path = nullptr;
ALLEGRO_PATH *r7f_temp_path = nullptr;
char r7f_window_title[1024] = "";
int r7f_virtual_display_width = 0;
int r7f_virtual_display_height = 0;
ALLEGRO_DISPLAY *r7f_display = nullptr;
ALLEGRO_EVENT_QUEUE *r7f_queue = nullptr;
ALLEGRO_TIMER *r7f_timer = nullptr;
R7F_PROC r7f_logic_proc = nullptr;
R7F_PROC r7f_render_proc = nullptr;
void *r7f_user_data = nullptr;
ALLEGRO_COLOR r7f_color_white = {1.0f, 1.0f, 1.0f, 1.0f};
ALLEGRO_COLOR r7f_color_black = {0.0f, 0.0f, 0.0f, 1.0f};
char *r7f_package_name = nullptr;
char *r7f_developer_name = nullptr;

namespace {
// True when Allegro is connected to an X server. Naming one is not enough:
// when the server named by DISPLAY refuses or is gone, Allegro carries on
// without one and reports no video adapter.
bool x_display_connected()
{
    const char *display = std::getenv("DISPLAY");
    return display && display[0] != '\0' && al_get_num_video_adapters() > 0;
}

constexpr const char *DEVELOPER_NAME = "r7-ox";
constexpr const char *PACKAGE_NAME = "vantle";
constexpr const char *DATA_MARKER = "data/r7f.dat";
constexpr int MAX_DIRECTORY_LEVELS = 16;
constexpr int SAMPLE_VOICES = 16;

using PathPtr = r7f_owned<ALLEGRO_PATH, al_destroy_path>;

char *copy_text(const char *text)
{
    size_t size = std::strlen(text) + 1;
    char *copy = static_cast<char *>(std::malloc(size));
    if (copy) {
        std::memcpy(copy, text, size);
    }
    return copy;
}

// Bounded copy that always terminates.
void copy_bounded(char *destination, size_t size, const char *source)
{
    std::snprintf(destination, size, "%s", source);
}

// The settings file is a real file on disk whatever file interface the
// application has switched to (for example one reading from an archive).
template <typename F>
auto with_standard_file_interface(F &&action)
{
    const ALLEGRO_FILE_INTERFACE *saved = al_get_new_file_interface();
    al_set_standard_file_interface();
    auto result = action();
    al_set_new_file_interface(saved);
    return result;
}

// Audio counts as present only when voices and codecs came up as well.
bool install_sound()
{
    // Started again after r7f_finish(): the voices reserved the first
    // time are still there, and reserving anew would orphan them.
    if (al_is_audio_installed() && al_get_default_mixer()) {
        return al_init_acodec_addon();
    }
    if (!al_install_audio()) {
        return false;
    }
    if (!al_reserve_samples(SAMPLE_VOICES)) {
        return false;
    }
    return al_init_acodec_addon();
}

bool marker_exists_below(const char *directory)
{
    std::string name = std::string(directory) + "/" + DATA_MARKER;
    return al_filename_exists(name.c_str());
}

bool change_to(const char *directory)
{
    return al_change_directory(directory);
}

// The read-only data directory: the current directory, the directory of
// the executable (the build tree keeps data/ next to the programs), the
// share directory of the prefix the executable was installed under
// (<prefix>/games/vantle next to <prefix>/share/vantle), or the system
// install under /usr/share. Nothing found leaves the directory unchanged.
void locate_data_directory()
{
    if (al_filename_exists(DATA_MARKER)) {
        return;
    }
    PathPtr resources(al_get_standard_path(ALLEGRO_RESOURCES_PATH));
    if (resources) {
        std::string directory = al_path_cstr(resources.get(), '/');
        if (marker_exists_below(directory.c_str()) && change_to(directory.c_str())) {
            return;
        }
        std::string prefix_share = directory + "../share/" + r7f_package_name;
        if (marker_exists_below(prefix_share.c_str()) && change_to(prefix_share.c_str())) {
            return;
        }
    }
    std::string system_share = std::string("/usr/share/") + r7f_package_name;
    if (marker_exists_below(system_share.c_str())) {
        change_to(system_share.c_str());
    }
}

bool fail(const char *message)
{
    std::printf("%s\n", message);
    std::fflush(stdout);
    return false;
}

// Renders directory + file name; empty when the path cannot be made.
std::string compose_filename(const ALLEGRO_PATH *directory, const char *file_name, bool *ok)
{
    *ok = false;
    if (!directory) {
        return {};
    }
    PathPtr path(al_clone_path(directory));
    if (!path) {
        return {};
    }
    al_set_path_filename(path.get(), file_name);
    *ok = true;
    return al_path_cstr(path.get(), '/');
}
} // namespace

namespace r7f_core {
void load_options(const ALLEGRO_CONFIG *config)
{
    for (int i = 0; i < R7F_MAX_OPTIONS; i++) {
        char key[64];
        std::snprintf(key, sizeof(key), "Key %d", i);
        const char *value = config ? al_get_config_value(config, "Options", key) : nullptr;
        if (value) {
            r7f_option[i] = r7f_io::parse_clamped_int(value, INT_MIN, INT_MAX);
        }
    }
}

void set_config_int(const char *section, const char *key, int value)
{
    if (!r7f_config) {
        return;
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%d", value);
    al_set_config_value(r7f_config, section, key, text);
}

void store_display_size()
{
    if (r7f_display) {
        set_config_int("R7F", "display_width", al_get_display_width(r7f_display));
        set_config_int("R7F", "display_height", al_get_display_height(r7f_display));
    }
}
} // namespace r7f_core

bool r7f_initialize(const char *name, int width, int height, double fps, R7F_PROC logic_proc,
                    R7F_PROC render_proc, int flags, void *user_data)
{
    // A program may run the framework more than once; each run starts fresh.
    r7f_quit = false;
    r7f_need_redraw = false;
    r7f_halted = 0;
    std::free(r7f_developer_name);
    std::free(r7f_package_name);
    r7f_developer_name = copy_text(DEVELOPER_NAME);
    r7f_package_name = copy_text(PACKAGE_NAME);
    if (!r7f_developer_name || !r7f_package_name) {
        return fail("Could not initialize Allegro!");
    }

    if (!al_install_system(ALLEGRO_VERSION_INT, atexit)) {
        return fail("Could not initialize Allegro!");
    }
    al_set_app_name(name);
    al_set_org_name(r7f_developer_name);

    al_destroy_path(r7f_config_path);
    al_destroy_path(r7f_data_path);
    al_destroy_path(r7f_temp_path);
    r7f_config_path = al_get_standard_path(ALLEGRO_USER_SETTINGS_PATH);
    r7f_data_path = al_get_standard_path(ALLEGRO_USER_DATA_PATH);
    r7f_temp_path = al_get_standard_path(ALLEGRO_TEMP_PATH);
    r7f_setup_directories(r7f_config_path);
    r7f_setup_directories(r7f_data_path);

    bool named = false;
    std::string config_name = compose_filename(r7f_config_path, "settings.ini", &named);
    copy_bounded(r7f_config_filename, sizeof(r7f_config_filename),
                 named ? config_name.c_str() : "settings.ini");
    al_destroy_config(r7f_config);
    r7f_config = with_standard_file_interface([] { return r7f_io::load_config_file(r7f_config_filename); });
    if (!r7f_config) {
        r7f_config = al_create_config();
    }
    r7f_core::load_options(r7f_config);

    if (!al_init_image_addon()) {
        return fail("Failed to initialize image add-on!");
    }
    al_init_font_addon();
    if (!al_init_ttf_addon()) {
        return fail("Failed to initialize TTF add-on!");
    }

    if ((flags & R7F_USE_SOUND) && install_sound()) {
        r7f_flags |= R7F_USE_SOUND;
    }
    if ((flags & R7F_USE_KEYBOARD) && al_install_keyboard()) {
        r7f_flags |= R7F_USE_KEYBOARD;
    }
    if ((flags & R7F_USE_MOUSE) && al_install_mouse()) {
        r7f_flags |= R7F_USE_MOUSE;
    }
    if ((flags & R7F_USE_JOYSTICK) && al_install_joystick()) {
        r7f_flags |= R7F_USE_JOYSTICK;
    }
    std::memset(r7f_touch, 0, sizeof(r7f_touch));
    // Allegro's X11 touch driver dereferences the X connection while
    // installing and crashes the process when there is none; without one
    // there is no touch input to have, so the facility is simply absent.
    if ((flags & R7F_USE_TOUCH) && x_display_connected() && al_install_touch_input()) {
        r7f_flags |= R7F_USE_TOUCH;
    }

    al_init_primitives_addon();
    al_init_native_dialog_addon();

    copy_bounded(r7f_window_title, sizeof(r7f_window_title), name);
    al_set_new_window_title(r7f_window_title);

    r7f_timer = al_create_timer(1.0 / fps);
    if (!r7f_timer) {
        return fail("Failed to create timer!");
    }
    r7f_core::start_timer_pacing();
    r7f_queue = al_create_event_queue();
    if (!r7f_queue) {
        return fail("Failed to create event queue!");
    }

    if (flags & R7F_NO_DISPLAY) {
        r7f_flags |= R7F_NO_DISPLAY;
    } else if (r7f_set_gfx_mode(width, height, flags) == R7F_GFX_FAILED) {
        return fail("Failed to create display!");
    }

    if (r7f_flags & R7F_USE_KEYBOARD) {
        al_register_event_source(r7f_queue, al_get_keyboard_event_source());
    }
    if (r7f_flags & R7F_USE_MOUSE) {
        al_register_event_source(r7f_queue, al_get_mouse_event_source());
    }
    if (r7f_flags & R7F_USE_JOYSTICK) {
        al_register_event_source(r7f_queue, al_get_joystick_event_source());
        int joysticks = al_get_num_joysticks();
        for (int i = 0; i < joysticks && i < R7F_MAX_JOYSTICKS; i++) {
            r7f_joystick[i] = al_get_joystick(i);
        }
    }
    if (r7f_flags & R7F_USE_TOUCH) {
        al_register_event_source(r7f_queue, al_get_touch_input_event_source());
    }
    al_register_event_source(r7f_queue, al_get_timer_event_source(r7f_timer));

    if (!(flags & R7F_NO_DISPLAY)) {
        r7f_default_view =
            r7f_create_view(0.0f, 0.0f, al_get_display_width(r7f_display), al_get_display_height(r7f_display),
                            r7f_virtual_display_width / 2, r7f_virtual_display_height / 2, r7f_flags);
        if (!r7f_default_view) {
            return fail("Failed to create default view!");
        }
        r7f_select_view(r7f_default_view);
    }

    r7f_color_white = al_map_rgba_f(1.0f, 1.0f, 1.0f, 1.0f);
    r7f_color_black = al_map_rgba_f(0.0f, 0.0f, 0.0f, 1.0f);

    al_set_new_bitmap_flags(al_get_new_bitmap_flags() | ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR);
    if (r7f_display) {
        al_inhibit_screensaver(true);
    }

    r7f_logic_proc = logic_proc;
    r7f_render_proc = render_proc;
    r7f_user_data = user_data;

    locate_data_directory();
    return true;
}

void r7f_set_option(int option, int value)
{
    // Slots outside the table have no key either: the file stays as it was.
    if (option < 0 || option >= R7F_MAX_OPTIONS) {
        return;
    }
    r7f_option[option] = value;
    char key[64];
    std::snprintf(key, sizeof(key), "Key %d", option);
    r7f_core::set_config_int("Options", key, value);
}

bool r7f_save_config(void)
{
    if (!r7f_config || r7f_config_filename[0] == '\0') {
        return false;
    }
    // Written beside the old file and renamed over it, so a crash mid-write
    // never leaves a truncated settings file, and under a temporary name of
    // its own, so two windows of the game saving at once (as at log-out)
    // never write into each other's file.
    return with_standard_file_interface([] {
        return r7f_io::save_atomically(
            r7f_config_filename, [](ALLEGRO_FILE *file) { return al_save_config_file_f(file, r7f_config); });
    });
}

void r7f_exit(void)
{
    if (r7f_display) {
        int x = 0;
        int y = 0;
        al_get_window_position(r7f_display, &x, &y);
        r7f_core::set_config_int("R7F", "window_pos_x", x);
        r7f_core::set_config_int("R7F", "window_pos_y", y);
    }
    r7f_save_config();
    r7f_quit = true;
}

void r7f_finish(void)
{
    r7f_core::stop_timer_pacing();
    if (r7f_timer) {
        al_destroy_timer(r7f_timer);
        r7f_timer = nullptr;
    }
    if (r7f_display) {
        al_destroy_display(r7f_display);
        r7f_display = nullptr;
    }
    if (r7f_queue) {
        al_destroy_event_queue(r7f_queue);
        r7f_queue = nullptr;
    }
    r7f_core::finish_subsystems();
    // The default view, the settings and the paths go too, so that a program
    // may start the framework again without leaking the old ones.
    if (r7f_current_view == r7f_default_view) {
        r7f_current_view = nullptr;
    }
    r7f_destroy_view(r7f_default_view);
    r7f_default_view = nullptr;
    al_destroy_config(r7f_config);
    r7f_config = nullptr;
    al_destroy_path(r7f_config_path);
    al_destroy_path(r7f_data_path);
    al_destroy_path(r7f_temp_path);
    r7f_config_path = r7f_data_path = r7f_temp_path = nullptr;
    std::free(r7f_developer_name);
    std::free(r7f_package_name);
    r7f_developer_name = r7f_package_name = nullptr;
    r7f_flags = 0;
}

char *r7f_get_filename(const ALLEGRO_PATH *directory, const char *file_name, char *buffer, int buffer_size)
{
    bool ok = false;
    std::string name = compose_filename(directory, file_name, &ok);
    if (!ok) {
        return nullptr;
    }
    // A name that does not fit is not cut short: a shortened file name would
    // silently name a different file, so the buffer is left as it was.
    if (buffer && buffer_size > 0 && name.size() < static_cast<size_t>(buffer_size)) {
        std::memcpy(buffer, name.c_str(), name.size() + 1);
    }
    return buffer;
}

ALLEGRO_FILE *r7f_open_file(const ALLEGRO_PATH *directory, const char *file_name, const char *mode)
{
    bool ok = false;
    std::string name = compose_filename(directory, file_name, &ok);
    if (!ok) {
        return nullptr;
    }
    return al_fopen(name.c_str(), mode);
}

void r7f_setup_directories(const ALLEGRO_PATH *path)
{
    if (!path) {
        return;
    }
    std::vector<PathPtr> levels;
    levels.emplace_back(al_clone_path(path));
    while (levels.back() && levels.size() < MAX_DIRECTORY_LEVELS) {
        ALLEGRO_PATH *last = levels.back().get();
        if (al_filename_exists(al_path_cstr(last, '/')) || al_get_path_num_components(last) == 0) {
            break;
        }
        ALLEGRO_PATH *parent = al_clone_path(last);
        if (parent) {
            al_set_path_filename(parent, nullptr);
            al_remove_path_component(parent, -1);
        }
        levels.emplace_back(parent);
    }
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        if (*level) {
            const char *name = al_path_cstr(level->get(), '/');
            if (!al_filename_exists(name)) {
                al_make_directory(name);
            }
        }
    }
}
