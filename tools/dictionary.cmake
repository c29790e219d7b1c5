# The dictionary tool: builds the game's word file and maintains word files.
# Its list reading stands in a library of its own so the tests can use it.
add_library(vantle_word_lists STATIC ${CMAKE_CURRENT_LIST_DIR}/word_lists.cpp)
target_link_libraries(vantle_word_lists PUBLIC vantle_dictionary)

add_executable(vantle_dict ${CMAKE_CURRENT_LIST_DIR}/vantle_dict.cpp)
target_link_libraries(vantle_dict PRIVATE vantle_word_lists)
