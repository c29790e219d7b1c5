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
# The desktop icons, <N>x<N>.png beside the window icon, one per size of the
# generator's list; packaging/CMakeLists.txt installs them.
file(STRINGS ${CMAKE_SOURCE_DIR}/tools/assets/asset_list.h VANTLE_ICON_SIZES_LINE REGEX "kDesktopIconSizes\\[\\] = ")
string(REGEX MATCHALL "[0-9]+" VANTLE_DESKTOP_ICON_SIZES "${VANTLE_ICON_SIZES_LINE}")
set(VANTLE_DESKTOP_ICON_SIZES ${VANTLE_DESKTOP_ICON_SIZES} PARENT_SCOPE)
set(VANTLE_DESKTOP_ICONS)
foreach(size IN LISTS VANTLE_DESKTOP_ICON_SIZES)
  list(APPEND VANTLE_DESKTOP_ICONS ${CMAKE_BINARY_DIR}/icon/${size}x${size}.png)
endforeach()

add_custom_command(
  OUTPUT ${VANTLE_ASSET_OUTPUTS} ${VANTLE_ICON_FILE} ${VANTLE_DESKTOP_ICONS}
  COMMAND vantle-assets ${CMAKE_BINARY_DIR} ${VANTLE_ICON_FILE}
          ${VANTLE_FONT_BOLD_SANS} ${VANTLE_FONT_DISPLAY_BOLD}
  DEPENDS vantle-assets ${VANTLE_FONT_BOLD_SANS} ${VANTLE_FONT_DISPLAY_BOLD}
  COMMENT "Generating the game's pictures, sounds and fonts"
  VERBATIM)
add_custom_target(vantle_assets DEPENDS ${VANTLE_ASSET_OUTPUTS} ${VANTLE_ICON_FILE} ${VANTLE_DESKTOP_ICONS})
add_dependencies(vantle_data vantle_assets)
