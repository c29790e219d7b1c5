# The asset generator, which writes the game's data directory and window icon
# (run by data/assets.cmake), the colour-keyed font loader shared by the asset
# tests and the art preview, and the art preview itself.

pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)

add_executable(vantle-assets
  ${CMAKE_CURRENT_SOURCE_DIR}/assets/main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/assets/raster.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/assets/images.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/assets/logo.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/assets/fonts.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/assets/sounds.cpp)
target_link_libraries(vantle-assets PRIVATE r7f_core PkgConfig::ALLEGRO PkgConfig::VORBISENC m)

# Fonts the generator draws with, from Debian's font packages (scripts/packages.txt).
find_file(VANTLE_FONT_BOLD_SANS LiberationSans-Bold.ttf
  PATHS /usr/share/fonts/truetype/liberation2 /usr/share/fonts/truetype/liberation
  NO_DEFAULT_PATH REQUIRED)
find_file(VANTLE_FONT_DISPLAY_BOLD Play-Bold.ttf
  PATHS /usr/share/fonts/truetype/play
  NO_DEFAULT_PATH REQUIRED)

add_library(vantle_keyed_font STATIC ${CMAKE_CURRENT_SOURCE_DIR}/assets/keyed_font.cpp)
target_link_libraries(vantle_keyed_font PUBLIC r7f PkgConfig::ALLEGRO)

add_executable(art_preview ${CMAKE_CURRENT_SOURCE_DIR}/art_preview.cpp)
target_link_libraries(art_preview PRIVATE vantle_keyed_font PkgConfig::ALLEGRO)
add_dependencies(art_preview vantle_data)
