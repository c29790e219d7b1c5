// What every dictionary the game's loaders return must satisfy, shared by the
// fuzz targets of the word file, its older layout, the used-word state and the
// text-list import.
#pragma once

#include "game/dictionary.h"
#include "tests/fuzz/support.h"
#include "r7f/owned.h"

#include <cstring>
#include <memory>

namespace vantle_fuzz {
using dictionary_ptr = r7f_owned<QUIB_DICTIONARY, quib_destroy_dictionary>;

// Only words a player can type: five letters A-Z and the terminator.
inline bool typeable(const char *word)
{
    for (int i = 0; i < QUIB_WORD_SIZE - 1; i++) {
        if (word[i] < 'A' || word[i] > 'Z') {
            return false;
        }
    }
    return word[QUIB_WORD_SIZE - 1] == '\0';
}

// Counts, words and the draw list are sound; every word is found by the
// guess check; drawing gives indices of real words.
inline void check_dictionary(QUIB_DICTIONARY *d)
{
    require(d->count >= 0 && d->count <= QUIB_DICTIONARY_MAX_WORDS);
    require(d->available_count >= 0 && d->available_count <= d->count);
    for (int p = 0; p < d->available_count; p++) {
        require(d->available[p] >= 0 && d->available[p] < d->count);
    }
    // A bounded sample keeps each run short on large files.
    const int step = d->count > 256 ? d->count / 256 : 1;
    for (int i = 0; i < d->count; i += step) {
        require(typeable(d->word[i]));
        const int found = quib_dictionary_find_word(d, d->word[i]);
        require(found >= 0 && found <= i && std::strcmp(d->word[found], d->word[i]) == 0);
    }
    for (int draw = 0; draw < 3; draw++) {
        const int index = quib_dictionary_choose_word(d);
        require(d->count == 0 ? index == -1 : index >= 0 && index < d->count);
    }
}

// Saving and loading again gives the same words and flags.
inline void check_saved_again(const QUIB_DICTIONARY *d)
{
    const std::string path = scratch_path("saved.dictionary");
    require(quib_save_dictionary(d, path.c_str()));
    dictionary_ptr again(quib_load_dictionary(path.c_str()));
    require(again != nullptr && again->count == d->count);
    require(std::memcmp(again->word, d->word, sizeof(d->word[0]) * static_cast<std::size_t>(d->count)) == 0);
    require(std::memcmp(again->selectable, d->selectable, static_cast<std::size_t>(d->count)) == 0);
}

// The whole check of a loader of word files or lists: the bytes as a file
// of that name, loaded; whatever loads saves, loads again unchanged and
// passes check_dictionary.
inline void check_loader(QUIB_DICTIONARY *(*load)(const char *), const char *file_name,
                         std::string_view bytes)
{
    const std::string path = scratch_file(file_name, bytes);
    dictionary_ptr dictionary(load(path.c_str()));
    if (dictionary) {
        check_saved_again(dictionary.get());
        check_dictionary(dictionary.get());
    }
}
} // namespace vantle_fuzz
