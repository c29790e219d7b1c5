# Vector objects and fonts: records, files, measuring and geometry headless;
# the same source built with VECTOR_TEST_DISPLAY holds the drawing tests,
# which render on a real display.
vantle_test(r7f_vector_test SOURCES vector_test.cpp LIBS r7f)
vantle_test(r7f_vector_draw_test SOURCES vector_test.cpp LIBS r7f DISPLAY)
target_compile_definitions(r7f_vector_draw_test PRIVATE VECTOR_TEST_DISPLAY)
