// The game's command line: --help and --version are answered without a
// window, no arguments start the game, anything else is a usage error.
#include "game/command_line.h"
#include "vantle_version.h"
#include "r7f/owned.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using file_ptr = r7f_owned<FILE, ::fclose>;

// Rewinding is needed because the stream stands at the end of what was just written, and C
// requires a repositioning between writing and reading. The character stays an int so that a 0xff
// byte differs from EOF.
std::string contents(FILE *f)
{
    std::string text;
    std::rewind(f);
    for (int ch = std::fgetc(f); ch != EOF; ch = std::fgetc(f)) {
        text += static_cast<char>(ch);
    }
    return text;
}

TEST(CommandLine, AnswersHelpAndVersionAndRefusesTheRest)
{
    const std::string usage_error_start = "vantle: unexpected argument '";
    struct Case {
        // Holds no closing null pointer, so the count passed along is the only mark of where the
        // arguments end.
        std::vector<const char *> argv;
        bool answered;
        int status;
        std::string out;
        std::string err;
    };
    // With two arguments the message names the one that made the line invalid: the second after
    // --version, but the first when that is already unknown. An empty argument is refused too and
    // shows as empty quotes.
    const Case cases[] = {
        {{"vantle"}, false, 0, "", ""},
        {{"vantle", "--help"}, true, 0, quib_usage_text(), ""},
        {{"vantle", "--version"}, true, 0, "vantle " VANTLE_VERSION "\n", ""},
        {{"vantle", "-v"}, true, QUIB_EXIT_USAGE, "", usage_error_start + "-v'\nTry 'vantle --help'.\n"},
        {{"vantle", "play"}, true, QUIB_EXIT_USAGE, "", usage_error_start + "play'\nTry 'vantle --help'.\n"},
        {{"vantle", "--version", "--help"},
         true,
         QUIB_EXIT_USAGE,
         "",
         usage_error_start + "--help'\nTry 'vantle --help'.\n"},
        {{"vantle", "--fullscreen", "--help"},
         true,
         QUIB_EXIT_USAGE,
         "",
         usage_error_start + "--fullscreen'\nTry 'vantle --help'.\n"},
        {{"vantle", ""}, true, QUIB_EXIT_USAGE, "", usage_error_start + "'\nTry 'vantle --help'.\n"},
    };
    for (const Case &c : cases) {
        std::string shown;
        // Quotes around each argument keep an empty one visible in a failure message.
        for (const char *arg : c.argv) {
            shown += std::string("'") + arg + "' ";
        }
        // New temporary files for each case keep the output of one from reaching the next; they
        // vanish when closed.
        file_ptr out(std::tmpfile());
        file_ptr err(std::tmpfile());
        ASSERT_TRUE(out && err);
        // Starts at a value that no case expects, so an answer that leaves the status unset fails.
        int status = -1;
        const bool answered = quib_answer_command_line(static_cast<int>(c.argv.size()), c.argv.data(),
                                                       out.get(), err.get(), &status);
        EXPECT_EQ(answered, c.answered) << "input: " << shown;
        // The status matters only when the command line was answered. The output is compared
        // either way, so starting the game must print nothing.
        if (c.answered) {
            EXPECT_EQ(status, c.status) << "input: " << shown;
        }
        EXPECT_EQ(contents(out.get()), c.out) << "input: " << shown;
        EXPECT_EQ(contents(err.get()), c.err) << "input: " << shown;
    }
}

TEST(CommandLine, UsageNamesEveryOption)
{
    const std::string usage = quib_usage_text();
    // Only these words are fixed, so the rest of the usage text can be reworded without touching
    // the test.
    for (const char *word : {"Usage: vantle", "--help", "--version", "VANTLE_LEADERBOARD_URL"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << "missing: " << word;
    }
}

} // namespace
