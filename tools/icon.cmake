# Compiles the game's window icon into the `vantle` executable under the name
# "allegro_icon". The icon is a build product of data/assets.cmake, written
# to ${CMAKE_BINARY_DIR}/icon/allegro_icon.png.
include(${CMAKE_SOURCE_DIR}/cmake/embed.cmake)

set(VANTLE_ICON_FILE ${CMAKE_BINARY_DIR}/icon/allegro_icon.png)
r7f_embed_resource(vantle allegro_icon ${VANTLE_ICON_FILE} AFTER vantle_assets)
