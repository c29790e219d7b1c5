// word_lists.cpp - graded word lists and blocklists into a dictionary record.
#include "tools/word_lists.h"

#include "game/dictionary.h"
#include "r7f/owned.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

namespace vantle_dict {

namespace {

// Appends to lines without clearing it. A last line without a newline is still delivered. On
// failure, lines may hold what was read so far, so callers use it only after true.
bool read_lines(const std::string &path, std::vector<std::string> &lines, std::string &error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        // Makes CR LF and LF files give the same lines. With the CR left on, "crane" would have
        // six characters and fail the length tests of the callers.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    // The loop ends in the same way at the end of the file and on a read error. Only bad() tells
    // them apart; without it, half a list would count as a whole one.
    if (in.bad()) {
        error = path + ": read error";
        return false;
    }
    return true;
}

// The size of a graded list file NAME.<digits>, or -1 when name is not one of list's files.
int graded_size(const std::string &file_name, const std::string &list)
{
    // The length test comes first: it guarantees a character after the dot and makes the index
    // below valid. For list "words", "words.35" passes, while "words." and "words-old.35" do not.
    if (file_name.size() <= list.size() + 1 || file_name.compare(0, list.size(), list) != 0 ||
        file_name[list.size()] != '.') {
        return -1;
    }
    const char *first = file_name.data() + list.size() + 1;
    const char *last = file_name.data() + file_name.size();
    int size = -1;
    // The digits must reach the end of the name, so "words.35~" gives -1. A name such as
    // "words.-5" does parse and returns -5, which the caller drops with its test for size >= 0.
    auto [end, ec] = std::from_chars(first, last, size);
    if (ec != std::errc() || end != last) {
        return -1;
    }
    return size;
}

} // namespace

// "crane" and "Crane" both give "CRANE"; "cran3" gives an empty string. Empty always means
// refused, since an accepted word has QUIB_WORD_SIZE - 1 letters. The length counts bytes, so an
// accented letter in UTF-8 fails as well.
std::string normalize_word(const std::string &text)
{
    if (text.size() != QUIB_WORD_SIZE - 1) {
        return {};
    }
    std::string word;
    for (char c : text) {
        if (c >= 'a' && c <= 'z') {
            word.push_back(static_cast<char>(c - 'a' + 'A'));
        } else if (c >= 'A' && c <= 'Z') {
            word.push_back(c);
        } else {
            return {};
        }
    }
    return word;
}

// Adds to words without clearing it, so several lists merge into one set. After a failure it may
// already hold words of earlier files.
bool read_graded_words(const std::string &dir, const std::vector<std::string> &lists, int max_size,
                       std::set<std::string> &words, std::string &error)
{
    for (const std::string &list : lists) {
        // Names are compared with bare file names, which hold no slash. An empty name would match
        // files such as ".35".
        if (list.empty() || list.find('/') != std::string::npos) {
            error = "bad list name \"" + list + "\"";
            return false;
        }
        std::error_code ec;
        std::filesystem::directory_iterator it(dir, ec);
        if (ec) {
            error = dir + ": cannot read the directory";
            return false;
        }
        std::vector<std::string> files;
        for (const auto &entry : it) {
            std::string name = entry.path().filename().string();
            int size = graded_size(name, list);
            // With max_size 35, files of size 10 and 35 are taken and one of size 40 is not. The
            // lower bound drops the -1 of files that do not belong to the list.
            if (size >= 0 && size <= max_size) {
                files.push_back(entry.path().string());
            }
        }
        // Checked for each list, so one misspelled name among several is reported instead of
        // silently shrinking the result.
        if (files.empty()) {
            error = dir + ": no file of list \"" + list + "\" up to size " + std::to_string(max_size);
            return false;
        }
        // A directory is read in no fixed order, but words is a sorted set, so the order of the
        // files does not affect the result.
        for (const std::string &file : files) {
            std::vector<std::string> lines;
            if (!read_lines(file, lines, error)) {
                return false;
            }
            for (const std::string &line : lines) {
                // Upper-case letters mark proper nouns and abbreviations: only
                // plain lower-case words are kept.
                bool lower = line.size() == QUIB_WORD_SIZE - 1;
                for (char c : line) {
                    lower = lower && c >= 'a' && c <= 'z';
                }
                if (lower) {
                    // normalize_word would accept capitals too, so the lower-case test has to come
                    // before it. After that test it cannot return an empty string.
                    words.insert(normalize_word(line));
                }
            }
        }
    }
    return true;
}

bool read_blocklist(const std::string &path, std::set<std::string> &words, std::string &error)
{
    std::vector<std::string> lines;
    if (!read_lines(path, lines, error)) {
        return false;
    }
    for (std::size_t i = 0; i < lines.size(); i++) {
        std::string line = lines[i];
        // The comment is cut before the blanks are trimmed: "  crane  # note" becomes "  crane  "
        // and then "crane".
        std::size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.erase(hash);
        }
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) {
            continue;
        }
        std::size_t last = line.find_last_not_of(" \t");
        std::string word = normalize_word(line.substr(first, last - first + 1));
        // Unlike in graded lists, where unsuitable lines are skipped, a bad line here is an error,
        // so a typing mistake cannot leave a word unblocked unnoticed.
        if (word.empty()) {
            error = path + ":" + std::to_string(i + 1) + ": not a five-letter word";
            return false;
        }
        words.insert(word);
    }
    return true;
}

// The sets are compared by exact spelling, so all three must hold upper-case words, as both
// readers produce. On success the caller owns the returned record.
QUIB_DICTIONARY *build_dictionary(const std::set<std::string> &secret, const std::set<std::string> &guesses,
                                  const std::set<std::string> &blocked, std::string &error)
{
    std::set<std::string> all = guesses;
    all.insert(secret.begin(), secret.end());
    if (all.size() > QUIB_DICTIONARY_MAX_WORDS) {
        error = "too many words: " + std::to_string(all.size()) + ", at most " +
                std::to_string(QUIB_DICTIONARY_MAX_WORDS);
        return nullptr;
    }
    r7f_owned<QUIB_DICTIONARY, quib_destroy_dictionary> d(quib_create_dictionary());
    if (!d) {
        error = "out of memory";
        return nullptr;
    }
    bool any_selectable = false;
    for (const std::string &word : all) {
        // A blocked word stays in the dictionary as a guess and only loses its selectable flag. A
        // blocked word found in neither list is not added.
        bool selectable = secret.count(word) && !blocked.count(word);
        if (quib_dictionary_add_word(d.get(), word.c_str(), selectable) < 0) {
            error = "\"" + word + "\" is not a five-letter word in A-Z";
            return nullptr;
        }
        any_selectable = any_selectable || selectable;
    }
    // Also catches empty input sets, since the loop then adds no word at all.
    if (!any_selectable) {
        error = "no word could be a secret word";
        return nullptr;
    }
    // Gives up ownership so that d does not destroy the record on return; the early returns above
    // leave it to d.
    return d.release();
}

} // namespace vantle_dict
