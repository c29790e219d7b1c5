# The screens: headless tests of their logic, and the whole game played end to
# end under the test display against a real leaderboard server on loopback.
if(TARGET vantle_game)
  vantle_test(screens_test
    SOURCES board_test.cpp title_test.cpp leaderboard_screen_test.cpp tutorial_test.cpp
    LIBS vantle_game)
endif()

if(TARGET vantle AND TARGET vantle_dictionary)
  add_executable(e2e_words e2e_words.cpp)
  target_link_libraries(e2e_words PRIVATE vantle_dictionary)
  pkg_check_modules(E2E_X11 REQUIRED IMPORTED_TARGET x11)
  add_executable(e2e_watch e2e_watch.cpp)
  target_link_libraries(e2e_watch PRIVATE PkgConfig::E2E_X11)
  # A window close as a window manager sends it, and a server that never answers.
  add_executable(e2e_close e2e_close.cpp r7f_x11.cpp)
  target_link_libraries(e2e_close PRIVATE r7f PkgConfig::E2E_X11)
  add_executable(e2e_silent_server e2e_silent_server.cpp)
  set(E2E_SERVER "")
  if(TARGET vantle-server)
    set(E2E_SERVER $<TARGET_FILE:vantle-server>)
  endif()
  add_test(NAME e2e_game
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e_game.sh
      $<TARGET_FILE:vantle> $<TARGET_FILE:e2e_words> $<TARGET_FILE:e2e_watch> "${E2E_SERVER}"
      $<TARGET_FILE:e2e_close> $<TARGET_FILE:e2e_silent_server>
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(e2e_game PROPERTIES LABELS display TIMEOUT 900)
endif()
