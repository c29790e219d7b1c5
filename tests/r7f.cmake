# Tests of the framework's core: start-up and settings, the main loop and
# input, views, native menus and platform glue, and the small file helpers.
include(${CMAKE_SOURCE_DIR}/cmake/embed.cmake)
find_package(X11 REQUIRED)

vantle_test(r7f_view_test SOURCES view_test.cpp LIBS r7f)
vantle_test(r7f_input_test SOURCES r7f_input_test.cpp LIBS r7f)
vantle_test(r7f_settings_test SOURCES r7f_settings_test.cpp LIBS r7f)
vantle_test(r7f_menu_test SOURCES r7f_menu_test.cpp r7f_windows_test.cpp LIBS r7f)
vantle_test(r7f_file_utils_test SOURCES file_utils_test.cpp LIBS r7f)
vantle_test(r7f_display_test SOURCES r7f_display_test.cpp r7f_x11.cpp LIBS r7f X11::X11 DISPLAY)
vantle_test(r7f_run_test SOURCES r7f_run_test.cpp r7f_x11.cpp LIBS r7f X11::X11 DISPLAY)

# The window tests check that the icon compiled into the program reaches the window.
foreach(t r7f_menu_test r7f_display_test r7f_run_test)
  r7f_embed_resource(${t} allegro_icon ${CMAKE_BINARY_DIR}/icon/r7f_demo.png AFTER r7f_demo_icon_png)
endforeach()
