# The leaderboard server: its logic without a network, the service over real
# HTTP on loopback against SQLite and PostgreSQL (VANTLE_TEST_PG, set by
# scripts/test.d/10-postgres.sh), and the real binary as a child process.
# The tests speak HTTP to the server through cpp-httplib's client.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(vantle_server_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/server_support.cpp)
target_link_libraries(vantle_server_test_support PUBLIC vantle_server PkgConfig::HTTPLIB)
target_compile_definitions(vantle_server_test_support PRIVATE
  VANTLE_SERVER_BINARY="$<TARGET_FILE:vantle-server>")

vantle_test(server_protocol_test SOURCES server_protocol_test.cpp LIBS vantle_server_test_support)
vantle_test(server_test SOURCES server_test.cpp LIBS vantle_server_test_support)
vantle_test(server_transport_test SOURCES server_transport_test.cpp LIBS vantle_server_test_support)
vantle_test(server_process_test SOURCES server_process_test.cpp LIBS vantle_server_test_support)
add_dependencies(server_process_test vantle-server)
find_package(nlohmann_json REQUIRED)
vantle_test(server_web_test SOURCES server_web_test.cpp
  LIBS vantle_server_test_support nlohmann_json::nlohmann_json)
vantle_test(server_web_browser_test SOURCES server_web_browser_test.cpp LIBS vantle_server_test_support)
target_compile_definitions(server_web_browser_test PRIVATE VANTLE_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}")
vantle_test(server_scale_test SOURCES server_scale_test.cpp LIBS vantle_server_test_support)
add_dependencies(server_scale_test vantle-server)

# Through the game's own client library.
vantle_test(server_client_test SOURCES server_client_test.cpp LIBS vantle_server_test_support r7net)

# The whole game played end to end against the real server.
add_test(NAME e2e_game
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e_game.sh
    $<TARGET_FILE:vantle> $<TARGET_FILE:e2e_words> $<TARGET_FILE:e2e_watch> $<TARGET_FILE:vantle-server>
    $<TARGET_FILE:e2e_close> $<TARGET_FILE:e2e_silent_server>
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(e2e_game PROPERTIES LABELS display TIMEOUT 900)
