# The game's leaderboard calls against a hostile server on loopback
# (tests/support/hostile_leaderboard.h). Each drip case waits out the client's
# 10-second time-out and the 64 MiB body takes about as long, so the suite
# takes under half a minute.
if(TARGET vantle_game)
  pkg_check_modules(HOSTILE_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  vantle_test(hostile_leaderboard_test SOURCES hostile_leaderboard_test.cpp LIBS vantle_game PkgConfig::HOSTILE_HTTPLIB)
  # The same server on its own, for running the real game against it.
  add_executable(hostile_leaderboard hostile_leaderboard_main.cpp)
  target_link_libraries(hostile_leaderboard PRIVATE PkgConfig::HOSTILE_HTTPLIB)
endif()
# The real game's leaderboard from the title against each hostile answer; the
# 64 MiB body takes the longest; about a minute in all.
if(TARGET hostile_leaderboard AND TARGET vantle AND TARGET e2e_close AND TARGET e2e_watch)
  add_test(NAME e2e_hostile
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/hostile_test.sh
      $<TARGET_FILE:vantle> $<TARGET_FILE:hostile_leaderboard> $<TARGET_FILE:e2e_close> $<TARGET_FILE:e2e_watch>
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(e2e_hostile PROPERTIES LABELS display TIMEOUT 300)
endif()
