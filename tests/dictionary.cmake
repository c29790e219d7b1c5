# The dictionary module, the dictionary tool and the shipped word file.
vantle_test(dictionary_test SOURCES dictionary_test.cpp LIBS vantle_dictionary)

vantle_test(dictionary_tool_test SOURCES dictionary_tool_test.cpp LIBS vantle_word_lists)
add_dependencies(dictionary_tool_test vantle_dict vantle_dictionary_data)
target_compile_definitions(dictionary_tool_test PRIVATE
  VANTLE_DICT_TOOL="$<TARGET_FILE:vantle_dict>"
  VANTLE_DICTIONARY_FILE="${VANTLE_DATA_DIR}/vantle.dictionary"
  VANTLE_BLOCKLIST="${CMAKE_SOURCE_DIR}/data/blocklist.txt"
  VANTLE_WORD_LIST_DIR="${VANTLE_WORD_LIST_DIR}"
  VANTLE_WORD_LISTS="${VANTLE_WORD_LISTS}"
  VANTLE_SECRET_WORD_SIZE="${VANTLE_SECRET_WORD_SIZE}"
  VANTLE_GUESS_WORD_SIZE="${VANTLE_GUESS_WORD_SIZE}")
