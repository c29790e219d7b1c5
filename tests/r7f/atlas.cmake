# Texture atlases: packing, borders, the registry and rebuilding after a
# display loss, on memory bitmaps (no display needed).
vantle_test(atlas_test SOURCES atlas_test.cpp LIBS r7f)
