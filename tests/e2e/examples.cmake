# The example programs, played from their scripts under the test display: each
# ends by checking its own state and pixels (see examples/support/script.h)
# and leaves its last frame in example_screens/. Each runs with settings
# directories of its own under the build tree; the menu's second run reads
# what its first one saved.
set(EXAMPLE_HOME ${CMAKE_BINARY_DIR}/example_home)
set(EXAMPLE_SCREENS ${CMAKE_BINARY_DIR}/example_screens)
file(MAKE_DIRECTORY ${EXAMPLE_SCREENS})

# r7f_example_test(<test name> <program> <script> [<home>])
function(r7f_example_test name program script)
  set(home ${EXAMPLE_HOME}/${program})
  add_test(NAME ${name}
    COMMAND ${program} --script ${CMAKE_SOURCE_DIR}/examples/scripts/${script}
      --screenshot ${EXAMPLE_SCREENS}/${name}.png
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES LABELS display TIMEOUT 120
    ENVIRONMENT "XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data")
endfunction()

r7f_example_test(example_platformer platformer platformer.script)
r7f_example_test(example_vector_scene vector_scene vector_scene.script)
r7f_example_test(example_resource_demo resource_demo resource_demo.script)

# The menu: a clean start that saves its settings, then a start that finds them.
add_test(NAME example_gui_menu_clean COMMAND ${CMAKE_COMMAND} -E rm -rf ${EXAMPLE_HOME}/gui_menu)
set_tests_properties(example_gui_menu_clean PROPERTIES LABELS display FIXTURES_SETUP example_gui_menu_home)
r7f_example_test(example_gui_menu gui_menu gui_menu.script)
set_tests_properties(example_gui_menu PROPERTIES FIXTURES_REQUIRED example_gui_menu_home FIXTURES_SETUP example_gui_menu_saved)
r7f_example_test(example_gui_menu_saved gui_menu gui_menu_saved.script)
set_tests_properties(example_gui_menu_saved PROPERTIES FIXTURES_REQUIRED "example_gui_menu_home;example_gui_menu_saved")

# R7F installed on its own into a throwaway prefix, then one example built out
# of the tree against that copy, once through find_package(R7F) and once
# through pkg-config, each played from its script.
set(R7F_PACKAGE_TEST_FLAGS "")
if(VANTLE_SANITIZE)
  set(R7F_PACKAGE_TEST_FLAGS "-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined")
endif()
add_test(NAME r7f_package
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/r7f_package_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/examples "${R7F_PACKAGE_TEST_FLAGS}")
set_tests_properties(r7f_package PROPERTIES LABELS display TIMEOUT 600)
