// settings.cpp - the game's keys in the "Game" section of the settings file.
#include "game/settings.h"

#include <cstdlib>
#include <cstring>

#include "game/data.h"
#include "game/player.h"
#include "r7f/r7f.h"

namespace {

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

} // namespace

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
