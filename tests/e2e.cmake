# The screens: headless tests of their logic, and the helpers of the whole
# game played end to end under the test display against a real leaderboard
# server on loopback (the test itself is in server.cmake, since it needs one).
vantle_test(screens_test
  SOURCES board_test.cpp title_test.cpp leaderboard_screen_test.cpp tutorial_test.cpp
  LIBS vantle_game)

add_executable(e2e_words e2e_words.cpp)
target_link_libraries(e2e_words PRIVATE vantle_dictionary)
pkg_check_modules(E2E_X11 REQUIRED IMPORTED_TARGET x11)
add_executable(e2e_watch e2e_watch.cpp)
target_link_libraries(e2e_watch PRIVATE PkgConfig::E2E_X11)
# A window close as a window manager sends it, and a server that never answers.
add_executable(e2e_close e2e_close.cpp r7f_x11.cpp)
target_link_libraries(e2e_close PRIVATE r7f PkgConfig::E2E_X11)
add_executable(e2e_silent_server e2e_silent_server.cpp)
