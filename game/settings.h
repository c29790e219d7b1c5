// settings.h - the game's keys in the framework's settings file (section
// "Game"): the player's name, the upload option and the leaderboard server.
//
// Usage: quib_initialize calls quib_read_settings once, after the framework
// has loaded r7f_config; it fills quib_player[0].name, the upload option and
// quib_leaderboard_server and writes missing keys back with their defaults,
// so the file the framework saves on exit lists every key. The menus write
// the keys they change under these names. The leaderboard server's address
// comes from "Game"/"Leaderboard Server", overridden (and not written back) by
// the environment variable VANTLE_LEADERBOARD_URL. Main thread only.
#pragma once

#define QUIB_SETTINGS_SECTION "Game"
#define QUIB_SETTING_PLAYER_NAME "Player Name"
#define QUIB_SETTING_UPLOAD_SCORES "Upload Scores"
#define QUIB_SETTING_LEADERBOARD_SERVER "Leaderboard Server"
#define QUIB_LEADERBOARD_URL_ENV "VANTLE_LEADERBOARD_URL"

void quib_read_settings(void); // player name, upload option and server address from "Game", writing defaults
