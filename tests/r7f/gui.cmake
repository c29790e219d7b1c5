# The menu-style GUI. gui_test runs headless: layout, hover by mouse, touch
# and keys, activation and own-data copies, through a driver of fixed sizes.
# gui_display_test draws with the built-in Allegro driver in a window and
# checks shadows, lift, hover-only elements and reloads by pixels.
vantle_test(gui_test SOURCES gui_test.cpp LIBS r7f)
vantle_test(gui_display_test SOURCES gui_test.cpp LIBS r7f DISPLAY)
target_compile_definitions(gui_display_test PRIVATE GUI_TEST_WITH_DISPLAY)
