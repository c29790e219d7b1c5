// The leaderboard server through the game's own client library (R7Net), on
// loopback, against each storage backend: what the game sends is stored and
// what the server answers reads back into the game's records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "r7net/leaderboard.h"
#include "r7net/r7net.h"
#include "server/log.h"
#include "server/protocol.h"
#include "tests/support/server_support.h"
#include "r7f/owned.h"

using namespace server_test;

namespace {

using Leaderboard = r7f_owned<R7NET_LEADERBOARD, r7net_destroy_leaderboard>;
using Data = r7f_owned<R7NET_DATA, r7net_destroy_data>;

// Each test runs once per backend, with the backend's name as parameter. `SetUp` opens the
// database, but a test calls `start()` itself, because the rate limit is fixed when the server is
// created.
class ServerClientTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        leaderboard::set_log_level(leaderboard::LogLevel::warn);
        std::string skip;
        // If the backend cannot be opened, the test is skipped with the reason given, and its body
        // does not run.
        if (!db_.open(GetParam(), &skip))
            GTEST_SKIP() << skip;
    }

    // Must come first in a test: it fills in the urls that the helpers below send to. The tests
    // that leave the limit at 0 expect all their uploads to get through.
    void start(unsigned inserts_per_minute = 0)
    {
        leaderboard::ServiceConfig config;
        config.inserts_per_minute = inserts_per_minute;
        config.threads = 4;
        server_ = std::make_unique<InProcessServer>(db_.database(), config);
        ASSERT_TRUE(server_->ok()) << server_->error();
        query_url_ = server_->base_url() + R7NET_LEADERBOARD_QUERY_PATH;
        insert_url_ = server_->base_url() + R7NET_LEADERBOARD_INSERT_PATH;
    }

    // Game, version and option are fixed, so `mode` is what sets one board apart from another
    // here. True means that an answer came, even if that answer was a refusal.
    bool upload(const char *name, unsigned long score, const char *extra = nullptr,
                const char *mode = "normal")
    {
        return r7net_upload_score(insert_url_.c_str(), "vantle", "1.2", mode, "0", name, score, extra);
    }

    Leaderboard top(int entries, bool ascend = false, const char *mode = "normal")
    {
        return Leaderboard(
            r7net_get_leaderboard(query_url_.c_str(), "vantle", "1.2", mode, "0", entries, ascend));
    }

    // Sends an insert with arbitrary arguments through the client and returns
    // the parsed answer.
    Data send_insert(const Query &query)
    {
        // Unlike `upload`, this keeps the answer, so a test can read the error text, and it can
        // leave out an argument.
        r7f_owned<R7NET_ARGUMENTS, r7net_destroy_arguments> arguments(r7net_create_arguments());
        for (const auto &[key, value] : query)
            EXPECT_TRUE(r7net_add_argument(arguments.get(), key.c_str(), value.c_str()));
        return Data(r7net_get_data(insert_url_.c_str(), arguments.get()));
    }

    // Keeps the board's order, so comparing with `Rows` checks the ranking too. The board must not
    // be null.
    static std::vector<std::pair<std::string, int>> rows(const R7NET_LEADERBOARD *board)
    {
        std::vector<std::pair<std::string, int>> out;
        for (int i = 0; i < board->entries; ++i)
            out.emplace_back(board->entry[i]->name, board->entry[i]->score);
        return out;
    }

    TestDatabase db_;
    // Declared after `db_` and so destroyed before it: the server is gone before the database it
    // was given.
    std::unique_ptr<InProcessServer> server_;
    std::string query_url_;
    std::string insert_url_;
};

using Rows = std::vector<std::pair<std::string, int>>;

TEST_P(ServerClientTest, TheGamesUploadAndQueryRoundTrip)
{
    start();
    // The game sends its encoded scores, 0 included, and no extra text.
    ASSERT_TRUE(upload("Ann", 1025));
    ASSERT_TRUE(upload("Bob", 50));
    ASSERT_TRUE(upload("Cy", 1025));
    ASSERT_TRUE(upload("Dee", 0));
    ASSERT_TRUE(upload("Eve", 75, "extra: text"));
    ASSERT_TRUE(upload("Fay", 80, "ignored", "hard"));

    // Ann and Cy tie at 1025 and the earlier upload comes first. Fay was sent under mode "hard"
    // and must not show up here.
    Leaderboard board = top(10);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(rows(board.get()), (Rows{{"Ann", 1025}, {"Cy", 1025}, {"Eve", 75}, {"Bob", 50}, {"Dee", 0}}));
    EXPECT_STREQ(board->entry[2]->extra, "extra: text");
    EXPECT_STREQ(board->entry[0]->extra, "");

    // A later update of the same record sees new scores, and asks for no
    // more rows than it holds now.
    ASSERT_TRUE(upload("Gus", 5000));
    // The board holds five rows, so five are asked for again. Gus enters at the top and Dee, the
    // lowest, drops out.
    ASSERT_TRUE(r7net_update_leaderboard(board.get()));
    EXPECT_EQ(rows(board.get()),
              (Rows{{"Gus", 5000}, {"Ann", 1025}, {"Cy", 1025}, {"Eve", 75}, {"Bob", 50}}));

    Leaderboard ascending = top(3, true);
    ASSERT_NE(ascending, nullptr);
    EXPECT_EQ(rows(ascending.get()), (Rows{{"Dee", 0}, {"Bob", 50}, {"Eve", 75}}));

    Leaderboard empty = top(10, false, "no-such-mode");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->entries, 0);
}

TEST_P(ServerClientTest, TextsFillTheClientsFieldsExactly)
{
    start();
    // 255 bytes is the longest name the server takes. "a:b: c" survives because a field line is
    // split at its first ':', and the outer spaces because just one character after that ':' is
    // skipped. The quote and the SQL must come back as plain text.
    const std::vector<std::string> names = {
        std::string(255, 'N'),    "Zo\xC3\xAB \xF0\x9F\x98\x80",    "a:b: c",
        " leading and trailing ", "Robert'); DROP TABLE scores;--",
    };
    int score = 100;
    // Scores fall from 100 by one per name, so the ranking repeats the order of the list and row i
    // must hold `names[i]` with score 100 - i.
    for (const std::string &name : names)
        ASSERT_TRUE(upload(name.c_str(), static_cast<unsigned long>(score--), std::string(255, 'x').c_str()));
    Leaderboard board = top(10);
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->entries, static_cast<int>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(board->entry[i]->name, names[i]) << "row " << i;
        EXPECT_EQ(board->entry[i]->extra, std::string(255, 'x')) << "row " << i;
        EXPECT_EQ(board->entry[i]->score, 100 - static_cast<int>(i)) << "row " << i;
    }
}

TEST_P(ServerClientTest, LimitsMatchWhatTheClientAsks)
{
    start();
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(upload(("p" + std::to_string(i)).c_str(), static_cast<unsigned long>(i)));
    // Twelve scores are stored, so asking for 50 gives 12. The best is p11 with score 11, and it
    // leads whatever the limit.
    for (int asked : {1, 3, 10, 12, 50}) {
        Leaderboard board = top(asked);
        ASSERT_NE(board, nullptr) << "asked " << asked;
        EXPECT_EQ(board->entries, asked < 12 ? asked : 12) << "asked " << asked;
        EXPECT_STREQ(board->entry[0]->name, "p11") << "asked " << asked;
    }
}

TEST_P(ServerClientTest, RefusalsReadAsErrorsAndStoreNothing)
{
    start();
    struct Case {
        std::string name;
        unsigned long score;
        std::string message;
    };
    // The first name would add a forged row to the answer if its line ends were stored and sent
    // back. 256 bytes is one past the limit, and 2147483648 one past the largest 32-bit signed
    // score. 0xC3 opens a two-byte UTF-8 character, but 0x28 cannot continue it.
    const Case cases[] = {
        {"Ann\r\n\r\n name: forged\r\n score: 99999\r\n", 10, "name contains a control character"},
        {"", 10, "name must be 1 to 255 bytes long"},
        {std::string(256, 'n'), 10, "name must be 1 to 255 bytes long"},
        {"\xC3\x28", 10, "name is not valid UTF-8"},
        {"Ann", 2147483648ul, "score must be a whole number from 0 to 2147483647"},
        {"Ann", 18446744073709551615ul, "score must be a whole number from 0 to 2147483647"},
    };
    for (const Case &c : cases) {
        // The game's upload only reports that an answer came.
        EXPECT_TRUE(upload(c.name.c_str(), c.score)) << "input: " << leaderboard::printable(c.name);
        Data answer = send_insert({{"game", "vantle"},
                                   {"version", "1.2"},
                                   {"mode", "normal"},
                                   {"option", "0"},
                                   {"name", c.name},
                                   {"score", std::to_string(c.score)}});
        ASSERT_NE(answer, nullptr) << "input: " << leaderboard::printable(c.name);
        const char *message = r7net_get_error(answer.get());
        ASSERT_NE(message, nullptr) << "input: " << leaderboard::printable(c.name);
        EXPECT_EQ(std::string(message), c.message) << "input: " << leaderboard::printable(c.name);
        EXPECT_EQ(answer->entries, 0);
    }

    Data missing = send_insert(
        {{"game", "vantle"}, {"version", "1.2"}, {"mode", "normal"}, {"option", "0"}, {"name", "Ann"}});
    ASSERT_NE(missing, nullptr);
    ASSERT_NE(r7net_get_error(missing.get()), nullptr);
    EXPECT_STREQ(r7net_get_error(missing.get()), "missing argument 'score'");

    // A refused query is an error answer, which the client reads as an
    // empty leaderboard.
    Leaderboard refused(
        r7net_get_leaderboard(query_url_.c_str(), "vantle", "1.2", "nor\nmal", "0", 10, false));
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->entries, 0);

    // Looks in the database itself, since an empty board would not prove that nothing was stored.
    // Each bad case was sent twice by then, once through each helper.
    EXPECT_TRUE(db_.rows().empty());
}

TEST_P(ServerClientTest, RateLimitedUploadsReadAsErrors)
{
    // Two inserts a minute are allowed, so the third is refused. The query afterwards still works
    // and shows just the first two scores.
    start(2);
    EXPECT_TRUE(upload("one", 1));
    EXPECT_TRUE(upload("two", 2));
    Data answer = send_insert({{"game", "vantle"},
                               {"version", "1.2"},
                               {"mode", "normal"},
                               {"option", "0"},
                               {"name", "three"},
                               {"score", "3"}});
    ASSERT_NE(answer, nullptr);
    ASSERT_NE(r7net_get_error(answer.get()), nullptr);
    EXPECT_STREQ(r7net_get_error(answer.get()), "too many scores sent, try again later");
    Leaderboard board = top(10);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(rows(board.get()), (Rows{{"two", 2}, {"one", 1}}));
}

// The parameter doubles as the test's name suffix, which googletest limits to letters, digits and
// underscores, so a new backend's name must fit that.
INSTANTIATE_TEST_SUITE_P(Backends, ServerClientTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

} // namespace
