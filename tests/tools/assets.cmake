# The generated data directory: every file the game loads, checked with Allegro.
vantle_test(assets_test SOURCES assets_test.cpp LIBS vantle_keyed_font)
add_dependencies(assets_test vantle_data)
# The reproducibility case runs the generator again with the build's own inputs.
target_compile_definitions(assets_test PRIVATE
  VANTLE_ASSET_GENERATOR="$<TARGET_FILE:vantle-assets>"
  VANTLE_FONT_BOLD_SANS="${VANTLE_FONT_BOLD_SANS}"
  VANTLE_FONT_DISPLAY_BOLD="${VANTLE_FONT_DISPLAY_BOLD}")
target_link_libraries(assets_test PRIVATE PkgConfig::ALLEGRO)
