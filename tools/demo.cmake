# The framework's demo program and the placeholder icon it (and the framework's
# tests) compile in.
include(${CMAKE_SOURCE_DIR}/cmake/embed.cmake)

add_executable(r7f_demo_icon ${CMAKE_CURRENT_LIST_DIR}/r7f_demo_icon.cpp)
target_link_libraries(r7f_demo_icon PRIVATE PkgConfig::ALLEGRO)

set(R7F_DEMO_ICON ${CMAKE_BINARY_DIR}/icon/r7f_demo.png)
add_custom_command(OUTPUT ${R7F_DEMO_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icon
  COMMAND r7f_demo_icon ${R7F_DEMO_ICON}
  DEPENDS r7f_demo_icon
  COMMENT "Drawing the demo icon"
  VERBATIM)
add_custom_target(r7f_demo_icon_png DEPENDS ${R7F_DEMO_ICON})

add_executable(r7f_demo ${CMAKE_CURRENT_LIST_DIR}/r7f_demo.cpp)
target_link_libraries(r7f_demo PRIVATE r7f)
r7f_embed_resource(r7f_demo allegro_icon ${R7F_DEMO_ICON} AFTER r7f_demo_icon_png)
