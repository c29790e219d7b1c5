# Animations: frame lists, editing, cloning, atlas packing and the file format
# headless on memory bitmaps; the same source built with ANIMATION_TEST_DISPLAY
# holds the drawing tests, which render on a real display.
vantle_test(r7f_animation_test SOURCES animation_test.cpp LIBS r7f)
vantle_test(r7f_animation_draw_test SOURCES animation_test.cpp LIBS r7f DISPLAY)
target_compile_definitions(r7f_animation_draw_test PRIVATE ANIMATION_TEST_DISPLAY)
