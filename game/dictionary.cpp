// dictionary.cpp - word files, the used-word state file, drawing and checking words.
//
// File layouts (integers little-endian):
//   word file:        "QDICT\0", int32 count, count word records of 6 bytes each
//                     stored shifted by QUIB_DICTIONARY_WORD_OFFSET, count selectable flags
//   older word file:  the same, with count used flags before the selectable flags
//   state file:       "QDCFG\0", int32 count, count used flags
//   text list:        lines ended by CR LF; a line of exactly 5 letters A-Z is a word
#include "game/dictionary.h"

#include "r7f/binary_io.h"
#include "r7f/owned.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr char dictionary_magic[6] = {'Q', 'D', 'I', 'C', 'T', '\0'};
constexpr char state_magic[6] = {'Q', 'D', 'C', 'F', 'G', '\0'};
constexpr std::size_t header_size = 10; // magic and count

// Lines of a text list longer than this are skipped whole.
constexpr std::size_t import_line_size = 256;

using file_ptr = r7f_owned<std::FILE, ::fclose>;
using dictionary_ptr = r7f_owned<QUIB_DICTIONARY, ::free>;

file_ptr open_for_reading(const char *path)
{
    if (!path) {
        return nullptr;
    }
    return file_ptr(std::fopen(path, "rb"));
}

bool read_exactly(std::FILE *f, void *out, std::size_t size)
{
    return size == 0 || std::fread(out, 1, size, f) == size;
}

bool read_int32(std::FILE *f, std::int32_t &value)
{
    unsigned char b[4];
    if (!read_exactly(f, b, sizeof(b))) {
        return false;
    }
    std::uint32_t u = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                      std::uint32_t(b[3]) << 24;
    value = static_cast<std::int32_t>(u);
    return true;
}

void append_int32(std::vector<unsigned char> &out, std::int32_t value)
{
    std::uint32_t u = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<unsigned char>(u >> shift));
    }
}

bool count_in_range(std::int32_t count)
{
    return count >= 0 && count <= QUIB_DICTIONARY_MAX_WORDS;
}

bool word_before(const char *a, const char *b)
{
    return std::strncmp(a, b, QUIB_WORD_SIZE) < 0;
}

// The alphabetical index that quib_dictionary_find_word searches; equal words
// keep their index order, so the first of them is found.
void index_words(QUIB_DICTIONARY *d)
{
    std::int32_t *first = d->sorted;
    std::iota(first, first + d->count, 0);
    std::stable_sort(first, first + d->count,
                     [d](std::int32_t a, std::int32_t b) { return word_before(d->word[a], d->word[b]); });
    d->sorted_count = d->count;
}

bool index_usable(const QUIB_DICTIONARY *d)
{
    return d->sorted_count == d->count;
}

// A word a player can type: guesses are made of the letters A-Z only, so any
// other byte would make a secret word that can never be solved.
bool is_typeable_word(const char *word)
{
    for (int b = 0; b < QUIB_WORD_SIZE - 1; b++) {
        if (word[b] < 'A' || word[b] > 'Z') {
            return false;
        }
    }
    return word[QUIB_WORD_SIZE - 1] == '\0';
}

// Drops the first n records that are not typeable words, moving the later ones
// (with their flags) down and clearing what is freed; returns the number kept.
// A damaged or hand-edited record then costs only itself, not the whole list.
std::size_t keep_typeable_words(QUIB_DICTIONARY *d, std::size_t n)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; i++) {
        if (!is_typeable_word(d->word[i])) {
            continue;
        }
        if (kept != i) {
            std::memcpy(d->word[kept], d->word[i], QUIB_WORD_SIZE);
            d->used[kept] = d->used[i];
            d->selectable[kept] = d->selectable[i];
        }
        kept++;
    }
    for (std::size_t i = kept; i < n; i++) {
        std::memset(d->word[i], 0, QUIB_WORD_SIZE);
        d->used[i] = 0;
        d->selectable[i] = 0;
    }
    return kept;
}

// Shared by both word file layouts: header, shifted word records, then one or
// two flag arrays. A record whose sixth byte is not the terminator is refused,
// so every loaded word is a zero-terminated string inside its record; a record
// with any other byte than A-Z in its letters is skipped with its flags.
QUIB_DICTIONARY *load_word_file(const char *path, bool with_used_flags)
{
    dictionary_ptr d(quib_create_dictionary());
    if (!d) {
        return nullptr;
    }
    file_ptr f = open_for_reading(path);
    if (!f) {
        return nullptr;
    }
    char magic[sizeof(dictionary_magic)];
    if (!read_exactly(f.get(), magic, sizeof(magic)) ||
        std::memcmp(magic, dictionary_magic, sizeof(magic)) != 0) {
        return nullptr;
    }
    std::int32_t count = 0;
    if (!read_int32(f.get(), count) || !count_in_range(count)) {
        return nullptr;
    }
    std::size_t n = static_cast<std::size_t>(count);
    if (!read_exactly(f.get(), d->word, n * QUIB_WORD_SIZE)) {
        return nullptr;
    }
    for (std::size_t i = 0; i < n; i++) {
        for (std::size_t b = 0; b < QUIB_WORD_SIZE; b++) {
            unsigned char stored = static_cast<unsigned char>(d->word[i][b]);
            d->word[i][b] =
                static_cast<char>(static_cast<unsigned char>(stored - QUIB_DICTIONARY_WORD_OFFSET));
        }
        if (d->word[i][QUIB_WORD_SIZE - 1] != '\0') {
            return nullptr;
        }
    }
    if (with_used_flags && !read_exactly(f.get(), d->used, n)) {
        return nullptr;
    }
    if (!read_exactly(f.get(), d->selectable, n)) {
        return nullptr;
    }
    d->count = static_cast<std::int32_t>(keep_typeable_words(d.get(), n));
    d->available_count = 0;
    index_words(d.get());
    return d.release();
}

// The used flags of a state file for a word list of `count` words. Flags
// saved for a word list of another length belong to other words.
bool read_state_flags(const char *file_name, std::int32_t count, std::vector<unsigned char> &flags)
{
    file_ptr f = open_for_reading(file_name);
    if (!f) {
        return false;
    }
    char magic[sizeof(state_magic)];
    if (!read_exactly(f.get(), magic, sizeof(magic)) || std::memcmp(magic, state_magic, sizeof(magic)) != 0) {
        return false;
    }
    std::int32_t stored_count = 0;
    if (!read_int32(f.get(), stored_count) || stored_count != count) {
        return false;
    }
    flags.assign(static_cast<std::size_t>(count), 0);
    return read_exactly(f.get(), flags.data(), flags.size());
}

// Starts a new round: every used flag is cleared and every selectable word can
// be drawn again. A dictionary without a selectable word offers all its words,
// because the game needs some word whenever it draws one.
void refill(QUIB_DICTIONARY *d)
{
    d->available_count = 0;
    for (std::int32_t i = 0; i < d->count; i++) {
        // Only a round that had begun ends here; the first fill of a copy
        // that found no state file to apply ends none.
        d->refilled |= d->used[i] ? 1 : 0;
        d->used[i] = 0;
        if (d->selectable[i]) {
            d->available[d->available_count++] = i;
        }
    }
    if (d->available_count == 0) {
        for (std::int32_t i = 0; i < d->count; i++) {
            d->available[d->available_count++] = i;
        }
    }
}

// A record whose counts were damaged by its user must not steer any access
// outside its arrays.
bool counts_sound(const QUIB_DICTIONARY *d)
{
    return count_in_range(d->count) && d->available_count >= 0 && d->available_count <= d->count;
}

} // namespace

QUIB_DICTIONARY *quib_load_dictionary(const char *path)
{
    return load_word_file(path, false);
}

bool quib_load_dictionary_config(QUIB_DICTIONARY *dictionary, const char *file_name)
{
    if (!dictionary || !count_in_range(dictionary->count)) {
        return false;
    }
    std::vector<unsigned char> flags;
    if (!read_state_flags(file_name, dictionary->count, flags)) {
        return false;
    }
    const std::size_t n = flags.size();
    dictionary->refilled = 0;
    for (std::size_t i = 0; i < n; i++) {
        dictionary->used[i] = flags[i] ? 1 : 0;
    }
    dictionary->available_count = 0;
    if (dictionary->count <= 0) {
        return true;
    }
    for (std::int32_t i = 0; i < dictionary->count; i++) {
        if (dictionary->selectable[i] && !dictionary->used[i]) {
            dictionary->available[dictionary->available_count++] = i;
        }
    }
    if (dictionary->available_count == 0) {
        refill(dictionary);
    }
    return true;
}

bool quib_save_dictionary_config(const QUIB_DICTIONARY *dictionary, const char *file_name)
{
    if (!dictionary || !count_in_range(dictionary->count)) {
        return false;
    }
    std::size_t n = static_cast<std::size_t>(dictionary->count);
    std::vector<unsigned char> bytes(state_magic, state_magic + sizeof(state_magic));
    bytes.reserve(header_size + n);
    append_int32(bytes, dictionary->count);
    bytes.insert(bytes.end(), dictionary->used, dictionary->used + n);
    // Another copy of the game running beside this one records the words it
    // drew in the same file: they stay used, rather than coming again.
    std::vector<unsigned char> stored;
    if (!dictionary->refilled && read_state_flags(file_name, dictionary->count, stored)) {
        for (std::size_t i = 0; i < n; i++) {
            bytes[header_size + i] |= stored[i] ? 1 : 0;
        }
    }
    return r7f_io::save_bytes_atomically(file_name, bytes.data(), bytes.size());
}

int quib_dictionary_choose_word(QUIB_DICTIONARY *dictionary)
{
    if (!dictionary || !count_in_range(dictionary->count) || dictionary->count == 0) {
        return -1;
    }
    if (!counts_sound(dictionary) || dictionary->available_count == 0) {
        refill(dictionary);
    }
    int p = std::rand() % dictionary->available_count;
    std::int32_t i = dictionary->available[p];
    if (i < 0 || i >= dictionary->count) {
        // Only a record edited from outside gets here; start a clean round.
        refill(dictionary);
        p = std::rand() % dictionary->available_count;
        i = dictionary->available[p];
    }
    dictionary->used[i] = 1;
    std::memmove(&dictionary->available[p], &dictionary->available[p + 1],
                 sizeof(dictionary->available[0]) *
                     static_cast<std::size_t>(dictionary->available_count - p - 1));
    dictionary->available_count--;
    return i;
}

bool quib_dictionary_check_word(const QUIB_DICTIONARY *dictionary, const char *text)
{
    return quib_dictionary_find_word(dictionary, text) >= 0;
}

QUIB_DICTIONARY *quib_import_dictionary(const char *path)
{
    dictionary_ptr d(quib_create_dictionary());
    if (!d) {
        return nullptr;
    }
    file_ptr f = open_for_reading(path);
    if (!f) {
        return nullptr;
    }
    if (std::fseek(f.get(), 0, SEEK_END) != 0) {
        return nullptr;
    }
    long size = std::ftell(f.get());
    if (size < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) {
        return nullptr;
    }
    std::vector<unsigned char> text(static_cast<std::size_t>(size));
    if (!read_exactly(f.get(), text.data(), text.size())) {
        return nullptr;
    }
    f.reset();

    // The byte before each line feed is the carriage return and is dropped. A
    // line too long for the buffer, or an empty one (nothing to drop), is no word.
    char line[import_line_size];
    std::size_t length = 0;
    bool overlong = false;
    for (unsigned char c : text) {
        if (c != '\n') {
            if (length < sizeof(line)) {
                line[length++] = static_cast<char>(c);
            } else {
                overlong = true;
            }
            continue;
        }
        if (!overlong && length > 0) {
            line[length - 1] = '\0';
            if (std::strlen(line) == QUIB_WORD_SIZE - 1 && is_typeable_word(line)) {
                if (d->count >= QUIB_DICTIONARY_MAX_WORDS) {
                    return nullptr;
                }
                std::int32_t n = quib_dictionary_add_word(d.get(), line, true);
                d->available[n] = n;
                d->available_count++;
            }
        }
        length = 0;
        overlong = false;
    }
    index_words(d.get());
    return d.release();
}

QUIB_DICTIONARY *quib_load_old_dictionary(const char *path)
{
    return load_word_file(path, true);
}

bool quib_save_dictionary(const QUIB_DICTIONARY *dictionary, const char *path)
{
    if (!dictionary || !count_in_range(dictionary->count)) {
        return false;
    }
    std::size_t n = static_cast<std::size_t>(dictionary->count);
    std::vector<unsigned char> bytes(dictionary_magic, dictionary_magic + sizeof(dictionary_magic));
    bytes.reserve(header_size + n * (QUIB_WORD_SIZE + 1));
    append_int32(bytes, dictionary->count);
    for (std::size_t i = 0; i < n; i++) {
        for (std::size_t b = 0; b < QUIB_WORD_SIZE; b++) {
            unsigned char c = static_cast<unsigned char>(dictionary->word[i][b]);
            bytes.push_back(static_cast<unsigned char>(c + QUIB_DICTIONARY_WORD_OFFSET));
        }
    }
    bytes.insert(bytes.end(), dictionary->selectable, dictionary->selectable + n);
    return r7f_io::save_bytes_atomically(path, bytes.data(), bytes.size());
}

bool quib_dictionary_delete_word(QUIB_DICTIONARY *dictionary, int index)
{
    if (!dictionary || !counts_sound(dictionary) || index < 0 || index >= dictionary->count) {
        return false;
    }
    // Every per-word array moves together so each word keeps its own flags,
    // and the draw list keeps naming the same words under their new indices.
    std::size_t later = static_cast<std::size_t>(dictionary->count - index - 1);
    std::memmove(dictionary->word[index], dictionary->word[index + 1], later * QUIB_WORD_SIZE);
    std::memmove(&dictionary->used[index], &dictionary->used[index + 1], later);
    std::memmove(&dictionary->selectable[index], &dictionary->selectable[index + 1], later);
    dictionary->count--;
    std::memset(dictionary->word[dictionary->count], 0, QUIB_WORD_SIZE);
    dictionary->used[dictionary->count] = 0;
    dictionary->selectable[dictionary->count] = 0;

    std::int32_t kept = 0;
    for (std::int32_t p = 0; p < dictionary->available_count; p++) {
        std::int32_t i = dictionary->available[p];
        if (i == index) {
            continue;
        }
        dictionary->available[kept++] = i > index ? i - 1 : i;
    }
    dictionary->available_count = kept;
    index_words(dictionary);
    return true;
}

QUIB_DICTIONARY *quib_create_dictionary(void)
{
    return static_cast<QUIB_DICTIONARY *>(std::calloc(1, sizeof(QUIB_DICTIONARY)));
}

void quib_destroy_dictionary(QUIB_DICTIONARY *dictionary)
{
    std::free(dictionary);
}

int quib_dictionary_add_word(QUIB_DICTIONARY *dictionary, const char *word, bool selectable)
{
    if (!dictionary || !word || !count_in_range(dictionary->count) ||
        dictionary->count >= QUIB_DICTIONARY_MAX_WORDS) {
        return -1;
    }
    if (!is_typeable_word(word)) {
        return -1;
    }
    std::int32_t n = dictionary->count;
    std::memcpy(dictionary->word[n], word, QUIB_WORD_SIZE);
    dictionary->used[n] = 0;
    dictionary->selectable[n] = selectable ? 1 : 0;
    if (index_usable(dictionary)) {
        // After every equal word: their indices are all lower.
        std::int32_t *end = dictionary->sorted + dictionary->sorted_count;
        std::int32_t *at =
            std::upper_bound(dictionary->sorted, end, n, [dictionary](std::int32_t a, std::int32_t b) {
                return word_before(dictionary->word[a], dictionary->word[b]);
            });
        std::memmove(at + 1, at, static_cast<std::size_t>(end - at) * sizeof(*at));
        *at = n;
        dictionary->sorted_count++;
    }
    dictionary->count++;
    return n;
}

int quib_dictionary_find_word(const QUIB_DICTIONARY *dictionary, const char *text)
{
    if (!dictionary || !text || !count_in_range(dictionary->count)) {
        return -1;
    }
    if (index_usable(dictionary)) {
        const std::int32_t *end = dictionary->sorted + dictionary->count;
        const std::int32_t *at =
            std::lower_bound(dictionary->sorted, end, text, [dictionary](std::int32_t i, const char *t) {
                // An index entry outside the words sorts first and never matches.
                return i < 0 || i >= dictionary->count || word_before(dictionary->word[i], t);
            });
        if (at == end || *at < 0 || *at >= dictionary->count) {
            return -1;
        }
        return std::strncmp(dictionary->word[*at], text, QUIB_WORD_SIZE) == 0 ? *at : -1;
    }
    for (std::int32_t i = 0; i < dictionary->count; i++) {
        // Records end with their terminator, so the comparison stays inside them.
        if (std::strncmp(dictionary->word[i], text, QUIB_WORD_SIZE) == 0) {
            return i;
        }
    }
    return -1;
}
