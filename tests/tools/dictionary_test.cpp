// Tests of the shipped word file, of building dictionaries from graded word
// lists and of the vantle_dict command-line tool, run as a real process.
#include "game/dictionary.h"
#include "tools/word_lists.h"
#include "vantle_version.h"
#include "r7f/owned.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves it to the program to declare this variable. Tool::run hands it to posix_spawn so
// that the tool starts with the environment of the test.
extern char **environ;

namespace {

namespace fs = std::filesystem;

using dictionary_ptr = r7f_owned<QUIB_DICTIONARY, quib_destroy_dictionary>;

// Binary mode keeps zero bytes and carriage returns, so results can be compared byte for byte. A
// file that can't be opened reads as an empty string.
std::string read_text(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream closes when the function returns, so a tool started
// next finds the full text.
void write_text(const fs::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A function that returns a value can't use the ASSERT macros, so a failed read is recorded with
// EXPECT and the set is returned anyway. The caller checks that it isn't empty.
std::set<std::string> blocklist()
{
    std::set<std::string> words;
    std::string error;
    EXPECT_TRUE(vantle_dict::read_blocklist(VANTLE_BLOCKLIST, words, error)) << error;
    return words;
}

// --- The shipped word file --------------------------------------------------

TEST(ShippedWordFile, HoldsCommonSecretWordsAndAWiderSetOfGuesses)
{
    dictionary_ptr d(quib_load_dictionary(VANTLE_DICTIONARY_FILE));
    ASSERT_NE(d, nullptr) << VANTLE_DICTIONARY_FILE;
    int selectable = 0;
    for (int i = 0; i < d->count; i++) {
        // Adding the flags counts the selectable words, which relies on the flags being 0 or 1.
        selectable += d->selectable[i];
    }
    // Ranges and not exact counts, so small changes to the word lists don't break the test while a
    // lost or doubled list does.
    EXPECT_GE(d->count, 6000);
    EXPECT_LE(d->count, 7000);
    EXPECT_GE(selectable, 3200);
    EXPECT_LE(selectable, 3700);

    for (const char *word : {"WEIRD", "WATER", "WORDS", "PLAYS"}) {
        int index = quib_dictionary_find_word(d.get(), word);
        // A word that isn't found gives a negative index. The assertion stops the test before that
        // index reaches the selectable array.
        ASSERT_GE(index, 0) << "missing: " << word;
        EXPECT_EQ(d->selectable[index], 1) << "not selectable: " << word;
    }
}

TEST(ShippedWordFile, WordsAreUniqueSortedCapitalsAndBlockedWordsAreNeverSecret)
{
    dictionary_ptr d(quib_load_dictionary(VANTLE_DICTIONARY_FILE));
    ASSERT_NE(d, nullptr) << VANTLE_DICTIONARY_FILE;
    std::set<std::string> blocked = blocklist();
    ASSERT_FALSE(blocked.empty());
    // The empty string sorts before any word, so the first one passes. The strict comparison in
    // the loop then proves order and uniqueness at once, because a repeated word is not less than
    // itself.
    std::string previous;
    for (int i = 0; i < d->count; i++) {
        std::string word(d->word[i]);
        ASSERT_EQ(word.size(), 5u) << "index: " << i;
        for (char c : word) {
            EXPECT_TRUE(c >= 'A' && c <= 'Z') << "word: " << word;
        }
        EXPECT_LT(previous, word) << "out of order or repeated: " << word;
        previous = word;
        // A selectable word is found as a guess at its own index.
        if (d->selectable[i]) {
            // The lookup has to lead back to the entry it came from.
            EXPECT_EQ(quib_dictionary_find_word(d.get(), d->word[i]), i) << "word: " << word;
            EXPECT_FALSE(blocked.count(word)) << "blocked word is selectable: " << word;
        }
    }
}

// --- Building from graded lists ---------------------------------------------

class GradedLists : public ::testing::Test {
protected:
    // Gives each test its own directory of small word lists, named "<list>.<size>". Tests can
    // write further files there, since TearDown removes the whole tree.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "vantle-lists-XXXXXX").string();
        // mkdtemp writes the real name over the X characters in place. It therefore needs the
        // string's own buffer, and dir can be set from the string only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // Each size holds only the words new at that size.
        write_text(dir / "mini.10", "water\nwords\nParis\nwater's\nwhore\n");
        // Carriage returns have to be stripped here, so "weird" and "plays" survive. The entries
        // with accents, apostrophes or capitals have to be dropped.
        write_text(dir / "mini.35", "weird\r\nplays\r\ncafé\r\nnaïve\r\ndon't\r\nAIDS'\r\n");
        write_text(dir / "mini.50", "zebra\nquick\nthree\n");
        // Size 80 lies above the largest limit used by the tests, 70. If this word turned up, the
        // limit would not have been kept.
        write_text(dir / "mini.80", "zymic\n");
        write_text(dir / "extra.20", "extra\n");
        write_text(dir / "mini-upper.10", "Paris\n");
        // Covers the forms a blocklist line can take: a comment, a blank line, a word in capitals
        // with spaces around it, and a lower-case word followed by a comment. Two words come out
        // of it, both in capitals.
        write_text(dir / "block.txt", "# comment\n\n  WHORE  \nzebra # trailing comment\n");
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

TEST_F(GradedLists, SizesAreUnitedUpToTheLimitAndOnlyPlainLowerCaseWordsKept)
{
    // A limit need not match a file. With {"mini", "extra"} and 20, mini gives its size 10 and
    // extra its size 20, while mini.35 is too large. With 70, mini gives its sizes 10, 35 and 50.
    struct {
        std::vector<std::string> lists;
        int size;
        std::set<std::string> want;
    } cases[] = {
        {{"mini"}, 10, {"WATER", "WORDS", "WHORE"}},
        {{"mini"}, 35, {"WATER", "WORDS", "WHORE", "WEIRD", "PLAYS"}},
        {{"mini"}, 70, {"WATER", "WORDS", "WHORE", "WEIRD", "PLAYS", "ZEBRA", "QUICK", "THREE"}},
        {{"mini", "extra"}, 20, {"WATER", "WORDS", "WHORE", "EXTRA"}},
    };
    for (const auto &c : cases) {
        // The set is new for each case, so words from an earlier one can't hide a missing word.
        std::set<std::string> words;
        std::string error;
        EXPECT_TRUE(vantle_dict::read_graded_words(dir.string(), c.lists, c.size, words, error)) << error;
        EXPECT_EQ(words, c.want) << "size: " << c.size << " lists: " << c.lists.size();
    }
}

TEST_F(GradedLists, MissingListsAndBadBlocklistsAreReported)
{
    std::set<std::string> words;
    std::string error;
    EXPECT_FALSE(vantle_dict::read_graded_words(dir.string(), {"nosuch"}, 70, words, error));
    EXPECT_NE(error.find("nosuch"), std::string::npos) << error;
    // The list exists, but its smallest size is 20, so a limit of 10 leaves no file to read. That
    // has to be an error and not an empty result.
    EXPECT_FALSE(vantle_dict::read_graded_words(dir.string(), {"extra"}, 10, words, error));
    EXPECT_FALSE(vantle_dict::read_graded_words((dir / "absent").string(), {"mini"}, 70, words, error));
    EXPECT_FALSE(vantle_dict::read_graded_words(dir.string(), {"../mini"}, 70, words, error));

    // One fault per text: too many letters, too few, a digit, and a space inside the line.
    const char *bad_blocklists[] = {"toolong\n", "abc\n", "wat3r\n", "two words\n"};
    for (const char *text : bad_blocklists) {
        write_text(dir / "bad.txt", text);
        std::set<std::string> blocked;
        EXPECT_FALSE(vantle_dict::read_blocklist((dir / "bad.txt").string(), blocked, error))
            << "input: " << text;
        EXPECT_NE(error.find(":1:"), std::string::npos) << error;
    }
    std::set<std::string> blocked;
    EXPECT_FALSE(vantle_dict::read_blocklist((dir / "absent.txt").string(), blocked, error));
}

TEST_F(GradedLists, BlockedWordsStayGuessesAndCommonWordsBecomeSecret)
{
    std::set<std::string> secret, guesses, blocked;
    std::string error;
    // The same list is read with two limits: up to 35 for the secret words and up to 70 for the
    // guesses. The second set therefore contains the first, and the larger sizes add words that
    // may just be guessed.
    ASSERT_TRUE(vantle_dict::read_graded_words(dir.string(), {"mini"}, 35, secret, error)) << error;
    ASSERT_TRUE(vantle_dict::read_graded_words(dir.string(), {"mini"}, 70, guesses, error)) << error;
    ASSERT_TRUE(vantle_dict::read_blocklist((dir / "block.txt").string(), blocked, error)) << error;
    EXPECT_EQ(blocked, (std::set<std::string>{"WHORE", "ZEBRA"}));

    dictionary_ptr d(vantle_dict::build_dictionary(secret, guesses, blocked, error));
    ASSERT_NE(d, nullptr) << error;
    // The five secret words and three further guesses make eight entries in alphabetical order.
    // One of the five is on the blocklist, so four stay selectable; the blocked words remain in
    // the dictionary as guesses.
    struct {
        const char *word;
        bool selectable;
    } want[] = {{"PLAYS", true}, {"QUICK", false}, {"THREE", false}, {"WATER", true},
                {"WEIRD", true}, {"WHORE", false}, {"WORDS", true},  {"ZEBRA", false}};
    // The counts have to agree before the loop, which uses the dictionary's count to index the
    // table.
    ASSERT_EQ(d->count, static_cast<int>(std::size(want)));
    for (int i = 0; i < d->count; i++) {
        EXPECT_STREQ(d->word[i], want[i].word) << "index: " << i;
        EXPECT_EQ(d->selectable[i] == 1, want[i].selectable) << "word: " << want[i].word;
    }

    // Blocking all the secret words leaves nothing to choose from, and the builder has to refuse.
    // The temporary owner frees the dictionary should one be returned after all.
    std::set<std::string> all_blocked = secret;
    EXPECT_EQ(dictionary_ptr(vantle_dict::build_dictionary(secret, guesses, all_blocked, error)), nullptr);
}

// --- The command-line tool --------------------------------------------------

struct tool_result {
    // The tool's exit code, or -1 when it did not exit normally, for example when a signal ended
    // it.
    int status;
    std::string out;
    std::string err;
};

// Adds a way to run the real tool on top of the word lists of GradedLists. The tests build a word
// file in the temporary directory, run commands on it and compare exit code, output and files.
class Tool : public GradedLists {
protected:
    // Runs vantle_dict with the arguments, capturing its output streams.
    tool_result run(const std::vector<std::string> &args)
    {
        std::vector<std::string> argv_strings = {VANTLE_DICT_TOOL};
        argv_strings.insert(argv_strings.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &a : argv_strings) {
            // The pointers lead into argv_strings, so that vector has to be complete before this
            // loop and stay unchanged until the tool has been started.
            argv.push_back(a.data());
        }
        // The argument array has to end with a null pointer.
        argv.push_back(nullptr);
        std::string out_path = (dir / "tool.out").string();
        std::string err_path = (dir / "tool.err").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptors 1 and 2 of the tool go to files and not to pipes. The test can then simply
        // wait for the tool to end, with no pipe that might fill up and block it.
        posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        // posix_spawn takes argv[0] as a path and does not search PATH for it.
        int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0) << VANTLE_DICT_TOOL;
        int status = 0;
        // Waiting comes before reading, so both output files are complete when read_text opens
        // them.
        waitpid(pid, &status, 0);
        tool_result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out_path), read_text(err_path)};
        // The capture files are removed after each run, so tests that look at the directory
        // afterwards find just what the tool or the test put there.
        fs::remove(out_path);
        fs::remove(err_path);
        return r;
    }

    std::string p(const std::string &name) const { return (dir / name).string(); }

    // The blocklist's path has to stay last: FailuresPrintOneLineAndWriteNothing replaces the last
    // argument to build its bad cases.
    std::vector<std::string> build_args(const std::string &output) const
    {
        return {"build",         output, "--dir",        dir.string(), "--lists",     "mini",
                "--secret-size", "35",   "--guess-size", "70",         "--blocklist", p("block.txt")};
    }
};

TEST_F(Tool, BuildsTheSameBytesEveryTime)
{
    tool_result first = run(build_args(p("a.dictionary")));
    ASSERT_EQ(first.status, 0) << first.err;
    tool_result second = run(build_args(p("b.dictionary")));
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(read_text(p("a.dictionary")), read_text(p("b.dictionary")));

    tool_result count = run({"count", p("a.dictionary")});
    EXPECT_EQ(count.status, 0) << count.err;
    // The eight words are those of mini up to size 50. Four are selectable: five come from the
    // sizes up to 35, less the blocked one.
    EXPECT_EQ(count.out, "words: 8\nselectable: 4\nused: 0\n");
}

TEST_F(Tool, RebuildingTheShippedFileGivesTheSameBytes)
{
    // The lists, sizes and blocklist come in as macros. When one of them changes, or a word list
    // does, the shipped file has to be built again for this test to pass.
    tool_result r = run({"build", p("shipped"), "--dir", VANTLE_WORD_LIST_DIR, "--lists", VANTLE_WORD_LISTS,
                         "--secret-size", VANTLE_SECRET_WORD_SIZE, "--guess-size", VANTLE_GUESS_WORD_SIZE,
                         "--blocklist", VANTLE_BLOCKLIST});
    ASSERT_EQ(r.status, 0) << r.err;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole word files.
    EXPECT_TRUE(read_text(p("shipped")) == read_text(VANTLE_DICTIONARY_FILE));
}

TEST_F(Tool, LooksUpListsCountsAndDeletesWords)
{
    ASSERT_EQ(run(build_args(p("words"))).status, 0);

    // Indexes follow alphabetical order: PLAYS 0, QUICK 1, THREE 2, WATER 3, up to ZEBRA 7. The
    // lookup distinguishes capitals from small letters, so "water" is not found. Missing words
    // turn the exit code into 1, yet the others are still reported.
    tool_result lookup = run({"lookup", p("words"), "WATER", "ZEBRA", "water", "NOPE!"});
    EXPECT_EQ(lookup.status, 1);
    EXPECT_EQ(lookup.out, "WATER: index 3, selectable\nZEBRA: index 7, guess only\nwater: not found\n"
                          "NOPE!: not found\n");
    EXPECT_EQ(run({"lookup", p("words"), "PLAYS"}).status, 0);

    tool_result secret = run({"list", p("words"), "--selectable"});
    EXPECT_EQ(secret.out, "PLAYS selectable\nWATER selectable\nWEIRD selectable\nWORDS selectable\n");
    tool_result guesses = run({"list", p("words"), "--guesses-only"});
    EXPECT_EQ(guesses.out, "QUICK guess only\nTHREE guess only\nWHORE guess only\nZEBRA guess only\n");

    // With --output the source stays as it was. In the new file the words after WATER move down by
    // one, so WEIRD goes from index 4 to 3.
    tool_result removed = run({"delete", p("words"), "WATER", "--output", p("smaller")});
    ASSERT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(run({"count", p("smaller")}).out, "words: 7\nselectable: 3\nused: 0\n");
    EXPECT_EQ(run({"lookup", p("smaller"), "WATER"}).status, 1);
    EXPECT_EQ(run({"lookup", p("smaller"), "WEIRD"}).out, "WEIRD: index 3, selectable\n");

    // Without --output the file is changed in place.
    ASSERT_EQ(run({"delete", p("words"), "ZEBRA"}).status, 0);
    // Still four selectable words: WATER is there because the earlier deletion went to another
    // file, and ZEBRA was a guess only.
    EXPECT_EQ(run({"count", p("words")}).out, "words: 7\nselectable: 4\nused: 0\n");
}

TEST_F(Tool, ImportsTextListsAndConvertsTheOlderLayout)
{
    write_text(dir / "list.txt", "WATER\r\nWORDS\nPLAYS\r\nTOOLONG\r\nWEIRD");
    tool_result r = run({"import", p("list.txt"), p("imported")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Just the five-letter lines that end in a carriage return and a newline are taken. WORDS has
    // a bare newline, TOOLONG is too long and WEIRD has no line ending, so all three are left out.
    // The words keep the order of the list and are not sorted.
    EXPECT_EQ(run({"list", p("imported")}).out, "WATER selectable\nPLAYS selectable\n");

    // An older file: two words, used flags 1 0, selectable flags 0 1.
    std::string old = std::string("QDICT\0", 6) + std::string("\x02\0\0\0", 4);
    // The header above is built with explicit lengths, because its zero bytes would otherwise end
    // the strings early. It holds a tag of six bytes and the count 2 in four bytes, lowest byte
    // first.
    for (const char *w : {"PLAYS", "WATER"}) {
        for (int b = 0; b < QUIB_WORD_SIZE; b++) {
            // Each word fills QUIB_WORD_SIZE bytes. Places after the fifth letter are zero, and
            // the offset is added to those as well as to the letters.
            old.push_back(static_cast<char>((b < 5 ? w[b] : 0) + QUIB_DICTIONARY_WORD_OFFSET));
        }
    }
    // The flags stand in two blocks, first used for both words and then selectable for both. PLAYS
    // is thus used and not selectable, WATER the other way round, which gives one of each in the
    // count below.
    old += std::string("\x01\x00\x00\x01", 4);
    write_text(dir / "old", old);
    EXPECT_EQ(run({"count", "--old", p("old")}).out, "words: 2\nselectable: 1\nused: 1\n");
    ASSERT_EQ(run({"convert", p("old"), p("converted")}).status, 0);
    EXPECT_EQ(run({"list", p("converted")}).out, "PLAYS guess only\nWATER selectable\n");
}

TEST_F(Tool, CountsUsedWordsFromTheGamesStateFile)
{
    ASSERT_EQ(run(build_args(p("words"))).status, 0);
    dictionary_ptr d(quib_load_dictionary(p("words").c_str()));
    ASSERT_NE(d, nullptr);
    // The flag is set in memory and saved to the state file alone. The word file on disk still has
    // no used word, so the 1 in the output has to come from --state.
    d->used[quib_dictionary_find_word(d.get(), "WATER")] = 1;
    ASSERT_TRUE(quib_save_dictionary_config(d.get(), p("state").c_str()));
    EXPECT_EQ(run({"count", p("words"), "--state", p("state")}).out, "words: 8\nselectable: 4\nused: 1\n");
}

TEST_F(Tool, FailuresPrintOneLineAndWriteNothing)
{
    ASSERT_EQ(run(build_args(p("words"))).status, 0);
    // Kept to show after each case that the word file did not change, which matters most for
    // delete, as it can write in place.
    std::string words_before = read_text(p("words"));
    write_text(dir / "garbage", "this is not a word file");
    write_text(dir / "badblock.txt", "toolong\n");
    std::vector<std::string> bad_build = build_args(p("out"));
    // The last argument is the blocklist's path, as build_args puts it there.
    bad_build[bad_build.size() - 1] = p("badblock.txt");
    std::vector<std::string> missing_block = build_args(p("out"));
    missing_block[missing_block.size() - 1] = p("absent.txt");

    // Exit code 2 stands for a command line the tool can't accept, and 1 for a valid command whose
    // work failed. Cases that name an output use "out", the name checked for after each run; the
    // two that can't be written point to a directory and into a missing one.
    struct {
        const char *name;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {"no command", {}, 2},
        {"unknown command", {"frobnicate"}, 2},
        {"unknown option", {"count", p("words"), "--verbose"}, 2},
        {"option without value", {"count", p("words"), "--state"}, 2},
        {"missing arguments", {"import", p("list.txt")}, 2},
        {"size not a number", {"build", p("out"), "--secret-size", "lots"}, 2},
        {"negative size", {"build", p("out"), "--guess-size", "-5"}, 2},
        {"bad blocklist", bad_build, 1},
        {"missing blocklist", missing_block, 1},
        {"missing list directory", {"build", p("out"), "--dir", p("absent")}, 1},
        {"unknown list", {"build", p("out"), "--dir", dir.string(), "--lists", "mini,nosuch"}, 1},
        {"import of a missing file", {"import", p("absent.txt"), p("out")}, 1},
        {"convert of garbage", {"convert", p("garbage"), p("out")}, 1},
        {"lookup in garbage", {"lookup", p("garbage"), "WATER"}, 1},
        {"count of a missing file", {"count", p("absent")}, 1},
        {"count with a garbage state", {"count", p("words"), "--state", p("garbage")}, 1},
        {"delete of a missing word", {"delete", p("words"), "XXXXX"}, 1},
        {"delete to a directory", {"delete", p("words"), "WATER", "--output", dir.string()}, 1},
        {"write into a missing directory", {"convert", p("words"), p("absent/out")}, 1},
    };
    for (const auto &c : cases) {
        tool_result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << "case: " << c.name << "\n" << r.err;
        // Asserted, because size() - 1 in the next check would wrap around on an empty string.
        ASSERT_FALSE(r.err.empty()) << "case: " << c.name;
        // If the first newline is also the last character, the message is exactly one complete
        // line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "case: " << c.name << "\n" << r.err;
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix.
        EXPECT_EQ(r.err.rfind("vantle_dict: ", 0), 0u) << "case: " << c.name << "\n" << r.err;
        EXPECT_FALSE(fs::exists(dir / "out")) << "case: " << c.name;
        EXPECT_EQ(read_text(p("words")), words_before) << "case: " << c.name;
    }
    // Runs after all the cases, so a temporary file that a failed write left behind in the
    // directory shows up here.
    for (const auto &e : fs::directory_iterator(dir)) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
}

TEST_F(Tool, HelpExplainsEveryCommand)
{
    tool_result r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err.empty());
    for (const char *command :
         {"Usage:", "build", "import", "convert", "lookup", "list", "delete", "count", "--old"}) {
        EXPECT_NE(r.out.find(command), std::string::npos) << "missing: " << command;
    }
    // Asking for help after a command gives the same full text as asking without one.
    EXPECT_EQ(run({"count", "--help"}).out, r.out);
    EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
}

TEST_F(Tool, VersionNamesTheRelease)
{
    tool_result r = run({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err.empty()) << r.err;
    // The version macro has to be a string literal, as it is joined to its neighbours at compile
    // time. The whole output is compared, so extra text would fail.
    EXPECT_EQ(r.out, "vantle_dict " VANTLE_VERSION "\n");
}

} // namespace
