// dictionary.h - the game's five-letter words: loading, drawing secret words,
// checking guesses, the used-word state file and the maintenance functions.
//
// Usage:
//   QUIB_DICTIONARY * d = quib_load_dictionary("data/vantle.dictionary");
//   quib_load_dictionary_config(d, state_file);   // used flags of earlier runs
//   int i = quib_dictionary_choose_word(d);       // copy d->word[i]; -1 only when d has no word
//   bool ok = quib_dictionary_check_word(d, "WATER");
//   quib_save_dictionary_config(d, state_file);   // at exit
//   quib_destroy_dictionary(d);                   // or free(d)
// Records are allocated whole and zero-filled with calloc; the caller owns them
// and may release them with quib_destroy_dictionary or free. Every function
// accepts a null dictionary and then fails. Files are read with plain stdio and
// written atomically (temporary file in the same directory, then renamed), so
// an interrupted save leaves the old file or the new one. Not thread-safe: one
// thread uses a record at a time. Guesses are looked up in an alphabetical
// index that loading, adding and deleting keep; a record whose words were
// changed by hand is searched word by word instead. Secret words are drawn with the standard
// rand(), which the game seeds at start-up.
#pragma once

#include <cstdint>

// Capacity of a dictionary and size of one word record (5 letters and a zero).
#define QUIB_DICTIONARY_MAX_WORDS 65536
#define QUIB_WORD_SIZE 6

// Every byte of a word record is stored in the word files as (byte + offset)
// modulo 256, so the file does not show the words as plain text.
#define QUIB_DICTIONARY_WORD_OFFSET 93

// Words are upper case A-Z: guesses are compared byte for byte with them.
struct QUIB_DICTIONARY {
    char word[QUIB_DICTIONARY_MAX_WORDS][QUIB_WORD_SIZE]; // 5 letters and a zero byte each
    unsigned char used[QUIB_DICTIONARY_MAX_WORDS];        // 1: drawn as a secret word since the last refill
    unsigned char
        selectable[QUIB_DICTIONARY_MAX_WORDS];         // 1: may be a secret word; 0: accepted as a guess only
    std::int32_t available[QUIB_DICTIONARY_MAX_WORDS]; // indices that can still be drawn, in word order
    std::int32_t count;                                // number of words
    std::int32_t available_count;                      // number of entries in available
    std::int32_t sorted
        [QUIB_DICTIONARY_MAX_WORDS]; // word indices in alphabetical order (equal words by index), for the guess check
    std::int32_t sorted_count; // entries in sorted; the order is used only while it equals count
    // 1: a new round began (every used flag cleared) since the state file was
    // applied. Until then, saving keeps the words that another running copy
    // of the game recorded in the file meanwhile; after it, those belong to
    // the round that ended.
    unsigned char refilled;
};

// Loading and saving the game's files
QUIB_DICTIONARY *quib_load_dictionary(
    const char *
        path); // word file ("QDICT"); null when missing, short or malformed; words a player cannot type (not A-Z) are skipped
bool quib_load_dictionary_config(
    QUIB_DICTIONARY *dictionary,
    const char *file_name); // apply the used flags of a state file ("QDCFG") and fill available
// Writes the used flags atomically, keeping those the file gained meanwhile
// from another running copy of the game (see refilled).
bool quib_save_dictionary_config(const QUIB_DICTIONARY *dictionary, const char *file_name);

// Playing
int quib_dictionary_choose_word(
    QUIB_DICTIONARY *
        dictionary); // draw an unused secret word, refilling when none is left; -1 when there is no word at all
bool quib_dictionary_check_word(const QUIB_DICTIONARY *dictionary,
                                const char *text); // true when text is a word (exact, case-sensitive)

// Maintenance
QUIB_DICTIONARY *quib_import_dictionary(
    const char *path); // build from a text list: lines of 5 letters A-Z ended by CR LF, all selectable
QUIB_DICTIONARY *quib_load_old_dictionary(
    const char *path); // older word file with used flags before the selectable flags; skips as above
bool quib_save_dictionary(const QUIB_DICTIONARY *dictionary,
                          const char *path); // write the word file atomically
bool quib_dictionary_delete_word(QUIB_DICTIONARY *dictionary,
                                 int index); // remove word index with its flags; later words move down

// Building records by hand
QUIB_DICTIONARY *quib_create_dictionary(void);             // empty record; null when out of memory
void quib_destroy_dictionary(QUIB_DICTIONARY *dictionary); // free a record; null is ignored
int quib_dictionary_add_word(
    QUIB_DICTIONARY *dictionary, const char *word,
    bool selectable); // append an A-Z word of 5 letters; its index, or -1 (bad word, full)
int quib_dictionary_find_word(const QUIB_DICTIONARY *dictionary,
                              const char *text); // index of the first word equal to text, or -1
