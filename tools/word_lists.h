// word_lists.h - reading graded word lists and building the game's word file
// from them (used by the vantle_dict tool and its tests).
//
// Usage:
//   std::set<std::string> secret, guesses, blocked;
//   std::string error;
//   if(!vantle_dict::read_graded_words("/usr/share/dict/scowl", {"english-words"}, 35, secret, error)) ...
//   vantle_dict::read_blocklist("data/blocklist.txt", blocked, error);
//   QUIB_DICTIONARY * d = vantle_dict::build_dictionary(secret, guesses, blocked, error);
// A graded list "NAME" is a family of files NAME.<size> in one directory; each
// file holds only the words new at its size, so "up to size N" is the union of
// every NAME.<k> with k <= N. Words are kept when they are exactly five letters
// a-z (which leaves out proper nouns, possessives and accented words) and are
// turned to upper case. The result is sorted, so the same lists always give
// the same file. Failures return false or null and set error to one line.
#pragma once

#include <set>
#include <string>
#include <vector>

struct QUIB_DICTIONARY;

namespace vantle_dict {

// Adds the five-letter words of every file NAME.<k>, k <= max_size, of each list in dir.
bool read_graded_words(const std::string &dir, const std::vector<std::string> &lists, int max_size,
                       std::set<std::string> &words, std::string &error);

// Adds the words of a blocklist: one five-letter word a line, any case; blank lines and '#' comments ignored.
bool read_blocklist(const std::string &path, std::set<std::string> &words, std::string &error);

// Sorted union of secret and guesses; a word is selectable when it is a secret word not blocked.
QUIB_DICTIONARY *build_dictionary(const std::set<std::string> &secret, const std::set<std::string> &guesses,
                                  const std::set<std::string> &blocked, std::string &error);

// The word in upper case when text is five letters a-z or A-Z, else an empty string.
std::string normalize_word(const std::string &text);

} // namespace vantle_dict
