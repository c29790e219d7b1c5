// Fuzz target for the settings file: every reader of "settings.ini" over one
// hostile file. The display plan stays within its bounds, the option slots and
// controller bindings load (and the bindings save and load again unchanged),
// and the game's section gives a name that fits its field and a usable
// leaderboard address.
#include "game/data.h"
#include "game/startup.h"
#include "r7f/binary_io.h"
#include "r7f/controller.h"
#include "r7f/core_internal.h"
#include "r7f/display_settings.h"
#include "r7f/r7f.h"
#include "tests/fuzz/owners.h"
#include "tests/fuzz/support.h"

#include <cstring>
#include <memory>

namespace {
using vantle_fuzz::require;

// The game's start-up request: keyboard, mouse, joystick, sound,
// resizable, keep aspect, touch, fill screen.
constexpr int game_flags = 1391;
constexpr int game_width = 640;
constexpr int game_height = 480;

using vantle_fuzz::config_ptr;
using vantle_fuzz::controller_ptr;

// Read the way start-up reads settings.ini.
config_ptr load_config(std::string_view text)
{
    const std::string path = vantle_fuzz::scratch_file("settings.ini", text);
    return config_ptr(r7f_io::load_config_file(path.c_str()));
}

void check_display_plan(const ALLEGRO_CONFIG *config)
{
    const R7F_DISPLAY_SETTINGS plan = r7f_plan_display(config, game_width, game_height, game_flags, 0);
    require(plan.width >= 1 && plan.width <= R7F_DISPLAY_SIZE_MAX);
    require(plan.height >= 1 && plan.height <= R7F_DISPLAY_SIZE_MAX);
    if (plan.use_position) {
        require(plan.x >= -R7F_WINDOW_POSITION_LIMIT && plan.x <= R7F_WINDOW_POSITION_LIMIT);
        require(plan.y >= -R7F_WINDOW_POSITION_LIMIT && plan.y <= R7F_WINDOW_POSITION_LIMIT);
    }
}

void check_controller(ALLEGRO_CONFIG *config)
{
    controller_ptr controller(r7f_create_controller(R7F_MAX_CONTROLLER_BINDINGS));
    require(controller != nullptr);
    r7f_read_controller_config(config, "Controller", controller.get());
    for (int i = 0; i < controller->bindings; i++) {
        require(std::strlen(r7f_get_controller_name(controller.get(), i)) < R7F_CONTROLLER_NAME_SIZE);
        require(std::strlen(r7f_get_controller_binding_name(controller.get(), i)) < R7F_CONTROLLER_NAME_SIZE);
    }
    r7f_read_controller(controller.get());
    r7f_update_controller(controller.get());

    config_ptr saved(al_create_config());
    require(saved && r7f_write_controller_config(saved.get(), "Controller", controller.get()));
    controller_ptr again(r7f_create_controller(R7F_MAX_CONTROLLER_BINDINGS));
    require(again && r7f_read_controller_config(saved.get(), "Controller", again.get()));
    for (int i = 0; i < controller->bindings; i++) {
        const R7F_CONTROLLER_BINDING &a = controller->binding[i];
        const R7F_CONTROLLER_BINDING &b = again->binding[i];
        require(a.type == b.type && a.sub_type == b.sub_type && a.button == b.button &&
                a.joystick == b.joystick);
        require(a.stick == b.stick && a.axis == b.axis && a.flags == b.flags);
    }
}

void check_game_section(ALLEGRO_CONFIG *config)
{
    ALLEGRO_CONFIG *saved = r7f_config;
    r7f_config = config;
    quib_read_settings();
    r7f_config = saved;
    require(std::strlen(quib_player[0].name) < QUIB_PLAYER_NAME_SIZE);
    require(quib_leaderboard_server[0] != '\0');
    require(quib_option[QUIB_OPTION_UPLOAD_SCORES] == 0 || quib_option[QUIB_OPTION_UPLOAD_SCORES] == 1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vantle_fuzz::start_allegro();
    config_ptr config = load_config(vantle_fuzz::as_text(data, size));
    if (!config) {
        return 0;
    }
    check_display_plan(config.get());
    r7f_core::load_options(config.get());
    check_controller(config.get());
    check_game_section(config.get());
    return 0;
}
