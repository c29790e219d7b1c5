// vantle_dict - maintains Vantle's word files from the command line: builds the
// game's file from graded word lists, imports text lists, converts the older
// layout, looks up, lists and deletes words and prints counts. It needs no
// display. Every failure prints one line on stderr and exits non-zero; files
// are only written once every step before succeeded, and atomically.
#include "game/dictionary.h"
#include "r7f/owned.h"
#include "tools/word_lists.h"
#include "vantle_version.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The defaults quoted in this text (directory, lists, 35 and 70) are separate literals in
// run_build, and the option names appear again in the table in run. A change in one of these
// places has to be made in the others too.
const char usage_text[] =
    "Usage: vantle_dict COMMAND ARGUMENTS\n"
    "Maintains Vantle's word files (\"QDICT\" layout: words, then selectable flags).\n"
    "\n"
    "Commands:\n"
    "  build OUTPUT [--dir DIR] [--lists NAME,NAME...] [--secret-size N] [--guess-size N]\n"
    "               [--blocklist FILE]\n"
    "      Build the game's word file from graded word lists: DIR/NAME.<size> files\n"
    "      (default DIR /usr/share/dict/scowl, lists english-words,american-words).\n"
    "      Five-letter words a-z up to --secret-size (default 35) may be secret words,\n"
    "      except those of the blocklist; words up to --guess-size (default 70) are\n"
    "      accepted as guesses. The same lists always give the same bytes.\n"
    "  import TEXT OUTPUT\n"
    "      Build a word file from a text list: each line of exactly five characters\n"
    "      ended by CR LF is a word, every word selectable; no case change.\n"
    "  convert OLD OUTPUT\n"
    "      Read a word file of the older layout (used flags before selectable flags)\n"
    "      and write it in the current layout.\n"
    "  lookup FILE WORD...\n"
    "      Print the index and kind of each WORD (exact, case-sensitive, as the game\n"
    "      checks guesses); exit status 1 when a word is missing.\n"
    "  list FILE [--selectable | --guesses-only]\n"
    "      Print the words, one a line, with their kind.\n"
    "  delete FILE WORD [--output OUT]\n"
    "      Remove WORD and write the result to OUT (default: FILE itself).\n"
    "  count FILE [--state STATE]\n"
    "      Print the number of words, of selectable words and of used words\n"
    "      (used flags from a state file \"vantle.dictionary.cfg\" when given).\n"
    "\n"
    "Add --old to lookup, list, delete or count when FILE has the older layout.\n"
    "vantle_dict --help shows this text, vantle_dict --version the version.\n"
    "Exit status: 0 success, 1 failure or missing word, 2 bad command line.\n";

using dictionary_ptr = r7f_owned<QUIB_DICTIONARY, quib_destroy_dictionary>;

// A failure that ends the program with one line on stderr.
struct failure {
    // Becomes the exit status of the process: 1 when the work failed, 2 when the command line was
    // wrong.
    int status;
    // Holds neither the program name nor a newline, because main adds both when it prints the
    // line.
    std::string message;
};

// Only builds the value. The command functions throw it, while parse_arguments hands it back
// through its error parameter and run throws it.
failure usage_error(const std::string &message)
{
    return {2, message + " (see vantle_dict --help)"};
}

// Positional arguments and --name value / --flag options of one command.
struct command_line {
    // In the order given and without the command itself, since parsing starts at argv[2];
    // positional[0] is therefore the first file.
    std::vector<std::string> positional;
    // Keyed by the name with its dashes, such as "--dir". A repeated option keeps its last value.
    std::map<std::string, std::string> options;
    std::set<std::string> flags;
};

// Options and positional arguments may be mixed in any order. The two sets come from the chosen
// command's table entry, so an option of another command is refused as unknown. error is set only
// when the result is false.
bool parse_arguments(int argc, char **argv, const std::set<std::string> &valued,
                     const std::set<std::string> &flags, command_line &out, failure &error)
{
    for (int i = 2; i < argc; i++) {
        std::string arg = argv[i];
        // The length test lets a bare "--" through as a positional argument, as are arguments with
        // a single dash such as "-x".
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            if (valued.count(arg)) {
                if (i + 1 >= argc) {
                    error = usage_error(arg + " needs a value");
                    return false;
                }
                // The next argument is taken whatever it looks like: "--dir --lists" makes
                // "--lists" the directory. Advancing i keeps the value from being read again as an
                // argument of its own.
                out.options[arg] = argv[++i];
            } else if (flags.count(arg)) {
                out.flags.insert(arg);
            } else {
                error = usage_error("unknown option " + arg);
                return false;
            }
        } else {
            out.positional.push_back(arg);
        }
    }
    return true;
}

// The whole text has to be a number from 0 to the largest int. "35x" stops at the x and fails the
// end test, "-1" parses but fails the sign test, and empty or overflowing text sets ec. value may
// already be changed when the result is false, so callers must not use it then.
bool parse_size(const std::string &text, int &value)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty part.
// read_graded_words refuses the empty names, so a stray comma ends in an error instead of being
// ignored.
std::vector<std::string> split_commas(const std::string &text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        // Without a further comma, comma is npos and the length is huge; substr cuts it at the end
        // of the text, which yields the last part.
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) {
            return parts;
        }
        start = comma + 1;
    }
}

// The layout is the caller's choice and is not detected here. The result is empty when loading
// failed, so every caller tests it before touching the record.
dictionary_ptr load_input(const std::string &path, bool old_layout)
{
    return dictionary_ptr(old_layout ? quib_load_old_dictionary(path.c_str())
                                     : quib_load_dictionary(path.c_str()));
}

failure unreadable(const std::string &path, bool old_layout)
{
    return {1, path + ": cannot read it as a word file" + (old_layout ? " of the older layout" : "")};
}

// Throws instead of returning a result, so a command can return 0 right after the call. Keep it as
// the last step of a command, so that an earlier failure leaves the output file alone.
void save_output(const QUIB_DICTIONARY *d, const std::string &path)
{
    if (!quib_save_dictionary(d, path.c_str())) {
        throw failure{1, path + ": cannot write the word file"};
    }
}

// Checks the command line first, then reads the lists, builds the record in memory and saves it
// last. The graded lists are read twice, once for each size limit.
int run_build(const command_line &c)
{
    if (c.positional.size() != 1) {
        throw usage_error("build takes one output file");
    }
    std::string dir = c.options.count("--dir") ? c.options.at("--dir") : "/usr/share/dict/scowl";
    std::string lists = c.options.count("--lists") ? c.options.at("--lists") : "english-words,american-words";
    // These defaults stay unless the option is present, because parse_size runs only then and
    // writes straight into them.
    int secret_size = 35;
    int guess_size = 70;
    if (c.options.count("--secret-size") && !parse_size(c.options.at("--secret-size"), secret_size)) {
        throw usage_error("--secret-size needs a number");
    }
    if (c.options.count("--guess-size") && !parse_size(c.options.at("--guess-size"), guess_size)) {
        throw usage_error("--guess-size needs a number");
    }
    std::set<std::string> secret, guesses, blocked;
    std::string error;
    // The chain stops at the first reader that fails, so error holds the message of that one. The
    // blocklist part can fail only when --blocklist was given; otherwise blocked stays empty.
    if (!vantle_dict::read_graded_words(dir, split_commas(lists), secret_size, secret, error) ||
        !vantle_dict::read_graded_words(dir, split_commas(lists), guess_size, guesses, error) ||
        (c.options.count("--blocklist") &&
         !vantle_dict::read_blocklist(c.options.at("--blocklist"), blocked, error))) {
        throw failure{1, error};
    }
    dictionary_ptr d(vantle_dict::build_dictionary(secret, guesses, blocked, error));
    if (!d) {
        throw failure{1, error};
    }
    save_output(d.get(), c.positional[0]);
    return 0;
}

int run_import(const command_line &c)
{
    if (c.positional.size() != 2) {
        throw usage_error("import takes a text list and an output file");
    }
    dictionary_ptr d(quib_import_dictionary(c.positional[0].c_str()));
    if (!d) {
        // A null result carries no reason, so the message has to name both possible causes.
        throw failure{1, c.positional[0] + ": cannot read the text list, or it holds more than " +
                             std::to_string(QUIB_DICTIONARY_MAX_WORDS) + " words"};
    }
    save_output(d.get(), c.positional[1]);
    return 0;
}

// Always loads with the older layout, which is why this command has no --old flag. Loading and
// saving are the whole conversion.
int run_convert(const command_line &c)
{
    if (c.positional.size() != 2) {
        throw usage_error("convert takes an older word file and an output file");
    }
    dictionary_ptr d = load_input(c.positional[0], true);
    if (!d) {
        throw unreadable(c.positional[0], true);
    }
    save_output(d.get(), c.positional[1]);
    return 0;
}

// index must be from 0 to d->count - 1. Callers pass a loop index or a search result already
// tested for being negative.
const char *kind_of(const QUIB_DICTIONARY *d, int index)
{
    return d->selectable[index] ? "selectable" : "guess only";
}

int run_lookup(const command_line &c)
{
    if (c.positional.size() < 2) {
        throw usage_error("lookup takes a word file and at least one word");
    }
    bool old_layout = c.flags.count("--old") > 0;
    dictionary_ptr d = load_input(c.positional[0], old_layout);
    if (!d) {
        throw unreadable(c.positional[0], old_layout);
    }
    // A missing word sets the status but does not stop the loop. With three words and the second
    // missing, all three lines are printed and the exit status is 1. The misses go to stdout as
    // results, not through failure.
    int status = 0;
    for (std::size_t i = 1; i < c.positional.size(); i++) {
        const std::string &word = c.positional[i];
        int index = quib_dictionary_find_word(d.get(), word.c_str());
        if (index < 0) {
            std::printf("%s: not found\n", word.c_str());
            status = 1;
        } else {
            std::printf("%s: index %d, %s\n", word.c_str(), index, kind_of(d.get(), index));
        }
    }
    return status;
}

int run_list(const command_line &c)
{
    if (c.positional.size() != 1) {
        throw usage_error("list takes one word file");
    }
    bool only_selectable = c.flags.count("--selectable") > 0;
    bool only_guesses = c.flags.count("--guesses-only") > 0;
    // Together the two filters would skip every word, so the combination is refused before the
    // file is loaded. With neither flag, all words are printed.
    if (only_selectable && only_guesses) {
        throw usage_error("--selectable and --guesses-only exclude each other");
    }
    bool old_layout = c.flags.count("--old") > 0;
    dictionary_ptr d = load_input(c.positional[0], old_layout);
    if (!d) {
        throw unreadable(c.positional[0], old_layout);
    }
    for (int i = 0; i < d->count; i++) {
        if ((only_selectable && !d->selectable[i]) || (only_guesses && d->selectable[i])) {
            continue;
        }
        // Records of imported lists may hold any bytes; show only printable ones.
        std::string word;
        // Stops at a zero byte or after QUIB_WORD_SIZE bytes. The bound is tested first, so a
        // record without a zero byte is not read past its end.
        for (int b = 0; b < QUIB_WORD_SIZE && d->word[i][b]; b++) {
            unsigned char ch = static_cast<unsigned char>(d->word[i][b]);
            // Bytes from space (0x20) to tilde (0x7e) pass and others become '?'. Two different
            // words can therefore look alike here, and a word shown with '?' may not be found by
            // lookup under that spelling.
            word.push_back(ch >= 0x20 && ch < 0x7f ? static_cast<char>(ch) : '?');
        }
        std::printf("%s %s\n", word.c_str(), kind_of(d.get(), i));
    }
    return 0;
}

// Works on the loaded record and saves only after the word was found and removed, so a mistyped
// word leaves the file as it was.
int run_delete(const command_line &c)
{
    if (c.positional.size() != 2) {
        throw usage_error("delete takes a word file and one word");
    }
    bool old_layout = c.flags.count("--old") > 0;
    dictionary_ptr d = load_input(c.positional[0], old_layout);
    if (!d) {
        throw unreadable(c.positional[0], old_layout);
    }
    int index = quib_dictionary_find_word(d.get(), c.positional[1].c_str());
    if (index < 0) {
        throw failure{1, c.positional[1] + ": not found in " + c.positional[0]};
    }
    if (!quib_dictionary_delete_word(d.get(), index)) {
        throw failure{1, c.positional[1] + ": cannot be deleted"};
    }
    // --old affects only the loading; save_output has no layout choice. Without --output, a file
    // of the older layout is replaced by one in the same layout that convert writes.
    save_output(d.get(), c.options.count("--output") ? c.options.at("--output") : c.positional[0]);
    return 0;
}

int run_count(const command_line &c)
{
    if (c.positional.size() != 1) {
        throw usage_error("count takes one word file");
    }
    bool old_layout = c.flags.count("--old") > 0;
    dictionary_ptr d = load_input(c.positional[0], old_layout);
    if (!d) {
        throw unreadable(c.positional[0], old_layout);
    }
    // Has to run before the counting loop, because it supplies the used flags that are counted
    // there. It gets the loaded record as well, since the state belongs to one particular word
    // file.
    if (c.options.count("--state") &&
        !quib_load_dictionary_config(d.get(), c.options.at("--state").c_str())) {
        throw failure{1, c.options.at("--state") + ": cannot read it as the state file of this word file"};
    }
    int selectable = 0;
    int used = 0;
    for (int i = 0; i < d->count; i++) {
        // The conditional counts each set flag as exactly one, whatever nonzero value it holds.
        selectable += d->selectable[i] ? 1 : 0;
        used += d->used[i] ? 1 : 0;
    }
    std::printf("words: %d\nselectable: %d\nused: %d\n", d->count, selectable, used);
    return 0;
}

// Help and version are answered before the command is looked up, so they work without a valid
// command. After that the command's own table entry decides which options are parsed, and its
// function gives the exit status.
int run(int argc, char **argv)
{
    if (argc < 2) {
        throw usage_error("no command given");
    }
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (command == "--version") {
        std::fputs("vantle_dict " VANTLE_VERSION "\n", stdout);
        return 0;
    }
    struct entry {
        // Called only after parsing succeeded, so it sees no option names outside the two sets
        // below. It checks the number of positional arguments itself.
        int (*run)(const command_line &);
        std::set<std::string> valued;
        std::set<std::string> flags;
    };
    // Each entry gives the function, then the options that take a value, then the plain flags. An
    // option put in the wrong set would be parsed wrongly: as a flag, its value would end up among
    // the positional arguments.
    const std::map<std::string, entry> commands = {
        {"build", {run_build, {"--dir", "--lists", "--secret-size", "--guess-size", "--blocklist"}, {}}},
        {"import", {run_import, {}, {}}},
        {"convert", {run_convert, {}, {}}},
        {"lookup", {run_lookup, {}, {"--old"}}},
        {"list", {run_list, {}, {"--old", "--selectable", "--guesses-only"}}},
        {"delete", {run_delete, {"--output"}, {"--old"}}},
        {"count", {run_count, {"--state"}, {"--old"}}},
    };
    auto it = commands.find(command);
    if (it == commands.end()) {
        throw usage_error("unknown command \"" + command + "\"");
    }
    // Done before parsing, because "--help" is in no command's set and would be refused as
    // unknown. It wins wherever it stands after a valid command, even in the place of an option's
    // value.
    for (int i = 2; i < argc; i++) {
        if (std::string(argv[i]) == "--help") {
            std::fputs(usage_text, stdout);
            return 0;
        }
    }
    command_line c;
    failure error;
    if (!parse_arguments(argc, argv, it->second.valued, it->second.flags, c, error)) {
        throw error;
    }
    return it->second.run(c);
}

} // namespace

int main(int argc, char **argv)
{
    try {
        int status = run(argc, argv);
        // Output to stdout is buffered, so a full disk or closed target may show only when it is
        // flushed. Without this test, a cut-off listing could still end with status 0.
        if (std::fflush(stdout) != 0) {
            std::fprintf(stderr, "vantle_dict: cannot write the output\n");
            return 1;
        }
        return status;
    } catch (const failure &f) {
        // failure does not derive from std::exception, so it needs this handler of its own, which
        // also keeps its status.
        std::fprintf(stderr, "vantle_dict: %s\n", f.message.c_str());
        return f.status;
    } catch (const std::exception &e) {
        // Catches what the standard library throws, such as std::bad_alloc, so that it too ends in
        // one line and a non-zero status.
        std::fprintf(stderr, "vantle_dict: %s\n", e.what());
        return 1;
    }
}
