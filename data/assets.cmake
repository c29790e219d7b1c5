# Generates every picture, sound and font of the data directory, its marker
# file and the window icon with the asset generator (tools/assets.cmake), or,
# with VANTLE_PREBUILT_ASSETS=<data directory>, copies them from a directory
# made before (the icon from VANTLE_PREBUILT_ICON, by default where a build
# tree keeps it: <data directory>/../icon/allegro_icon.png).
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

if(VANTLE_PREBUILT_ASSETS)
  get_filename_component(prebuilt ${VANTLE_PREBUILT_ASSETS} ABSOLUTE)
  # The default follows the data directory, so it is not cached.
  set(VANTLE_PREBUILT_ICON "" CACHE FILEPATH "The window icon that goes with VANTLE_PREBUILT_ASSETS (default: <data directory>/../icon/allegro_icon.png)")
  set(prebuilt_icon ${VANTLE_PREBUILT_ICON})
  if(NOT prebuilt_icon)
    set(prebuilt_icon ${prebuilt}/../icon/allegro_icon.png)
  endif()
  if(prebuilt STREQUAL VANTLE_DATA_DIR)
    message(FATAL_ERROR "VANTLE_PREBUILT_ASSETS is this build's own data directory ${VANTLE_DATA_DIR}")
  endif()
  # File by file: another build's data directory also holds its word file and
  # CMake's bookkeeping, which are not ours to copy.
  set(prebuilt_inputs)
  set(copy_commands)
  foreach(output IN LISTS VANTLE_ASSET_OUTPUTS)
    file(RELATIVE_PATH relative ${VANTLE_DATA_DIR} ${output})
    if(NOT EXISTS ${prebuilt}/${relative})
      message(FATAL_ERROR "VANTLE_PREBUILT_ASSETS: ${prebuilt}/${relative} is missing")
    endif()
    list(APPEND prebuilt_inputs ${prebuilt}/${relative})
    get_filename_component(directory ${output} DIRECTORY)
    list(APPEND copy_commands
      COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
      COMMAND ${CMAKE_COMMAND} -E copy ${prebuilt}/${relative} ${output})
  endforeach()
  if(NOT EXISTS ${prebuilt_icon})
    message(FATAL_ERROR "VANTLE_PREBUILT_ICON: ${prebuilt_icon} is missing")
  endif()
  # The desktop icons lie beside the window icon.
  get_filename_component(prebuilt_icon_dir ${prebuilt_icon} DIRECTORY)
  foreach(icon IN LISTS VANTLE_DESKTOP_ICONS)
    get_filename_component(icon_name ${icon} NAME)
    if(NOT EXISTS ${prebuilt_icon_dir}/${icon_name})
      message(FATAL_ERROR "VANTLE_PREBUILT_ICON: ${prebuilt_icon_dir}/${icon_name} is missing")
    endif()
    list(APPEND prebuilt_inputs ${prebuilt_icon_dir}/${icon_name})
    list(APPEND copy_commands COMMAND ${CMAKE_COMMAND} -E copy ${prebuilt_icon_dir}/${icon_name} ${icon})
  endforeach()
  message(STATUS "Using the prebuilt data directory ${prebuilt}")
  add_custom_command(
    OUTPUT ${VANTLE_ASSET_OUTPUTS} ${VANTLE_ICON_FILE} ${VANTLE_DESKTOP_ICONS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icon
    ${copy_commands}
    COMMAND ${CMAKE_COMMAND} -E copy ${prebuilt_icon} ${VANTLE_ICON_FILE}
    DEPENDS ${prebuilt_inputs} ${prebuilt_icon}
    COMMENT "Copying the prebuilt pictures, sounds and fonts"
    VERBATIM)
else()
  add_custom_command(
    OUTPUT ${VANTLE_ASSET_OUTPUTS} ${VANTLE_ICON_FILE} ${VANTLE_DESKTOP_ICONS}
    COMMAND vantle-assets ${CMAKE_BINARY_DIR} ${VANTLE_ICON_FILE}
            ${VANTLE_FONT_BOLD_SANS} ${VANTLE_FONT_DISPLAY_BOLD}
    DEPENDS vantle-assets ${VANTLE_FONT_BOLD_SANS} ${VANTLE_FONT_DISPLAY_BOLD}
    COMMENT "Generating the game's pictures, sounds and fonts"
    VERBATIM)
endif()
add_custom_target(vantle_assets DEPENDS ${VANTLE_ASSET_OUTPUTS} ${VANTLE_ICON_FILE} ${VANTLE_DESKTOP_ICONS})
add_dependencies(vantle_data vantle_assets)
