# Generates every picture, sound and font of the data directory, its marker
# file and the window icon with the asset generator (tools/assets.cmake).
# The list of files comes from the generator's own table, so the two agree.

file(STRINGS ${CMAKE_SOURCE_DIR}/tools/assets/asset_list.h VANTLE_ASSET_LINES REGEX "^[^/]*\"data/[^\"]+\"")
set(VANTLE_ASSET_OUTPUTS)
foreach(line IN LISTS VANTLE_ASSET_LINES)
  string(REGEX MATCH "\"data/[^\"]+\"" quoted "${line}")
  string(REPLACE "\"" "" relative "${quoted}")
  string(REGEX REPLACE "^data/" "" relative "${relative}")
  list(APPEND VANTLE_ASSET_OUTPUTS ${VANTLE_DATA_DIR}/${relative})
endforeach()
set(VANTLE_ICON_FILE ${CMAKE_BINARY_DIR}/icon/allegro_icon.png)

add_custom_command(
  OUTPUT ${VANTLE_ASSET_OUTPUTS} ${VANTLE_ICON_FILE}
  COMMAND vantle-assets ${CMAKE_BINARY_DIR} ${VANTLE_ICON_FILE}
          ${VANTLE_FONT_BOLD_SANS} ${VANTLE_FONT_DISPLAY_BOLD}
  DEPENDS vantle-assets ${VANTLE_FONT_BOLD_SANS} ${VANTLE_FONT_DISPLAY_BOLD}
  COMMENT "Generating the game's pictures, sounds and fonts"
  VERBATIM)
add_custom_target(vantle_assets DEPENDS ${VANTLE_ASSET_OUTPUTS} ${VANTLE_ICON_FILE})
add_dependencies(vantle_data vantle_assets)
