# Collision objects and tilemaps: geometry, tile tests and both file formats.
vantle_test(r7f_collision_test SOURCES collision_test.cpp LIBS r7f)
