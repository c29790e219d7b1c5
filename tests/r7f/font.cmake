# Glyph-sheet fonts and text. font_test needs no display: measuring, wrapping
# and the saved-font files, on memory bitmaps. font_display_test is the same
# source built for the window: generating sheets from real fonts and drawing.
vantle_test(font_test SOURCES font_test.cpp LIBS r7f)
vantle_test(font_display_test SOURCES font_test.cpp LIBS r7f DISPLAY)
target_compile_definitions(font_display_test PRIVATE FONT_TEST_WITH_DISPLAY)
