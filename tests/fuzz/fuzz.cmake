# Fuzz targets for every loader of a file or a network answer, and for the
# server's reading of a client's request.
#
# Each target "<name>_fuzz.cpp" is built twice:
# - always, as fuzz_replay_<name> (replay_main.cpp), a unit test that runs the
#   committed seeds (corpus/<name>) and the crash inputs kept as regressions
#   (regressions/<name>) through the target under the test build's sanitizers;
# - with -DVANTLE_FUZZ=ON (clang only), as <name>_fuzz, a libFuzzer program;
#   the "vantle_fuzzers" target builds them all. scripts/test.d/50-fuzz.sh
#   configures such a build in build-fuzz/ and runs every program.
set(VANTLE_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
if(VANTLE_FUZZ)
  add_custom_target(vantle_fuzzers)
endif()

# Makes the seed corpus from the project's own savers (see make_seeds.cpp).
add_executable(fuzz_make_seeds ${VANTLE_FUZZ_DIR}/make_seeds.cpp ${VANTLE_FUZZ_DIR}/support.cpp)
target_link_libraries(fuzz_make_seeds PRIVATE vantle_game)

# vantle_fuzz_target(<name> LIBS <targets...> [SOURCES <extra files...>])
function(vantle_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  set(sources ${VANTLE_FUZZ_DIR}/${name}_fuzz.cpp ${VANTLE_FUZZ_DIR}/support.cpp ${F_SOURCES})
  add_executable(fuzz_replay_${name} ${sources} ${VANTLE_FUZZ_DIR}/replay_main.cpp)
  target_link_libraries(fuzz_replay_${name} PRIVATE r7f ${F_LIBS})
  add_test(NAME fuzz_replay_${name}
    COMMAND fuzz_replay_${name} ${VANTLE_FUZZ_DIR}/corpus/${name} ${VANTLE_FUZZ_DIR}/regressions/${name})
  set_tests_properties(fuzz_replay_${name} PROPERTIES LABELS unit TIMEOUT 180)
  if(VANTLE_FUZZ)
    add_executable(${name}_fuzz ${sources})
    target_link_libraries(${name}_fuzz PRIVATE r7f ${F_LIBS})
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
    add_dependencies(vantle_fuzzers ${name}_fuzz)
  endif()
endfunction()

vantle_fuzz_target(r7net_parser LIBS r7net)
vantle_fuzz_target(server_request LIBS r7net SOURCES ${CMAKE_SOURCE_DIR}/server/protocol.cpp)
# The transport's request reading needs the server's library (Boost.Beast).
if(VANTLE_SERVER)
  vantle_fuzz_target(http_request LIBS vantle_server)
endif()
vantle_fuzz_target(dictionary LIBS vantle_dictionary)
vantle_fuzz_target(old_dictionary LIBS vantle_dictionary)
vantle_fuzz_target(dictionary_state LIBS vantle_dictionary)
vantle_fuzz_target(word_list LIBS vantle_dictionary)
vantle_fuzz_target(high_score LIBS vantle_game)
vantle_fuzz_target(settings LIBS vantle_game)
vantle_fuzz_target(glyph_font)
vantle_fuzz_target(keyed_font LIBS vantle_game)
vantle_fuzz_target(animation)
vantle_fuzz_target(tileset)
vantle_fuzz_target(tilemap)
vantle_fuzz_target(vector_object)
vantle_fuzz_target(vector_font)
vantle_fuzz_target(collision_object)
vantle_fuzz_target(collision_tilemap)
vantle_fuzz_target(resource)
