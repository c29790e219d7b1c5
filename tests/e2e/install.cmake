# The installed layout: installs the build into a throwaway prefix, checks the
# menu entry, the AppStream metadata and the manual pages, builds the Debian
# packages and runs lintian on them, and plays the installed game under the
# test display.
add_test(NAME install_layout
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(install_layout PROPERTIES LABELS display TIMEOUT 300)
