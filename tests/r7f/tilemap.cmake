# Tilemaps: tile selection, limits, atlas packing and both file formats
# headless on memory bitmaps; the same source built with TILEMAP_TEST_DISPLAY
# holds the drawing tests, checked pixel by pixel on a real display.
vantle_test(r7f_tilemap_test SOURCES tilemap_test.cpp LIBS r7f)
vantle_test(r7f_tilemap_draw_test SOURCES tilemap_test.cpp LIBS r7f DISPLAY)
target_compile_definitions(r7f_tilemap_draw_test PRIVATE TILEMAP_TEST_DISPLAY)
