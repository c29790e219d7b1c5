// Tests of the dictionary module: the three file layouts, drawing secret words,
// checking guesses, importing text lists, deleting words, and the guards
// against malformed files.
#include "game/dictionary.h"
#include "r7f/owned.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<unsigned char>;

using dictionary_ptr = r7f_owned<QUIB_DICTIONARY, quib_destroy_dictionary>;

// A fresh directory per test, removed afterwards.
class DictionaryFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp() fills in the X characters inside the string itself, so the pattern holds the
        // real name afterwards.
        std::string pattern = (fs::temp_directory_path() / "vantle-dict-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string &name) const { return (dir / name).string(); }

    fs::path dir;
};

void write_file(const std::string &path, const bytes &data)
{
    // Opening truncates, so tests that reuse a name such as "bad" for many cases see only the
    // bytes of the current one.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
}

void write_text(const std::string &path, const std::string &text)
{
    write_file(path, bytes(text.begin(), text.end()));
}

bytes read_file(const std::string &path)
{
    // A missing file reads as an empty vector, which then fails the comparison in the calling
    // test.
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void append_int32(bytes &out, std::int32_t value)
{
    // The unsigned copy makes the shifts well defined for negative counts. The lowest byte goes
    // first: 3 becomes 03 00 00 00 and -1 becomes four ff bytes.
    std::uint32_t u = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<unsigned char>(u >> shift));
    }
}

bytes header(const char *magic, std::int32_t count)
{
    // Six bytes take in the terminator of the five-letter magic, so a header is 6 + 4 = 10 bytes
    // long. The magic passed in must have at least that size.
    bytes out(magic, magic + 6);
    append_int32(out, count);
    return out;
}

// One word record as stored in a word file: 5 letters and the terminator, shifted.
bytes stored_record(const std::string &word)
{
    bytes out;
    for (int b = 0; b < QUIB_WORD_SIZE; b++) {
        // Positions past the end of the word become zero, which gives a five-letter word its
        // terminator. The offset is added to the zeros too, and anything longer than a record is
        // cut off.
        unsigned char c = b < static_cast<int>(word.size()) ? static_cast<unsigned char>(word[b]) : 0;
        out.push_back(static_cast<unsigned char>(c + QUIB_DICTIONARY_WORD_OFFSET));
    }
    return out;
}

// Both magics have five letters, because header() also copies the terminator as the sixth byte.
const char dictionary_magic[] = "QDICT";
const char state_magic[] = "QDCFG";

// Builds the expected state file: a header with the number of flags, then one used flag for each
// word.
bytes state_file(const bytes &used)
{
    bytes out = header(state_magic, static_cast<std::int32_t>(used.size()));
    out.insert(out.end(), used.begin(), used.end());
    return out;
}

// Builds the expected word file: all records come first, then one selectable flag per word. The
// count comes from the words alone, so the caller must pass as many flags as words.
bytes word_file(const std::vector<std::string> &words, const bytes &selectable)
{
    bytes out = header(dictionary_magic, static_cast<std::int32_t>(words.size()));
    for (const std::string &w : words) {
        bytes r = stored_record(w);
        out.insert(out.end(), r.begin(), r.end());
    }
    out.insert(out.end(), selectable.begin(), selectable.end());
    return out;
}

// One word for make_dictionary(), with the flag that says whether it may be drawn as a secret
// word.
struct entry {
    const char *word;
    bool selectable;
};

dictionary_ptr make_dictionary(const std::vector<entry> &entries)
{
    dictionary_ptr d(quib_create_dictionary());
    for (const entry &e : entries) {
        // Adding returns the index of the new word, or -1 on refusal. EXPECT is used because the
        // fatal ASSERT macros cannot appear in a function that returns a value.
        EXPECT_GE(quib_dictionary_add_word(d.get(), e.word, e.selectable), 0) << "word: " << e.word;
    }
    return d;
}

std::vector<std::string> words_of(const QUIB_DICTIONARY *d)
{
    std::vector<std::string> out;
    // Reads only the entries below count; slots after it are not part of the list.
    for (int i = 0; i < d->count; i++) {
        out.emplace_back(d->word[i]);
    }
    return out;
}

bytes flags_of(const unsigned char *flags, int count)
{
    // Copies the array into a vector so that a test can compare it with a literal list in one
    // step. The count must not exceed the array.
    return bytes(flags, flags + count);
}

bool no_temporary_files_left(const fs::path &dir)
{
    for (const auto &e : fs::directory_iterator(dir)) {
        // A match anywhere in the name counts, so a temporary file is found whether or not
        // something follows ".tmp".
        if (e.path().filename().string().find(".tmp") != std::string::npos) {
            return false;
        }
    }
    return true;
}

// --- File layouts -----------------------------------------------------------

TEST_F(DictionaryFiles, WordFileHasTheDocumentedLayoutAndRoundTrips)
{
    dictionary_ptr d = make_dictionary({{"WATER", true}, {"WEIRD", false}, {"WORDS", true}});
    ASSERT_TRUE(quib_save_dictionary(d.get(), path("words").c_str()));

    // The expected bytes are built by the helpers above and not by the module, so a mistake shared
    // by its save and load code would still show.
    EXPECT_EQ(read_file(path("words")), word_file({"WATER", "WEIRD", "WORDS"}, {1, 0, 1}));
    EXPECT_TRUE(no_temporary_files_left(dir));

    dictionary_ptr loaded(quib_load_dictionary(path("words").c_str()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(words_of(loaded.get()), (std::vector<std::string>{"WATER", "WEIRD", "WORDS"}));
    EXPECT_EQ(flags_of(loaded->selectable, 3), (bytes{1, 0, 1}));
    // A word file carries no used flags, so they start at zero. The draw list is empty as well;
    // loading a state or drawing a word fills it.
    EXPECT_EQ(flags_of(loaded->used, 3), (bytes{0, 0, 0}));
    EXPECT_EQ(loaded->available_count, 0);
}

TEST_F(DictionaryFiles, OlderWordFileLoadsBothFlagArraysAndConvertsToTheCurrentLayout)
{
    bytes old = header(dictionary_magic, 3);
    for (const char *w : {"PLAYS", "WATER", "WORDS"}) {
        bytes r = stored_record(w);
        old.insert(old.end(), r.begin(), r.end());
    }
    // Used flags come before selectable flags in this layout. The two patterns differ, so reading
    // them in the wrong order would fail below.
    old.insert(old.end(), {1, 0, 1}); // used
    old.insert(old.end(), {0, 1, 1}); // selectable
    write_file(path("old"), old);

    dictionary_ptr d(quib_load_old_dictionary(path("old").c_str()));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(words_of(d.get()), (std::vector<std::string>{"PLAYS", "WATER", "WORDS"}));
    EXPECT_EQ(flags_of(d->used, 3), (bytes{1, 0, 1}));
    EXPECT_EQ(flags_of(d->selectable, 3), (bytes{0, 1, 1}));

    ASSERT_TRUE(quib_save_dictionary(d.get(), path("new").c_str()));
    // The current layout keeps only the selectable flags. The used flags 1, 0, 1 are absent from
    // the converted file.
    EXPECT_EQ(read_file(path("new")), word_file({"PLAYS", "WATER", "WORDS"}, {0, 1, 1}));
}

TEST_F(DictionaryFiles, StateFileHasTheDocumentedLayoutAndRestoresUsedFlags)
{
    // Covers the combinations that matter for the draw list: words that may be drawn and are
    // unused, one that is used, and one that is not selectable.
    dictionary_ptr d = make_dictionary({{"AAAAA", true}, {"BBBBB", true}, {"CCCCC", false}, {"DDDDD", true}});
    d->used[1] = 1;
    ASSERT_TRUE(quib_save_dictionary_config(d.get(), path("state").c_str()));

    bytes want = header(state_magic, 4);
    // Flags are stored for all four words, the unselectable one included, so a flag's position in
    // the file is the word's index.
    want.insert(want.end(), {0, 1, 0, 0});
    EXPECT_EQ(read_file(path("state")), want);
    EXPECT_TRUE(no_temporary_files_left(dir));

    // Built from the same words, because a state file names no words and is matched to the list by
    // count and position.
    dictionary_ptr fresh =
        make_dictionary({{"AAAAA", true}, {"BBBBB", true}, {"CCCCC", false}, {"DDDDD", true}});
    ASSERT_TRUE(quib_load_dictionary_config(fresh.get(), path("state").c_str()));
    EXPECT_EQ(flags_of(fresh->used, 4), (bytes{0, 1, 0, 0}));
    // The selectable words not yet used, in word order.
    ASSERT_EQ(fresh->available_count, 2);
    // Word 1 is used and word 2 is not selectable, which leaves 0 and 3.
    EXPECT_EQ(fresh->available[0], 0);
    EXPECT_EQ(fresh->available[1], 3);
}

TEST_F(DictionaryFiles, StateSavedRightAfterStartUpReadsBackUnchanged)
{
    write_file(path("words"), word_file({"PLAYS", "WATER"}, {1, 1}));
    dictionary_ptr d(quib_load_dictionary(path("words").c_str()));
    ASSERT_NE(d, nullptr);
    // A missing state reports failure, but the dictionary must stay usable and be savable on the
    // next line.
    EXPECT_FALSE(quib_load_dictionary_config(d.get(), path("missing").c_str()));
    ASSERT_TRUE(quib_save_dictionary_config(d.get(), path("state").c_str()));

    dictionary_ptr again(quib_load_dictionary(path("words").c_str()));
    ASSERT_TRUE(quib_load_dictionary_config(again.get(), path("state").c_str()));
    EXPECT_EQ(flags_of(again->used, 2), flags_of(d->used, 2));
}

TEST_F(DictionaryFiles, EmptyWordFileLoadsAndRejectsEveryGuess)
{
    // A count of zero is valid: the file ends right after its 10-byte header.
    write_file(path("empty"), header(dictionary_magic, 0));
    dictionary_ptr d(quib_load_dictionary(path("empty").c_str()));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->count, 0);
    EXPECT_FALSE(quib_dictionary_check_word(d.get(), "WATER"));
    EXPECT_FALSE(quib_dictionary_check_word(d.get(), ""));
    // With no words there is no index to return, so drawing gives -1.
    EXPECT_EQ(quib_dictionary_choose_word(d.get()), -1);
}

TEST_F(DictionaryFiles, FullCapacityWordFileLoads)
{
    // The capacity itself is allowed; one more is refused in the malformed cases below. Loading
    // accepts repeated words, so one text can fill the list.
    std::vector<std::string> words(QUIB_DICTIONARY_MAX_WORDS, "ABCDE");
    write_file(path("full"), word_file(words, bytes(QUIB_DICTIONARY_MAX_WORDS, 1)));
    dictionary_ptr d(quib_load_dictionary(path("full").c_str()));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->count, QUIB_DICTIONARY_MAX_WORDS);
    // Reading the last slot shows that the final record was stored and not only counted.
    EXPECT_STREQ(d->word[QUIB_DICTIONARY_MAX_WORDS - 1], "ABCDE");
}

// --- Guards against malformed files ----------------------------------------

bytes cut(bytes b, std::size_t drop)
{
    // Drops bytes from the end. The caller must not drop more than there are, or the unsigned
    // subtraction would wrap.
    b.resize(b.size() - drop);
    return b;
}

// Guesses are typed in A-Z only, so a word with any other byte could be drawn
// as a secret word that no guess can ever solve. Such records are skipped with
// their flags; the rest of the list stays usable.
TEST_F(DictionaryFiles, WordsNoOneCanTypeAreSkippedWithTheirFlags)
{
    // Some literals are split because a hex escape would otherwise swallow the E that follows it.
    // The string with a zero byte needs its length given, or it would end after "WA".
    const std::vector<std::string> records = {
        "WATER",
        "water",
        "W4TER",
        "WA\x01"
        "ER",
        std::string("WA\0ER", 5),
        "WA ER",
        "\xc9TERS",
        "PLAYS",
        "WORDS",
    };
    // Words 0, 7 and 8 survive, with selectable flags 1, 0, 1 and used flags 0, 1, 0. The skipped
    // records carry ones, so flags that were not moved along with their words would give other
    // values.
    const bytes selectable = {1, 1, 1, 1, 1, 1, 1, 0, 1};
    const bytes used = {0, 1, 1, 1, 1, 1, 1, 1, 0};
    write_file(path("words"), word_file(records, selectable));
    dictionary_ptr d(quib_load_dictionary(path("words").c_str()));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(words_of(d.get()), (std::vector<std::string>{"WATER", "PLAYS", "WORDS"}));
    EXPECT_EQ(flags_of(d->selectable, d->count), (bytes{1, 0, 1}));
    // Two selectable words remain, so ten draws pass through several rounds. Index 1 is PLAYS,
    // which is not selectable and must not come up.
    for (int draw = 0; draw < 10; draw++) {
        const int index = quib_dictionary_choose_word(d.get());
        ASSERT_TRUE(index == 0 || index == 2) << "drew " << index;
    }

    // The older layout: the used flags go with their words too.
    bytes old = header(dictionary_magic, static_cast<std::int32_t>(records.size()));
    for (const std::string &w : records) {
        bytes r = stored_record(w);
        old.insert(old.end(), r.begin(), r.end());
    }
    // The used block goes first, as this layout demands, and each block still has one flag for
    // each of the nine records.
    old.insert(old.end(), used.begin(), used.end());
    old.insert(old.end(), selectable.begin(), selectable.end());
    write_file(path("old"), old);
    dictionary_ptr older(quib_load_old_dictionary(path("old").c_str()));
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(words_of(older.get()), (std::vector<std::string>{"WATER", "PLAYS", "WORDS"}));
    EXPECT_EQ(flags_of(older->used, older->count), (bytes{0, 1, 0}));
    EXPECT_EQ(flags_of(older->selectable, older->count), (bytes{1, 0, 1}));
    // Index 3 is the first slot after the three kept words, so text left over from compaction
    // would show here.
    EXPECT_EQ(older->word[3][0], '\0') << "the freed records are cleared";

    // A well-formed file without a usable word loads as an empty list. That differs from a
    // malformed file, which gives null.
    write_file(path("none"), word_file({"water", "12345"}, {1, 1}));
    dictionary_ptr none(quib_load_dictionary(path("none").c_str()));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->count, 0);
}

TEST_F(DictionaryFiles, MalformedWordFilesAreRefused)
{
    // This file is 6 + 4 + 2 * 6 + 2 = 24 bytes long; the damaged variants below start from it.
    bytes good = word_file({"WATER", "WORDS"}, {1, 1});
    bytes bad_terminator = good;
    // Six magic bytes, four count bytes and five letters lead to index 15, the terminator of the
    // first record.
    bad_terminator[6 + 4 + 5] = static_cast<unsigned char>('X' + QUIB_DICTIONARY_WORD_OFFSET);
    bytes bad_sixth_magic_byte = good;
    // Index 5 is the terminator of the magic, which belongs to the six bytes that must match.
    bad_sixth_magic_byte[5] = 1;
    // The header promises three words but only two records follow, so reading must stop at the end
    // of the file.
    bytes records_then_truncated = header(dictionary_magic, 3);
    for (const char *w : {"WATER", "WORDS"}) {
        bytes r = stored_record(w);
        records_then_truncated.insert(records_then_truncated.end(), r.begin(), r.end());
    }
    // Cutting 2 + 3 bytes removes both flags and half of the last record. The oversized file with
    // all its records shows that the capacity is what refuses it, not missing data.
    struct {
        const char *name;
        bytes file;
    } cases[] = {
        {"empty file", {}},
        {"magic cut short", bytes(good.begin(), good.begin() + 3)},
        {"sixth magic byte not zero", bad_sixth_magic_byte},
        {"state file magic", header(state_magic, 0)},
        {"count cut short", bytes(good.begin(), good.begin() + 8)},
        {"count below zero", header(dictionary_magic, -1)},
        {"count far below zero", header(dictionary_magic, INT32_MIN)},
        {"count above capacity", header(dictionary_magic, QUIB_DICTIONARY_MAX_WORDS + 1)},
        {"count far above capacity", header(dictionary_magic, INT32_MAX)},
        {"count above capacity with all its records",
         word_file(std::vector<std::string>(QUIB_DICTIONARY_MAX_WORDS + 1, "ABCDE"),
                   bytes(QUIB_DICTIONARY_MAX_WORDS + 1, 1))},
        {"word records cut short", records_then_truncated},
        {"last record cut short", cut(good, 2 + 3)},
        {"selectable flags cut short", cut(good, 1)},
        {"record without terminator", bad_terminator},
    };
    for (const auto &c : cases) {
        write_file(path("bad"), c.file);
        dictionary_ptr d(quib_load_dictionary(path("bad").c_str()));
        EXPECT_EQ(d, nullptr) << "case: " << c.name;
    }
    // Missing files and null paths must give null as well, not a crash.
    EXPECT_EQ(dictionary_ptr(quib_load_dictionary(path("missing").c_str())), nullptr);
    EXPECT_EQ(dictionary_ptr(quib_load_dictionary(nullptr)), nullptr);
}

TEST_F(DictionaryFiles, MalformedOlderWordFilesAreRefused)
{
    bytes good = header(dictionary_magic, 2);
    for (const char *w : {"WATER", "WORDS"}) {
        bytes r = stored_record(w);
        good.insert(good.end(), r.begin(), r.end());
    }
    // The first two flags are the used ones and the last two the selectable ones. Cutting 1, 3 or
    // 4 bytes therefore ends the file inside the second block, inside the first, or before both.
    good.insert(good.end(), {1, 0, 1, 1});
    write_file(path("old"), good);
    // The undamaged file has to load, or the refusals below would prove nothing.
    ASSERT_NE(dictionary_ptr(quib_load_old_dictionary(path("old").c_str())), nullptr);

    struct {
        const char *name;
        bytes file;
    } cases[] = {
        {"selectable flags cut short", cut(good, 1)},
        {"used flags cut short", cut(good, 3)},
        {"no flags", cut(good, 4)},
        {"count above capacity", header(dictionary_magic, QUIB_DICTIONARY_MAX_WORDS + 1)},
        {"count below zero", header(dictionary_magic, -2)},
        {"count above capacity with all its records",
         [] {
             bytes b = header(dictionary_magic, QUIB_DICTIONARY_MAX_WORDS + 1);
             // The limit is inclusive, which makes one record more than the capacity.
             for (int i = 0; i <= QUIB_DICTIONARY_MAX_WORDS; i++) {
                 bytes r = stored_record("ABCDE");
                 b.insert(b.end(), r.begin(), r.end());
             }
             // Appends both flag blocks, filled with ones, so the file is complete and only its
             // count can be the reason for refusal.
             b.resize(b.size() + 2 * (QUIB_DICTIONARY_MAX_WORDS + 1), 1);
             return b;
         }()},
    };
    for (const auto &c : cases) {
        write_file(path("bad"), c.file);
        EXPECT_EQ(dictionary_ptr(quib_load_old_dictionary(path("bad").c_str())), nullptr)
            << "case: " << c.name;
    }
}

TEST_F(DictionaryFiles, MalformedStateFilesAreRefusedAndLeaveTheFlagsAlone)
{
    bytes good = header(state_magic, 3);
    good.insert(good.end(), {1, 0, 1});
    bytes wrong_magic = good;
    // Replaces the terminator of the magic, so a check of the five letters alone would miss it.
    wrong_magic[5] = 'X';
    struct {
        const char *name;
        bytes file;
    } cases[] = {
        {"empty file", {}},
        {"wrong magic", wrong_magic},
        {"word file magic", header(dictionary_magic, 3)},
        {"count cut short", bytes(good.begin(), good.begin() + 7)},
        {"count below zero", header(state_magic, -1)},
        {"count above capacity",
         [] {
             bytes b = header(state_magic, QUIB_DICTIONARY_MAX_WORDS + 1);
             // Supplies a flag for each promised word, so the count is refused for its size and
             // not for missing bytes.
             b.resize(b.size() + QUIB_DICTIONARY_MAX_WORDS + 1, 1);
             return b;
         }()},
        {"count of another word list",
         [] {
             // This file is well formed but describes two words where the list has three. Flags
             // are applied by position, so accepting it could mark the wrong words.
             bytes b = header(state_magic, 2);
             b.insert(b.end(), {1, 1});
             return b;
         }()},
        {"flags cut short", cut(good, 1)},
    };
    for (const auto &c : cases) {
        write_file(path("state"), c.file);
        // A new dictionary for each case keeps a partly applied state from hiding in, or leaking
        // into, the next one.
        dictionary_ptr d = make_dictionary({{"AAAAA", true}, {"BBBBB", true}, {"CCCCC", true}});
        EXPECT_FALSE(quib_load_dictionary_config(d.get(), path("state").c_str())) << "case: " << c.name;
        // A refused file must change nothing. In the case with cut flags, two flags can still be
        // read, and the first is 1, so storing them while reading would show here.
        EXPECT_EQ(flags_of(d->used, 3), (bytes{0, 0, 0})) << "case: " << c.name;
        EXPECT_EQ(d->available_count, 0) << "case: " << c.name;
    }
    // The intact file loads into the same kind of dictionary, which confirms that the damage
    // caused the refusals.
    write_file(path("state"), good);
    dictionary_ptr d = make_dictionary({{"AAAAA", true}, {"BBBBB", true}, {"CCCCC", true}});
    EXPECT_TRUE(quib_load_dictionary_config(d.get(), path("state").c_str()));
    EXPECT_FALSE(quib_load_dictionary_config(nullptr, path("state").c_str()));
    EXPECT_FALSE(quib_load_dictionary_config(d.get(), nullptr));
}

TEST_F(DictionaryFiles, LoadingTheStateTwiceDoesNotGrowTheDrawList)
{
    dictionary_ptr d = make_dictionary({{"AAAAA", true}, {"BBBBB", true}});
    ASSERT_TRUE(quib_save_dictionary_config(d.get(), path("state").c_str()));
    // The result must be 2 entries after both loads. Appending to the list instead of rebuilding
    // it would give 4, and words could then repeat within a round.
    ASSERT_TRUE(quib_load_dictionary_config(d.get(), path("state").c_str()));
    ASSERT_TRUE(quib_load_dictionary_config(d.get(), path("state").c_str()));
    EXPECT_EQ(d->available_count, 2);
}

TEST_F(DictionaryFiles, FailedSavesLeaveNoFileBehind)
{
    dictionary_ptr d = make_dictionary({{"WATER", true}});
    // The target is a directory: the rename fails after the data was written.
    fs::create_directory(dir / "taken");
    EXPECT_FALSE(quib_save_dictionary(d.get(), path("taken").c_str()));
    EXPECT_FALSE(quib_save_dictionary_config(d.get(), path("taken").c_str()));
    // Here the parent directory is missing, so the save cannot create a file beside the target.
    EXPECT_FALSE(quib_save_dictionary(d.get(), path("no/such/dir/words").c_str()));
    EXPECT_FALSE(quib_save_dictionary(d.get(), ""));
    EXPECT_FALSE(quib_save_dictionary(nullptr, path("words").c_str()));
    EXPECT_FALSE(quib_save_dictionary_config(nullptr, path("state").c_str()));
    // Covers the failed rename above in particular, where a written temporary file has to be
    // removed again.
    EXPECT_TRUE(no_temporary_files_left(dir));
    // Saving a null dictionary must fail before a file appears under the requested name.
    EXPECT_FALSE(fs::exists(dir / "words"));
    EXPECT_FALSE(fs::exists(dir / "state"));

    // A record whose count was damaged by its user is not written at all.
    d->count = QUIB_DICTIONARY_MAX_WORDS + 1;
    EXPECT_FALSE(quib_save_dictionary(d.get(), path("words").c_str()));
    // Counts outside the range must be refused on both sides of it, and in both save functions,
    // before they are used to size a write.
    d->count = -1;
    EXPECT_FALSE(quib_save_dictionary_config(d.get(), path("state").c_str()));
    EXPECT_FALSE(fs::exists(dir / "words"));
}

TEST_F(DictionaryFiles, SavingReplacesTheOldFileWhole)
{
    // The old content is far longer than the new file of 6 + 4 + 6 + 1 = 17 bytes, so a save that
    // overwrote in place would leave a tail behind.
    write_file(path("words"), bytes(5000, 0xAA));
    dictionary_ptr d = make_dictionary({{"WATER", true}});
    ASSERT_TRUE(quib_save_dictionary(d.get(), path("words").c_str()));
    EXPECT_EQ(read_file(path("words")), word_file({"WATER"}, {1}));
}

// --- Importing text lists ---------------------------------------------------

TEST_F(DictionaryFiles, ImportKeepsFiveCharacterLinesEndedByCarriageReturnAndLineFeed)
{
    // A line yields a word only as five capitals followed by both CR and LF; other lines are
    // passed over and do not stop the import. The lines of 300 and 255 letters check that the rest
    // of an overlong line is not taken for a line of its own, and that the next line is still
    // read.
    struct {
        const char *name;
        std::string text;
        std::vector<std::string> want;
    } cases[] = {
        {"CR LF", "ABCDE\r\n", {"ABCDE"}},
        {"bare LF drops the last letter", "ABCDE\n", {}},
        {"six letters", "ABCDEF\r\n", {}},
        {"four letters", "ABCD\r\n", {}},
        {"no final line feed", "ABCDE\r\nFGHIJ\r", {"ABCDE"}},
        {"no line feed at all", "ABCDE", {}},
        {"empty lines", "\n\r\n\nABCDE\r\n\n", {"ABCDE"}},
        // No case is changed: a line a player could not type is no word.
        {"lower and mixed case", "abcde\r\nAbCdE\r\nWATER\r\n", {"WATER"}},
        {"digits and control bytes",
         "W4TER\r\nWA\x01ER\r\nWA\x7f"
         "ER\r\n\xc3\x89TER\r\nWORDS\r\n",
         {"WORDS"}},
        {"several words in order", "WATER\r\nxx\r\nWORDS\r\nWEIRD\r\n", {"WATER", "WORDS", "WEIRD"}},
        {"zero byte ends the line early", std::string("AB\0DE\r\n", 7), {}},
        {"line longer than the line buffer", std::string(300, 'X') + "\r\nABCDE\r\n", {"ABCDE"}},
        {"long line ending in a word", std::string(300, 'X') + "ABCDE\r\n", {}},
        {"line filling the line buffer", std::string(255, 'X') + "\r\nPLAYS\r\n", {"PLAYS"}},
        {"empty file", "", {}},
    };
    for (const auto &c : cases) {
        write_text(path("list.txt"), c.text);
        dictionary_ptr d(quib_import_dictionary(path("list.txt").c_str()));
        // Even a list without a single word gives a dictionary; null is kept for files that cannot
        // be imported.
        ASSERT_NE(d, nullptr) << "case: " << c.name;
        EXPECT_EQ(words_of(d.get()), c.want) << "case: " << c.name;
        // Importing builds the draw list at once, in word order, whereas quib_load_dictionary()
        // leaves it empty.
        EXPECT_EQ(d->available_count, d->count) << "case: " << c.name;
        for (int i = 0; i < d->count; i++) {
            EXPECT_EQ(d->selectable[i], 1) << "case: " << c.name;
            EXPECT_EQ(d->used[i], 0) << "case: " << c.name;
            EXPECT_EQ(d->available[i], i) << "case: " << c.name;
        }
    }
}

TEST_F(DictionaryFiles, ImportRefusesMissingFilesAndListsBeyondCapacity)
{
    EXPECT_EQ(dictionary_ptr(quib_import_dictionary(path("missing").c_str())), nullptr);
    EXPECT_EQ(dictionary_ptr(quib_import_dictionary(nullptr)), nullptr);

    // Fills the list exactly to capacity, which must still be accepted.
    std::string text;
    for (int i = 0; i < QUIB_DICTIONARY_MAX_WORDS; i++) {
        text += "ABCDE\r\n";
    }
    write_text(path("full.txt"), text);
    dictionary_ptr full(quib_import_dictionary(path("full.txt").c_str()));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->count, QUIB_DICTIONARY_MAX_WORDS);

    // One word too many refuses the whole list; it is not cut down to the first
    // QUIB_DICTIONARY_MAX_WORDS words.
    write_text(path("over.txt"), text + "FGHIJ\r\n");
    EXPECT_EQ(dictionary_ptr(quib_import_dictionary(path("over.txt").c_str())), nullptr);
}

// --- Checking guesses -------------------------------------------------------

TEST(DictionaryCheck, GuessesMatchWholeWordsCaseSensitively)
{
    // WATER is not selectable but stays a valid guess: the flag governs which words are drawn, not
    // which are known.
    dictionary_ptr d = make_dictionary({{"ABCDE", true}, {"WATER", false}});
    // Prefixes such as ABCD and extensions such as ABCDEF must fail, so a comparison limited to
    // the shorter length would be caught.
    struct {
        const char *text;
        bool want;
    } cases[] = {
        {"ABCDE", true},   {"WATER", true}, {"abcde", false}, {"Water", false},  {"ABCD", false},
        {"ABCDEF", false}, {"", false},     {"WORDS", false}, {"WATERS", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(quib_dictionary_check_word(d.get(), c.text), c.want) << "input: " << c.text;
    }
    // Null on either side is an ordinary "not found".
    EXPECT_FALSE(quib_dictionary_check_word(d.get(), nullptr));
    EXPECT_FALSE(quib_dictionary_check_word(nullptr, "ABCDE"));
    EXPECT_EQ(quib_dictionary_find_word(d.get(), "WATER"), 1);
}

// Guesses are looked up in an alphabetical index; whichever way the words
// arrived (added, loaded, deleted, or written into the record by hand) every
// word is found at its first index and nothing else is.
TEST_F(DictionaryFiles, LookupFindsTheFirstIndexOfEveryWordHoweverTheListWasMade)
{
    // ABCDE is entered at indices 1 and 4, and lookup has to return 1. The words are out of
    // alphabetical order, so a word's place in the index differs from its place in the list.
    dictionary_ptr added = make_dictionary({{"WATER", true},
                                            {"ABCDE", false},
                                            {"ZEBRA", true},
                                            {"MANGO", false},
                                            {"ABCDE", true},
                                            {"AAAAA", false}});
    ASSERT_TRUE(quib_save_dictionary(added.get(), path("words").c_str()));
    dictionary_ptr loaded(quib_load_dictionary(path("words").c_str()));
    ASSERT_NE(loaded, nullptr);
    // QUIET takes index 0 and is deleted below. The rest then move down to the same indices as in
    // the other lists, so one table of expected results fits all four.
    dictionary_ptr deleted = make_dictionary({{"QUIET", true},
                                              {"WATER", true},
                                              {"ABCDE", false},
                                              {"ZEBRA", true},
                                              {"MANGO", false},
                                              {"ABCDE", true},
                                              {"AAAAA", false}});
    ASSERT_TRUE(quib_dictionary_delete_word(deleted.get(), 0));
    // A record filled without the module's functions has no index yet.
    dictionary_ptr by_hand(quib_create_dictionary());
    for (const char *word : {"WATER", "ABCDE", "ZEBRA", "MANGO", "ABCDE", "AAAAA"}) {
        // QUIB_WORD_SIZE covers the five letters and the terminator. Only the words and the count
        // are set here, so lookup has to work without any preparation by the module.
        std::memcpy(by_hand->word[by_hand->count++], word, QUIB_WORD_SIZE);
    }
    // AAAAB falls between two stored words and ZZZZZ after the last one. MANG and ZEBRAS differ
    // from a stored word only in length.
    struct {
        const char *text;
        int want;
    } cases[] = {
        {"WATER", 0}, {"ABCDE", 1}, {"ZEBRA", 2},  {"MANGO", 3},   {"AAAAA", 5}, {"AAAAB", -1},
        {"A", -1},    {"", -1},     {"ZZZZZ", -1}, {"ZEBRAS", -1}, {"MANG", -1}, {"abcde", -1},
    };
    const QUIB_DICTIONARY *lists[] = {added.get(), loaded.get(), deleted.get(), by_hand.get()};
    const char *names[] = {"added", "loaded", "deleted", "by hand"};
    for (int l = 0; l < 4; l++) {
        for (const auto &c : cases) {
            // Each lookup returns the position in the word list, not the position in the
            // alphabetical index.
            EXPECT_EQ(quib_dictionary_find_word(lists[l], c.text), c.want)
                << names[l] << ", input: " << c.text;
        }
    }
    // Words added after a load go into the index too.
    ASSERT_EQ(quib_dictionary_add_word(loaded.get(), "BASIC", true), 6);
    EXPECT_EQ(quib_dictionary_find_word(loaded.get(), "BASIC"), 6);
    EXPECT_EQ(quib_dictionary_find_word(loaded.get(), "ABCDE"), 1);
}

TEST(DictionaryCheck, AddWordTakesOnlyFiveCapitalLetters)
{
    dictionary_ptr d(quib_create_dictionary());
    // The last entry has a two-byte letter in UTF-8 and is five bytes long, so it passes a length
    // check and must fail on its letters.
    const char *refused[] = {"abcde", "ABCD", "ABCDEF", "", "AB DE", "ABCD1", "ÄBCD"};
    for (const char *w : refused) {
        EXPECT_EQ(quib_dictionary_add_word(d.get(), w, true), -1) << "input: " << w;
    }
    // Index 0 shows that the refused words took up no slot.
    EXPECT_EQ(quib_dictionary_add_word(d.get(), "ABCDE", false), 0);
    EXPECT_EQ(quib_dictionary_add_word(d.get(), "ZZZZZ", true), 1);
    EXPECT_EQ(d->count, 2);
    EXPECT_EQ(d->selectable[0], 0);
    EXPECT_EQ(d->selectable[1], 1);
}

// --- Drawing secret words ---------------------------------------------------

// Draws n words and returns them in order.
std::vector<int> draw(QUIB_DICTIONARY *d, int n)
{
    // Each draw changes the used flags and the draw list, so the order of the results matters to
    // the callers.
    std::vector<int> out;
    for (int i = 0; i < n; i++) {
        out.push_back(quib_dictionary_choose_word(d));
    }
    return out;
}

TEST(DictionaryDraw, EachSelectableWordComesOnceBeforeAnyRepeats)
{
    // Collects the order drawn under each seed, for the check after the loop that the order
    // varies.
    std::set<std::vector<int>> orders;
    for (unsigned seed = 1; seed <= 40; seed++) {
        // Seeding the C library generator makes a failure repeatable from the seed in its message.
        std::srand(seed);
        dictionary_ptr d = make_dictionary(
            {{"AAAAA", false}, {"BBBBB", true}, {"CCCCC", true}, {"DDDDD", false}, {"EEEEE", true}});
        std::vector<int> first = draw(d.get(), 3);
        // Three draws giving a set of three different indices means that none repeated, and 0 and
        // 3 are missing because they are not selectable.
        EXPECT_EQ(std::set<int>(first.begin(), first.end()), (std::set<int>{1, 2, 4})) << "seed: " << seed;
        EXPECT_EQ(flags_of(d->used, 5), (bytes{0, 1, 1, 0, 1})) << "seed: " << seed;
        // The refill waits for the next draw; the list is empty once the last word of a round has
        // been taken.
        EXPECT_EQ(d->available_count, 0) << "seed: " << seed;
        orders.insert(first);

        // The fourth draw refills: only the word it returns is marked used.
        int fourth = quib_dictionary_choose_word(d.get());
        EXPECT_TRUE(fourth == 1 || fourth == 2 || fourth == 4) << "seed: " << seed;
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(d->used[i], i == fourth ? 1 : 0) << "seed: " << seed << " word: " << i;
        }
        // Three selectable words were put back and one of them was drawn, which leaves two.
        EXPECT_EQ(d->available_count, 2) << "seed: " << seed;
    }
    // One order might come up under many seeds, so the test asks only for two different ones among
    // the forty.
    EXPECT_GT(orders.size(), 1u) << "the draws never changed their order";
}

TEST_F(DictionaryFiles, NoRepeatsAcrossASaveAndReloadOfTheState)
{
    std::vector<std::string> words = {"PLAYS", "WATER", "WEIRD", "WORDS", "ZEBRA", "QUICK"};
    write_file(path("words"), word_file(words, {1, 1, 0, 1, 1, 1}));
    // WEIRD at index 2 is left out, in line with the zero in the word file above.
    const std::set<int> selectable = {0, 1, 3, 4, 5};
    for (unsigned seed = 1; seed <= 20; seed++) {
        std::srand(seed);
        // Removes the state left by the previous seed, so each round starts with no used words.
        fs::remove(dir / "state");
        std::set<int> seen;
        // Three runs of the game: two words, two words, then the last one.
        for (int run : {2, 2, 1}) {
            dictionary_ptr d(quib_load_dictionary(path("words").c_str()));
            ASSERT_NE(d, nullptr);
            // The result is ignored because the first run has no state file yet.
            quib_load_dictionary_config(d.get(), path("state").c_str());
            for (int i : draw(d.get(), run)) {
                EXPECT_TRUE(selectable.count(i)) << "seed: " << seed << " word: " << i;
                // Inserting reports false in second for an index that is already present, which
                // means an earlier run drew the same word.
                EXPECT_TRUE(seen.insert(i).second) << "seed: " << seed << " repeated: " << i;
            }
            // Saved after each run, so the next one knows the used words only through the file.
            ASSERT_TRUE(quib_save_dictionary_config(d.get(), path("state").c_str()));
        }
        EXPECT_EQ(seen, selectable) << "seed: " << seed;

        // Every selectable word is used: the next run starts a new round with
        // the selectable words only.
        dictionary_ptr d(quib_load_dictionary(path("words").c_str()));
        ASSERT_TRUE(quib_load_dictionary_config(d.get(), path("state").c_str()));
        // Loading a state in which all selectable words are used clears the flags at once, without
        // waiting for a draw.
        EXPECT_EQ(flags_of(d->used, 6), bytes(6, 0)) << "seed: " << seed;
        EXPECT_EQ(d->available_count, 5) << "seed: " << seed;
        // Five draws use up the new round exactly, so each selectable word must appear once.
        std::vector<int> next = draw(d.get(), 5);
        EXPECT_EQ(std::set<int>(next.begin(), next.end()), selectable) << "seed: " << seed;
    }
}

// Two copies of the game running at once, both started from the same state
// file: the one that exits last used to write its own record over the
// other's, and the other's words came again. Until a copy starts a new round,
// its save keeps what the file gained meanwhile; after the round restarts,
// the file's flags belong to the round that ended, and it saves its own.
TEST_F(DictionaryFiles, TwoCopiesOfTheGameKeepEachOthersUsedWords)
{
    const std::vector<std::string> words = {"PLAYS", "WATER", "WEIRD", "WORDS", "ZEBRA", "QUICK"};
    write_file(path("words"), word_file(words, bytes(6, 1)));
    // Stands for launching one copy of the game: it loads the words, then applies the state if
    // there is one. A missing state is accepted for the first-run case.
    const auto start = [&] {
        dictionary_ptr d(quib_load_dictionary(path("words").c_str()));
        EXPECT_NE(d, nullptr);
        quib_load_dictionary_config(d.get(), path("state").c_str());
        return d;
    };
    // Reads the file back through the loader. That works while some selectable word is unused,
    // because loading a finished round clears its flags.
    const auto used_in_file = [&] {
        dictionary_ptr d(quib_load_dictionary(path("words").c_str()));
        EXPECT_TRUE(quib_load_dictionary_config(d.get(), path("state").c_str()));
        std::set<int> used;
        for (int i = 0; i < d->count; i++) {
            if (d->used[i]) {
                used.insert(i);
            }
        }
        return used;
    };
    // From a state file, and on the first run, with none to apply.
    for (const bool first_run : {false, true}) {
        if (first_run) {
            fs::remove(dir / "state");
        } else {
            // Word 0 is already used before either copy starts.
            write_file(path("state"), state_file({1, 0, 0, 0, 0, 0}));
        }
        std::srand(7);
        dictionary_ptr first = start();
        // Both copies load before either one saves, so neither knows what the other is about to
        // draw.
        dictionary_ptr second = start();
        // A set, because the two copies draw independently and may pick the same word.
        std::set<int> drawn;
        for (int i : draw(first.get(), 2)) {
            drawn.insert(i);
        }
        for (int i : draw(second.get(), 2)) {
            drawn.insert(i);
        }
        ASSERT_TRUE(quib_save_dictionary_config(first.get(), path("state").c_str()));
        // The second save must join the file's flags with its own; writing only its own would lose
        // the words of the first copy.
        ASSERT_TRUE(quib_save_dictionary_config(second.get(), path("state").c_str()));
        // Word 0 came from the state file and was not drawn here, but it has to stay marked.
        if (!first_run) {
            drawn.insert(0);
        }
        EXPECT_EQ(used_in_file(), drawn) << (first_run ? "first run" : "from a state file");
    }
    {
        // The second copy plays through the round and starts a new one.
        write_file(path("state"), state_file({1, 1, 0, 0, 0, 0}));
        dictionary_ptr first = start();
        dictionary_ptr second = start();
        const int first_word = draw(first.get(), 1).front();
        // The first copy saves early, so the file holds a flag of the old round when the second
        // copy saves.
        ASSERT_TRUE(quib_save_dictionary_config(first.get(), path("state").c_str()));
        // Four draws finish the round and the fifth starts a new one.
        const std::vector<int> round = draw(second.get(), 5);
        // Confirms that the new round really began, since the refilled flag is what the
        // expectation below depends on.
        ASSERT_TRUE(second->refilled);
        ASSERT_TRUE(quib_save_dictionary_config(second.get(), path("state").c_str()));
        // Only the last of the five draws belongs to the new round. The word of the first copy
        // appears just in the message, because its flag must not survive.
        EXPECT_EQ(used_in_file(), std::set<int>(round.end() - 1, round.end())) << "first drew " << first_word;
    }
}

TEST(DictionaryDraw, WithoutSelectableWordsEveryWordIsDrawnInTurn)
{
    std::srand(7);
    // With no selectable word the draw falls back to the whole list, and each round of three draws
    // must still return three different words.
    dictionary_ptr d = make_dictionary({{"AAAAA", false}, {"BBBBB", false}, {"CCCCC", false}});
    for (int round = 0; round < 3; round++) {
        std::vector<int> drawn = draw(d.get(), 3);
        EXPECT_EQ(std::set<int>(drawn.begin(), drawn.end()), (std::set<int>{0, 1, 2})) << "round: " << round;
    }
    dictionary_ptr empty(quib_create_dictionary());
    // The fallback has nothing to offer for an empty list, so the result is -1, the same as for
    // null.
    EXPECT_EQ(quib_dictionary_choose_word(empty.get()), -1);
    EXPECT_EQ(quib_dictionary_choose_word(nullptr), -1);
}

TEST(DictionaryDraw, DamagedDrawListIsRebuiltInsteadOfRead)
{
    std::srand(3);
    dictionary_ptr d = make_dictionary({{"AAAAA", true}, {"BBBBB", true}});
    // This count lies beyond the capacity, so following it would read past the end of the draw
    // list.
    d->available_count = QUIB_DICTIONARY_MAX_WORDS + 5;
    int i = quib_dictionary_choose_word(d.get());
    EXPECT_TRUE(i == 0 || i == 1);
    // The rebuilt list had both words, and one was drawn.
    EXPECT_EQ(d->available_count, 1);

    // Now the count is plausible but the entry is not: 70000 is no index into a list of two words.
    // The entry has to be checked before it is used.
    d->available_count = 1;
    d->available[0] = 70000;
    i = quib_dictionary_choose_word(d.get());
    EXPECT_TRUE(i == 0 || i == 1);
}

// --- Deleting words ---------------------------------------------------------

TEST(DictionaryDelete, IndicesOutsideTheListAreRefused)
{
    dictionary_ptr d = make_dictionary({{"AAAAA", true}, {"BBBBB", true}});
    // Index 2 equals the count and is the first one past the end. The extreme values check that a
    // comparison does not overflow.
    for (int index : {-1, -65536, 2, 3, QUIB_DICTIONARY_MAX_WORDS, INT32_MIN, INT32_MAX}) {
        EXPECT_FALSE(quib_dictionary_delete_word(d.get(), index)) << "index: " << index;
    }
    // A refused deletion must leave the list as long as it was.
    EXPECT_EQ(d->count, 2);
    EXPECT_FALSE(quib_dictionary_delete_word(nullptr, 0));
}

TEST(DictionaryDelete, LaterWordsMoveDownWithTheirOwnFlags)
{
    dictionary_ptr d =
        make_dictionary({{"AAAAA", true}, {"BBBBB", false}, {"CCCCC", true}, {"DDDDD", false}});
    // Marks CCCCC, which moves from index 2 to 1 below, so its flag has to move with it.
    d->used[2] = 1;
    // Words 0, 1 and 3 can still be drawn.
    d->available[0] = 0;
    d->available[1] = 1;
    d->available[2] = 3;
    d->available_count = 3;

    ASSERT_TRUE(quib_dictionary_delete_word(d.get(), 1));
    EXPECT_EQ(words_of(d.get()), (std::vector<std::string>{"AAAAA", "CCCCC", "DDDDD"}));
    // The flags were 1, 0, 1, 0; without the entry of BBBBB they are 1, 1, 0.
    EXPECT_EQ(flags_of(d->selectable, 3), (bytes{1, 1, 0}));
    EXPECT_EQ(flags_of(d->used, 3), (bytes{0, 1, 0}));
    // Draw list entry 1 goes away with its word, and entry 3 becomes 2 because DDDDD moved down.
    // Left at 3, it would point past the three remaining words.
    ASSERT_EQ(d->available_count, 2);
    EXPECT_EQ(d->available[0], 0);
    EXPECT_EQ(d->available[1], 2);
    // The lookup index has to follow the deletion too, or the old word would still be accepted as
    // a guess.
    EXPECT_FALSE(quib_dictionary_check_word(d.get(), "BBBBB"));

    // Deletes the last word and then the first, the two ends of the list. DDDDD goes before AAAAA,
    // so its index is still 2.
    ASSERT_TRUE(quib_dictionary_delete_word(d.get(), 2));
    ASSERT_TRUE(quib_dictionary_delete_word(d.get(), 0));
    EXPECT_EQ(words_of(d.get()), (std::vector<std::string>{"CCCCC"}));
    // Both remaining draw entries belonged to the deleted words, and CCCCC was already used, so
    // nothing is left to draw.
    EXPECT_EQ(d->available_count, 0);
}

} // namespace
