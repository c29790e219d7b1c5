# Managed resources. resource_test runs headless on memory bitmaps: the
# registry, every load procedure, file interfaces and hostile data files.
# resource_display_test is the same source in a window, with video bitmaps,
# the display-loss sequences of the event handler and a texture atlas.
vantle_test(resource_test SOURCES resource_test.cpp LIBS r7f)
vantle_test(resource_display_test SOURCES resource_test.cpp LIBS r7f DISPLAY)
target_compile_definitions(resource_display_test PRIVATE RESOURCE_TEST_WITH_DISPLAY)
