# Installing R7F for other programs (component "r7f", not part of the game's
# packages): the libraries, the public headers under include/r7f, a CMake
# package (find_package(R7F) gives R7F::core, R7F::media, R7F::content,
# R7F::ui and R7F::r7f for all of them) and a pkg-config file (r7f.pc).
# Every installed file finds the others relative to its own place, so the copy
# works from whatever prefix it is installed to.
include(CMakePackageConfigHelpers)

set(R7F_INSTALL_LIBDIR lib)
set(R7F_INSTALL_CMAKEDIR ${R7F_INSTALL_LIBDIR}/cmake/R7F)
set(R7F_INSTALL_PKGCONFIGDIR ${R7F_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS r7f_core r7f_media r7f_content r7f_ui r7f
  EXPORT R7FTargets
  ARCHIVE DESTINATION ${R7F_INSTALL_LIBDIR} COMPONENT r7f)
get_property(R7F_PUBLIC_HEADERS GLOBAL PROPERTY R7F_PUBLIC_HEADERS)
install(FILES ${R7F_PUBLIC_HEADERS} DESTINATION include/r7f COMPONENT r7f)
install(EXPORT R7FTargets NAMESPACE R7F:: DESTINATION ${R7F_INSTALL_CMAKEDIR} COMPONENT r7f)

# The Allegro modules every layer links, shared by the package and pkg-config.
set(R7F_ALLEGRO_MODULES ${VANTLE_ALLEGRO_MODULES})
list(JOIN R7F_ALLEGRO_MODULES " " R7F_ALLEGRO_MODULE_LIST)

configure_package_config_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/R7FConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/R7FConfig.cmake
  INSTALL_DESTINATION ${R7F_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/R7FConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/R7FConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/R7FConfigVersion.cmake
  DESTINATION ${R7F_INSTALL_CMAKEDIR} COMPONENT r7f)

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/r7f.pc.in ${CMAKE_CURRENT_BINARY_DIR}/r7f.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/r7f.pc DESTINATION ${R7F_INSTALL_PKGCONFIGDIR} COMPONENT r7f)
