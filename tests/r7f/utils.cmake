# Framework utilities: random numbers, files, atomic saving, primitives cache, bitmap
# resampling and depth-projected bitmap drawing.
vantle_test(rng_test SOURCES rng_test.cpp LIBS r7f)
vantle_test(file_test SOURCES file_test.cpp LIBS r7f)
vantle_test(primitives_test SOURCES primitives_test.cpp LIBS r7f)
vantle_test(draw_test SOURCES draw_test.cpp LIBS r7f)
vantle_test(bitmap_test SOURCES bitmap_test.cpp LIBS r7f DISPLAY)
vantle_test(binary_io_test SOURCES binary_io_test.cpp LIBS R7F::core)
