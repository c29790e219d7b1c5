# The game: the guess engine, game flow, menus, player name, high score and
# start-up. Most run headless on the game's globals; the leaderboard tests
# talk to a cpp-httplib server on loopback; start-up opens a real window.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

vantle_test(engine_test SOURCES engine_test.cpp LIBS vantle_game)
vantle_test(flow_test SOURCES flow_test.cpp LIBS vantle_game PkgConfig::HTTPLIB)
vantle_test(game_menu_test SOURCES game_menu_test.cpp LIBS vantle_game)
vantle_test(player_test SOURCES player_test.cpp LIBS vantle_game)
vantle_test(keyboard_test SOURCES keyboard_test.cpp LIBS vantle_game)
vantle_test(highscore_test SOURCES highscore_test.cpp LIBS vantle_game)
vantle_test(startup_test SOURCES startup_test.cpp LIBS vantle_game)
vantle_test(command_line_test SOURCES command_line_test.cpp LIBS vantle_game)
vantle_test(frame_test SOURCES frame_test.cpp LIBS vantle_game)
# The whole start-up in a window, and the program run on damaged data copies.
vantle_test(startup_display_test SOURCES startup_display_test.cpp LIBS vantle_game DISPLAY)
add_dependencies(startup_display_test vantle)
