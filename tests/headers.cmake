# Every public header compiles on its own, and twice in a row: each gets a
# source file that includes nothing else, built with the project's warnings.
file(GLOB HEADER_CHECK_HEADERS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/r7f/*.h ${CMAKE_SOURCE_DIR}/r7net/*.h
  ${CMAKE_SOURCE_DIR}/game/*.h ${CMAKE_SOURCE_DIR}/server/*.h)
set(HEADER_CHECK_SOURCES "")
foreach(header IN LISTS HEADER_CHECK_HEADERS)
  file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${header})
  string(MAKE_C_IDENTIFIER ${name} id)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/header_check/${id}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${name}\"\n#include \"${name}\"\n")
  list(APPEND HEADER_CHECK_SOURCES ${source})
endforeach()
if(HEADER_CHECK_SOURCES)
  add_library(header_check OBJECT ${HEADER_CHECK_SOURCES})
  foreach(lib r7f r7net vantle_server)
    if(TARGET ${lib})
      target_link_libraries(header_check PRIVATE ${lib})
    endif()
  endforeach()
endif()
