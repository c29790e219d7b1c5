# Compiles the game's window icon into the `vantle` executable under the name
# "allegro_icon". The icon is a build product of the asset generator, written
# to ${CMAKE_BINARY_DIR}/icon/allegro_icon.png; until something makes it the
# game simply runs without an icon.
include(${CMAKE_SOURCE_DIR}/cmake/embed.cmake)

set(VANTLE_ICON_FILE ${CMAKE_BINARY_DIR}/icon/allegro_icon.png)
if(TARGET vantle AND (EXISTS ${VANTLE_ICON_FILE} OR TARGET vantle_assets OR TARGET vantle_data OR TARGET vantle_icon))
  r7f_embed_resource(vantle allegro_icon ${VANTLE_ICON_FILE} OPTIONAL AFTER vantle_assets vantle_data vantle_icon)
endif()
