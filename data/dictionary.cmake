# The word file "data/vantle.dictionary", built from Debian's graded English
# word lists (package scowl). Secret words are the common ones (up to size 35),
# guesses may be any word up to size 70; the blocklist keeps offensive words
# from ever being secret words. The same lists always give the same bytes.
set(VANTLE_WORD_LIST_DIR /usr/share/dict/scowl CACHE PATH "Directory of the graded word lists (scowl)")
set(VANTLE_WORD_LISTS "english-words,american-words" CACHE STRING "Graded lists the word file is built from")
set(VANTLE_SECRET_WORD_SIZE 35 CACHE STRING "Largest list size whose words may be secret words")
set(VANTLE_GUESS_WORD_SIZE 70 CACHE STRING "Largest list size whose words are accepted as guesses")
string(REPLACE "," ";" vantle_word_lists "${VANTLE_WORD_LISTS}")
set(vantle_word_list_files)
foreach(list IN LISTS vantle_word_lists)
  file(GLOB files ${VANTLE_WORD_LIST_DIR}/${list}.[0-9]*)
  if(NOT files)
    message(FATAL_ERROR "No word list ${VANTLE_WORD_LIST_DIR}/${list}.*: install the package scowl (scripts/setup.sh)")
  endif()
  list(APPEND vantle_word_list_files ${files})
endforeach()

add_custom_command(
  OUTPUT ${VANTLE_DATA_DIR}/vantle.dictionary
  COMMAND vantle_dict build ${VANTLE_DATA_DIR}/vantle.dictionary
          --dir ${VANTLE_WORD_LIST_DIR} --lists ${VANTLE_WORD_LISTS}
          --secret-size ${VANTLE_SECRET_WORD_SIZE} --guess-size ${VANTLE_GUESS_WORD_SIZE}
          --blocklist ${CMAKE_CURRENT_LIST_DIR}/blocklist.txt
  DEPENDS vantle_dict ${vantle_word_list_files} ${CMAKE_CURRENT_LIST_DIR}/blocklist.txt
  COMMENT "Building the word file data/vantle.dictionary"
  VERBATIM)
add_custom_target(vantle_dictionary_data DEPENDS ${VANTLE_DATA_DIR}/vantle.dictionary)
add_dependencies(vantle_data vantle_dictionary_data)
