// Leaderboard query and score upload against a real HTTP server on loopback.
#include "r7net/leaderboard.h"
#include "r7f/owned.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using LeaderboardPtr = r7f_owned<R7NET_LEADERBOARD, r7net_destroy_leaderboard>;

// A leaderboard server stand-in on a free loopback port: it answers every
// GET with the text set by `answer` and records each request's target.
class LoopbackServer {
public:
    LoopbackServer()
    {
        // The handler runs on the server's own threads while the test thread changes the answer
        // and reads the targets, so both sides take the mutex. The recorded target is the path
        // with its query string still percent-encoded, which lets tests compare the encoding.
        server_.Get(".*", [this](const httplib::Request &request, httplib::Response &response) {
            std::lock_guard lock(mutex_);
            targets_.push_back(request.target);
            response.set_content(answer_, "text/plain");
        });
        // Binding happens before the thread starts, so the port is known by the time a URL is
        // built.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // The constructor returns only once the server is running. Otherwise a short test could
        // reach stop() in the destructor before listening had begun.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer()
    {
        // Stopping makes the listening call return, which lets the join finish. Without the join,
        // destroying a running std::thread would end the program.
        server_.stop();
        thread_.join();
    }
    // The handler and the thread hold `this`, so a copy would leave them pointing at the wrong
    // object.
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    std::string query_url() const { return base() + R7NET_LEADERBOARD_QUERY_PATH; }
    std::string insert_url() const { return base() + R7NET_LEADERBOARD_INSERT_PATH; }
    // The text stays in force for later requests until it is replaced.
    void answer(const std::string &text)
    {
        std::lock_guard lock(mutex_);
        answer_ = text;
    }
    // Returns a copy made under the lock, so the caller can inspect it while the server keeps
    // recording.
    std::vector<std::string> targets()
    {
        std::lock_guard lock(mutex_);
        return targets_;
    }

private:
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::string answer_ = "ack";
    std::vector<std::string> targets_;
};

// A loopback port where nothing listens: every connection is refused.
std::string refusing_url(int &fd)
{
    // The socket is bound but never put into listening state. That reserves the port so no other
    // program can take it, while connections to it are refused. The caller owns `fd` and must keep
    // it open until its request is done, then close it.
    fd = socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero, so the system picks a free one; getsockname reads it back
    // afterwards.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr *>(&address), length);
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + R7NET_LEADERBOARD_QUERY_PATH;
}

// The score is text so that tests can also send values that are not numbers.
struct Row {
    std::string name;
    std::string score;
    std::string extra;
};

// A query answer in the server's table format.
std::string table(const std::vector<Row> &rows)
{
    // The title line is followed by an empty line, and each row is three lines closed by another
    // empty line. With no rows only the heading remains, which is a valid answer for an empty
    // leaderboard.
    std::string text = "Leaderboard\r\n\r\n";
    for (const Row &row : rows)
        text += " name: " + row.name + "\r\n score: " + row.score + "\r\n extra: " + row.extra + "\r\n\r\n";
    return text;
}

const std::string query_path = R7NET_LEADERBOARD_QUERY_PATH;
const std::string insert_path = R7NET_LEADERBOARD_INSERT_PATH;
// The encoded form of the values that get_game_leaderboard passes; the two have to change
// together.
const std::string game_identity = "game=vantle&version=1.2&mode=normal&option=0";

// `entries` is the number of rows asked for and allocated. The returned pointer owns the record
// and is null when the record could not be made or filled.
LeaderboardPtr get_game_leaderboard(LoopbackServer &server, int entries, bool ascend = false)
{
    return LeaderboardPtr(
        r7net_get_leaderboard(server.query_url().c_str(), "vantle", "1.2", "normal", "0", entries, ascend));
}

// ---------------------------------------------------------------- query

TEST(R7NetLeaderboard, GameQueryAndFewerRowsThanAsked)
{
    LoopbackServer server;
    // The extra "e:f" contains the separator itself: only the first colon on a line divides the
    // field name from its value.
    server.answer(table({{"Ann", "1234", "x"}, {"Bob", "1000", ""}, {"Cy", "7", "e:f"}}));
    LeaderboardPtr board = get_game_leaderboard(server, 10);
    ASSERT_TRUE(board);
    EXPECT_EQ(server.targets().back(), query_path + "?" + game_identity + "&limit=10");
    EXPECT_STREQ(board->url, server.query_url().c_str());
    EXPECT_STREQ(board->game, "vantle");
    EXPECT_STREQ(board->option, "0");

    // `entries` now holds the number of rows received, not the ten that were requested.
    ASSERT_EQ(board->entries, 3);
    EXPECT_STREQ(board->entry[0]->name, "Ann");
    EXPECT_EQ(board->entry[0]->score, 1234);
    EXPECT_STREQ(board->entry[0]->extra, "x");
    EXPECT_STREQ(board->entry[1]->extra, "");
    EXPECT_STREQ(board->entry[2]->extra, "e:f");
    // The rows the server did not fill keep their creation values.
    for (int i = 3; i < 10; ++i) {
        EXPECT_STREQ(board->entry[i]->name, "") << "row " << i;
        EXPECT_EQ(board->entry[i]->score, -1) << "row " << i;
    }

    // An update asks for as many rows as the record currently counts, so the limit falls from 10
    // to 3.
    ASSERT_TRUE(r7net_update_leaderboard(board.get()));
    EXPECT_EQ(server.targets().back(), query_path + "?" + game_identity + "&limit=3");
    EXPECT_EQ(board->entries, 3);
}

TEST(R7NetLeaderboard, AscendingQueryAsksForIt)
{
    LoopbackServer server;
    server.answer(table({}));
    LeaderboardPtr board = get_game_leaderboard(server, 5, true);
    ASSERT_TRUE(board);
    // The ascending parameter goes before the limit, and the descending query above does not
    // contain it at all.
    EXPECT_EQ(server.targets().back(), query_path + "?" + game_identity + "&ascend=true&limit=5");
    EXPECT_EQ(board->entries, 0);
}

TEST(R7NetLeaderboard, QueryTextsAreEncoded)
{
    LoopbackServer server;
    server.answer(table({}));
    LeaderboardPtr board(
        r7net_get_leaderboard(server.query_url().c_str(), "my game", "1&2", "n\xc3\xa4", "0", 1, false));
    ASSERT_TRUE(board);
    // A raw "&" inside the version would start a new parameter, so it is sent as %26. The space
    // becomes %20, and the two UTF-8 bytes of the letter are encoded one by one.
    EXPECT_EQ(server.targets().back(),
              query_path + "?game=my%20game&version=1%262&mode=n%C3%A4&option=0&limit=1");
}

// An "Error" answer is the server refusing the query, which the record
// tells apart from a leaderboard that is only empty.
TEST(R7NetLeaderboard, ErrorAndAcknowledgementGiveZeroRows)
{
    LoopbackServer server;
    struct Case {
        const char *answer;
        bool refused;
    };
    for (const Case &c : {Case{"Error: unknown game", true}, Case{"Error", true}, Case{"ack", false},
                          Case{"Leaderboard\r\n\r\n", false}}) {
        server.answer(c.answer);
        LeaderboardPtr board = get_game_leaderboard(server, 10);
        // A refusal still yields a record; only the `refused` flag separates it from an
        // acknowledgement or an empty table.
        ASSERT_TRUE(board) << "answer: " << c.answer;
        EXPECT_EQ(board->entries, 0) << "answer: " << c.answer;
        EXPECT_EQ(board->refused, c.refused) << "answer: " << c.answer;
    }
    // Each update says it anew.
    server.answer(table({{"Ann", "5", ""}}));
    LeaderboardPtr board = get_game_leaderboard(server, 10);
    ASSERT_TRUE(board);
    server.answer("Error: the leaderboard is unavailable, try again later");
    // The update returns true although the server refused, because the answer could be parsed.
    // Callers have to look at `refused` as well.
    ASSERT_TRUE(r7net_update_leaderboard(board.get()));
    EXPECT_TRUE(board->refused);
    server.answer(table({{"Ann", "5", ""}}));
    ASSERT_TRUE(r7net_update_leaderboard(board.get()));
    EXPECT_FALSE(board->refused);
}

TEST(R7NetLeaderboard, RowsWithMissingFieldsKeepTheirValues)
{
    LoopbackServer server;
    server.answer(table({{"Ann", "5", "kept"}, {"Bob", "4", ""}}));
    LeaderboardPtr board = get_game_leaderboard(server, 2);
    ASSERT_TRUE(board);

    // The first block has only a name and the second only a score. Each block still counts as a
    // row, and whatever it omits keeps the value from the earlier answer: row 0 becomes Dee with
    // score 5, row 1 stays Bob with score 9.
    server.answer("Leaderboard\r\n\r\n name: Dee\r\n\r\n score: 9\r\n\r\n");
    ASSERT_TRUE(r7net_update_leaderboard(board.get()));
    ASSERT_EQ(board->entries, 2);
    EXPECT_STREQ(board->entry[0]->name, "Dee");
    EXPECT_EQ(board->entry[0]->score, 5);
    EXPECT_STREQ(board->entry[0]->extra, "kept");
    EXPECT_STREQ(board->entry[1]->name, "Bob");
    EXPECT_EQ(board->entry[1]->score, 9);
}

TEST(R7NetLeaderboard, ScoresReadLikeIntegers)
{
    struct Case {
        std::string input;
        int want;
    };
    // Leading blanks are skipped, reading stops at the first character that is not a digit, and
    // text without digits gives 0. The twenty-digit values exceed even a 64-bit integer, so they
    // check that clamping to the int range does not rest on a wider type.
    const std::vector<Case> cases = {
        {"0", 0},
        {"1234", 1234},
        {"-5", -5},
        {" 42", 42},
        {"7x", 7},
        {"abc", 0},
        {"", 0},
        {"2147483647", INT_MAX},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
    };
    std::vector<Row> rows;
    for (const Case &c : cases)
        rows.push_back({"n", c.input, ""});
    LoopbackServer server;
    server.answer(table(rows));
    // Exactly one row per case is requested, so row i of the record belongs to case i.
    LeaderboardPtr board = get_game_leaderboard(server, static_cast<int>(cases.size()));
    ASSERT_TRUE(board);
    ASSERT_EQ(board->entries, static_cast<int>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(board->entry[i]->score, cases[i].want) << "input: \"" << cases[i].input << "\"";
}

TEST(R7NetLeaderboard, OversizedAnswerStaysInsideTheRecord)
{
    LoopbackServer server;
    const std::string long_name(300, 'n');
    const std::string long_extra(1000, 'e');
    // 254 bytes, then a two-byte character that does not fit whole.
    const std::string split_name = std::string(254, 'a') + "\xc3\xa9" + "tail";
    // The server sends four rows although two are asked for, so the surplus rows must be ignored
    // instead of being written past the allocated ones.
    server.answer(table(
        {{long_name, "3", long_extra}, {split_name, "2", ""}, {"third", "1", ""}, {"fourth", "0", ""}}));

    LeaderboardPtr board = get_game_leaderboard(server, 2);
    ASSERT_TRUE(board);
    ASSERT_EQ(board->entries, 2);
    // A text field holds 255 bytes plus the terminator, so longer values are cut there.
    EXPECT_EQ(std::string(board->entry[0]->name), std::string(255, 'n'));
    EXPECT_EQ(std::string(board->entry[0]->extra), std::string(255, 'e'));
    // The two-byte character would need bytes 255 and 256. It is dropped whole, which leaves 254
    // bytes and no broken UTF-8.
    EXPECT_EQ(std::string(board->entry[1]->name), std::string(254, 'a'));

    // A record whose count was raised by hand still asks only for its rows.
    board->entries = 50;
    // The record remembers how many rows were allocated apart from `entries`, so the request is
    // capped at 2 and not 50.
    ASSERT_TRUE(r7net_update_leaderboard(board.get()));
    EXPECT_EQ(server.targets().back(), query_path + "?" + game_identity + "&limit=2");
    EXPECT_EQ(board->entries, 2);
}

TEST(R7NetLeaderboard, FailedUpdateLeavesRowsUnchanged)
{
    LoopbackServer server;
    server.answer(table({{"Ann", "5", "x"}}));
    LeaderboardPtr board = get_game_leaderboard(server, 10);
    ASSERT_TRUE(board);
    ASSERT_EQ(board->entries, 1);

    // This text is neither a keyword answer nor a table with an empty line after its heading, so
    // it cannot be parsed.
    server.answer("not an answer");
    EXPECT_FALSE(r7net_update_leaderboard(board.get()));
    int fd = -1;
    // An update connects to the URL stored in the record, so overwriting it redirects the next
    // request to the refusing port.
    std::snprintf(board->url, sizeof board->url, "%s", refusing_url(fd).c_str());
    EXPECT_FALSE(r7net_update_leaderboard(board.get()));
    close(fd);

    // Checked after both kinds of failure, the unreadable answer and the refused connection:
    // neither may touch the count or the rows.
    EXPECT_EQ(board->entries, 1);
    EXPECT_STREQ(board->entry[0]->name, "Ann");
    EXPECT_EQ(board->entry[0]->score, 5);
    EXPECT_FALSE(r7net_update_leaderboard(nullptr));
}

TEST(R7NetLeaderboard, CreationFailures)
{
    LoopbackServer server;
    server.answer(table({}));
    const std::string url = server.query_url();
    // 63 and 64 characters lie on either side of the limit: a game or mode text must leave room
    // for its terminator.
    const std::string text63(63, 'g');
    const std::string text64(64, 'g');
    // Padded to exactly 1024 characters, the shortest URL length that is expected to be rejected
    // here.
    const std::string url1024 = url + std::string(1024 - url.size(), 'u');

    EXPECT_FALSE(
        LeaderboardPtr(r7net_get_leaderboard(url.c_str(), text64.c_str(), "1.2", "normal", "0", 1, false)));
    EXPECT_FALSE(
        LeaderboardPtr(r7net_get_leaderboard(url.c_str(), "vantle", "1.2", text64.c_str(), "0", 1, false)));
    EXPECT_FALSE(
        LeaderboardPtr(r7net_get_leaderboard(url1024.c_str(), "vantle", "1.2", "normal", "0", 1, false)));
    EXPECT_FALSE(LeaderboardPtr(r7net_get_leaderboard(url.c_str(), nullptr, "1.2", "normal", "0", 1, false)));
    EXPECT_FALSE(LeaderboardPtr(r7net_get_leaderboard(nullptr, "vantle", "1.2", "normal", "0", 1, false)));
    EXPECT_FALSE(
        LeaderboardPtr(r7net_get_leaderboard(url.c_str(), "vantle", "1.2", "normal", "0", -1, false)));
    // This check has to precede the next creation, which succeeds and does send a request.
    EXPECT_TRUE(server.targets().empty()) << "nothing is sent for a record that cannot be made";

    EXPECT_TRUE(
        LeaderboardPtr(r7net_get_leaderboard(url.c_str(), text63.c_str(), "1.2", "normal", "0", 1, false)));

    server.answer("no empty line\r\n");
    // Creation includes the first query, so an unreadable answer leaves no record behind, not an
    // empty one.
    EXPECT_FALSE(get_game_leaderboard(server, 10));
    int fd = -1;
    const std::string refused = refusing_url(fd);
    EXPECT_FALSE(
        LeaderboardPtr(r7net_get_leaderboard(refused.c_str(), "vantle", "1.2", "normal", "0", 10, false)));
    close(fd);
}

TEST(R7NetLeaderboard, ClearAndDestroy)
{
    LoopbackServer server;
    server.answer(table({{"Ann", "5", ""}}));
    LeaderboardPtr board = get_game_leaderboard(server, 10);
    ASSERT_TRUE(board);
    r7net_clear_leaderboard(board.get());
    EXPECT_EQ(board->entries, 0);
    // Releasing the record (when `board` goes) must still release all ten
    // rows; the leak checker reports any that stay.
    r7net_clear_leaderboard(nullptr);
    // Both functions accept null, so cleanup code can call them without a check.
    r7net_destroy_leaderboard(nullptr);
}

// ---------------------------------------------------------------- upload

TEST(R7NetLeaderboard, UploadSendsSixOrSevenArguments)
{
    LoopbackServer server;
    const std::string url = server.insert_url();
    struct Case {
        const char *name;
        unsigned long score;
        const char *extra; // null: not sent
        std::string want;
    };
    // A null extra leaves the parameter out, while an empty one is sent as "extra=". The score
    // 4294967295 is the largest 32-bit unsigned value and would turn negative if it passed through
    // an int.
    const Case cases[] = {
        {"Ann", 1234, nullptr, "name=Ann&score=1234"},
        {"Ann Lee", 4294967295ul, "", "name=Ann%20Lee&score=4294967295&extra="},
        {"J\xc3\xbcrgen&Co", 0, "level 3&up", "name=J%C3%BCrgen%26Co&score=0&extra=level%203%26up"},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(r7net_upload_score(url.c_str(), "vantle", "1.2", "normal", "0", c.name, c.score, c.extra))
            << "name: " << c.name;
        // The upload puts the game's identity first in the same form as a query, followed by the
        // name, the score and the optional extra.
        EXPECT_EQ(server.targets().back(), insert_path + "?" + game_identity + "&" + c.want);
    }
}

TEST(R7NetLeaderboard, UploadIsTrueWhenAnAnswerWasParsed)
{
    LoopbackServer server;
    const std::string url = server.insert_url();
    struct Case {
        std::string answer;
        bool want;
    };
    // A keyword answer or a heading followed by an empty line can be parsed, so "Saved" with its
    // empty line counts while a bare "saved" does not. Parsing says nothing about acceptance: both
    // "Error" answers are true here as well.
    const Case cases[] = {
        {"ack", true},   {"Error: name too long", true},
        {"Error", true}, {"Saved\r\n\r\n", true},
        {"", false},     {"saved", false},
    };
    for (const Case &c : cases) {
        server.answer(c.answer);
        // Each answer goes through two uploads. The plain one reports whether the answer was
        // parsed, the second only whether it starts with "ack", so "Error" gives true and then
        // false.
        EXPECT_EQ(r7net_upload_score(url.c_str(), "vantle", "1.2", "normal", "0", "Ann", 5, nullptr), c.want)
            << "answer: " << c.answer;
        // Acknowledged only by "ack": an "Error" answer refused the score.
        EXPECT_EQ(
            r7net_upload_score_acknowledged(url.c_str(), "vantle", "1.2", "normal", "0", "Ann", 5, nullptr),
            c.answer.rfind("ack", 0) == 0)
            << "answer: " << c.answer;
    }

    int fd = -1;
    const std::string refused = refusing_url(fd);
    // With no connection there is no answer to parse, so both upload functions must return false.
    EXPECT_FALSE(r7net_upload_score(refused.c_str(), "vantle", "1.2", "normal", "0", "Ann", 5, nullptr));
    EXPECT_FALSE(
        r7net_upload_score_acknowledged(refused.c_str(), "vantle", "1.2", "normal", "0", "Ann", 5, nullptr));
    close(fd);
    // The server is still running, so these two failures come from the null name and the null URL
    // alone.
    EXPECT_FALSE(r7net_upload_score(url.c_str(), "vantle", "1.2", "normal", "0", nullptr, 5, nullptr));
    EXPECT_FALSE(r7net_upload_score(nullptr, "vantle", "1.2", "normal", "0", "Ann", 5, nullptr));
}

} // namespace
