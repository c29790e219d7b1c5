// The leaderboard server over real HTTP on loopback, against each storage
// backend: ranking, limits, hostile input, rate limiting and the health check.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <pqxx/pqxx>

#include "server/log.h"
#include "server/protocol.h"
#include "server/store.h"
#include "tests/support/act_later.h"
#include "tests/support/server_support.h"
#include "tests/support/stalling_proxy.h"
#include "vantle_version.h"

using namespace server_test;

namespace {

const std::string kQuery = "/r7net2/leaderboards/query.php";
const std::string kInsert = "/r7net2/leaderboards/insert.php";

Query board(const std::string &mode = "normal")
{
    return {{"game", "vantle"}, {"version", "1.2"}, {"mode", mode}, {"option", "0"}};
}

Query score_query(const std::string &name, const std::string &score, const std::string &mode = "normal")
{
    Query query = board(mode);
    query.emplace_back("name", name);
    query.emplace_back("score", score);
    return query;
}

Query plus(Query query, const std::string &key, const std::string &value)
{
    query.emplace_back(key, value);
    return query;
}

std::string shown(const Query &query)
{
    std::string text;
    for (const auto &[key, value] : query)
        text += key + "=" + leaderboard::printable(value) + " ";
    return text;
}

class ServerTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        leaderboard::set_log_level(leaderboard::LogLevel::warn);
        std::string skip;
        if (!db_.open(GetParam(), &skip))
            GTEST_SKIP() << skip;
    }

    // Rate limiting off unless a test asks for it.
    static leaderboard::ServiceConfig unlimited()
    {
        leaderboard::ServiceConfig config;
        config.inserts_per_minute = 0;
        config.threads = 4;
        return config;
    }

    void start(const leaderboard::ServiceConfig &config = unlimited())
    {
        server_ = std::make_unique<InProcessServer>(db_.database(), config);
        ASSERT_TRUE(server_->ok()) << server_->error();
    }

    // Sends one request and reads the answer; every answer must read cleanly.
    Answer send(const std::string &path, const Query &query, int want_status,
                const httplib::Headers &headers = {})
    {
        const std::string target = with_query(path, query);
        httplib::Result result = server_->get(target, headers);
        if (!result) {
            ADD_FAILURE() << "no answer to " << target;
            return {};
        }
        EXPECT_EQ(result->status, want_status) << "input: " << shown(query) << " body: " << result->body;
        const Answer answer = read_answer(result->body);
        EXPECT_NE(answer.kind, Answer::unparsable)
            << "input: " << shown(query) << " why: " << answer.why << " body: " << result->body;
        return answer;
    }

    void insert(const std::string &name, const std::string &score, const std::string &mode = "normal")
    {
        const Answer answer = send(kInsert, score_query(name, score, mode), 200);
        EXPECT_EQ(answer.kind, Answer::ack) << name;
    }

    std::vector<std::pair<std::string, std::string>> top(const Query &query)
    {
        const Answer answer = send(kQuery, query, 200);
        EXPECT_EQ(answer.kind, Answer::table);
        std::vector<std::pair<std::string, std::string>> rows;
        for (std::size_t i = 0; i < answer.entries.size(); ++i)
            rows.emplace_back(answer.field(i, "name"), answer.field(i, "score"));
        return rows;
    }

    TestDatabase db_;
    std::unique_ptr<InProcessServer> server_;
};

using Rows = std::vector<std::pair<std::string, std::string>>;

TEST_P(ServerTest, RanksHighestFirstAndTiesBySubmission)
{
    start();
    insert("fifty", "50");
    insert("hundred-first", "100");
    insert("seventy-five", "75");
    insert("hundred-second", "100");
    insert("zero", "0");
    insert("other-board", "1000", "hard");

    EXPECT_EQ(top(board()), (Rows{{"hundred-first", "100"},
                                  {"hundred-second", "100"},
                                  {"seventy-five", "75"},
                                  {"fifty", "50"},
                                  {"zero", "0"}}));
    EXPECT_EQ(top(plus(board(), "ascend", "true")), (Rows{{"zero", "0"},
                                                          {"fifty", "50"},
                                                          {"seventy-five", "75"},
                                                          {"hundred-first", "100"},
                                                          {"hundred-second", "100"}}));
    EXPECT_EQ(top(board("hard")), (Rows{{"other-board", "1000"}}));
    EXPECT_EQ(top(board("unknown")), Rows{});
}

// Answers are kept and reused while nothing is written: every write, by this
// server or by anyone else, must show in the very next query.
TEST_P(ServerTest, AQueryRightAfterAWriteShowsIt)
{
    start();
    const Query descending = plus(board(), "limit", "3");
    const Query ascending = plus(descending, "ascend", "true");
    Rows best;
    Rows worst;
    for (int round = 0; round < 6; ++round) {
        // Asked twice, so that the second answer may come from the cache.
        for (int again = 0; again < 2; ++again) {
            EXPECT_EQ(top(descending), best) << "round " << round;
            EXPECT_EQ(top(ascending), worst) << "round " << round;
            EXPECT_EQ(top(board("hard")), Rows{}) << "round " << round;
        }
        // Every new score is the best so far; even rounds go through the
        // server, odd ones straight into the database as another program
        // (or another server process) would.
        const std::string name = "round-" + std::to_string(round);
        const int score = 100 + round;
        if (round % 2 == 0)
            insert(name, std::to_string(score));
        else
            ASSERT_TRUE(db_.add_row({"vantle", "1.2", "normal", "0", name, score, ""}));
        best.insert(best.begin(), {name, std::to_string(score)});
        if (best.size() > 3)
            best.pop_back();
        if (worst.size() < 3)
            worst.emplace_back(name, std::to_string(score));
    }
    EXPECT_EQ(top(descending), best);
    EXPECT_EQ(top(ascending), worst);
}

TEST_P(ServerTest, ManyTiesKeepSubmissionOrder)
{
    start();
    for (int i = 0; i < 12; ++i)
        insert("tie-" + std::to_string(i), "25");
    const Rows rows = top(plus(board(), "limit", "12"));
    ASSERT_EQ(rows.size(), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(rows[i].first, "tie-" + std::to_string(i));
    const Rows ascending = top(plus(plus(board(), "limit", "12"), "ascend", "true"));
    ASSERT_EQ(ascending.size(), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(ascending[i].first, "tie-" + std::to_string(i)) << "ascending, ties still earliest first";
}

TEST_P(ServerTest, LimitBounds)
{
    start();
    for (int i = 0; i < 105; ++i)
        insert("p" + std::to_string(i), std::to_string(i));
    struct Case {
        std::string limit; // empty: not sent
        std::size_t rows;
    };
    const Case cases[] = {{"", 10},     {"1", 1},     {"10", 10},   {"99", 99},
                          {"100", 100}, {"101", 100}, {"5000", 100}};
    for (const Case &c : cases) {
        const Query query = c.limit.empty() ? board() : plus(board(), "limit", c.limit);
        const Rows rows = top(query);
        ASSERT_EQ(rows.size(), c.rows) << "limit: " << c.limit;
        EXPECT_EQ(rows.front(), (std::pair<std::string, std::string>{"p104", "104"})) << "limit: " << c.limit;
    }
    for (const char *limit : {"0", "-1", "ten", "", "1e2", "18446744073709551616"}) {
        const Answer answer = send(kQuery, plus(board(), "limit", limit), 400);
        EXPECT_EQ(answer.kind, Answer::error) << "limit: " << limit;
    }
}

TEST_P(ServerTest, HostileButValidTextIsStoredVerbatim)
{
    start();
    const std::vector<std::string> texts = {
        "Robert'); DROP TABLE scores;--",
        "' OR '1'='1",
        "\"; DELETE FROM scores; --",
        "%s%s%n%x",
        "<script>alert(1)</script>",
        "a&b=c?d#e",
        "name: forged",
        "Error: fake",
        "\xE2\x80\xAE\xF0\x9F\x98\x80 \xC3\xA9",
        "back\\slash 100%",
    };
    const char *const keys[] = {"game", "version", "mode", "option", "name", "extra"};
    std::vector<StoredRow> expected;
    for (const std::string &text : texts) {
        for (const char *key : keys) {
            Query query = score_query("n", "7");
            query.emplace_back("extra", "");
            for (auto &[k, v] : query)
                if (k == key)
                    v = text;
            const Answer answer = send(kInsert, query, 200);
            EXPECT_EQ(answer.kind, Answer::ack) << "input: " << shown(query);
            StoredRow row{"vantle", "1.2", "normal", "0", "n", 7, ""};
            std::string *field = key == std::string("game")      ? &row.game
                                 : key == std::string("version") ? &row.version
                                 : key == std::string("mode")    ? &row.mode
                                 : key == std::string("option")  ? &row.option
                                 : key == std::string("name")    ? &row.name
                                                                 : &row.extra;
            *field = text;
            expected.push_back(row);

            // The board named by the hostile text answers with exactly that row.
            Query lookup = {{"game", row.game},
                            {"version", row.version},
                            {"mode", row.mode},
                            {"option", row.option},
                            {"limit", "100"}};
            const Answer table = send(kQuery, lookup, 200);
            ASSERT_EQ(table.kind, Answer::table) << "input: " << shown(lookup);
            ASSERT_FALSE(table.entries.empty()) << "input: " << shown(lookup);
            const std::size_t last = table.entries.size() - 1;
            EXPECT_EQ(table.field(last, "name"), row.name) << "input: " << shown(query);
            EXPECT_EQ(table.field(last, "extra"), row.extra) << "input: " << shown(query);
        }
    }
    const std::vector<StoredRow> stored = db_.rows();
    ASSERT_EQ(stored.size(), expected.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].game, expected[i].game) << "row " << i;
        EXPECT_EQ(stored[i].version, expected[i].version) << "row " << i;
        EXPECT_EQ(stored[i].mode, expected[i].mode) << "row " << i;
        EXPECT_EQ(stored[i].option, expected[i].option) << "row " << i;
        EXPECT_EQ(stored[i].name, expected[i].name) << "row " << i;
        EXPECT_EQ(stored[i].extra, expected[i].extra) << "row " << i;
    }
}

TEST_P(ServerTest, BadInputIsRefusedAndNothingStored)
{
    start();
    insert("existing", "10");
    const std::string too_long_board(64, 'x');
    const std::string too_long_name(256, 'n');
    struct Case {
        std::string key; // argument to change; "-key" drops it, "+key" adds a second one
        std::string value;
    };
    const Case cases[] = {
        {"name", "Ann\r\n\r\n name: forged\r\n score: 999999\r\n extra: \r\n"},
        {"name", "Ann\r"},
        {"name", "\nAnn"},
        {"extra", "x\r\ny"},
        {"game", "vantle\r\n"},
        {"version", "1.2\n"},
        {"mode", "normal\r"},
        {"option", std::string("0\0", 2)},
        {"name", std::string("A\0nn", 4)},
        {"name", "\x1B[2J"},
        {"name", "\xC2\x85"},
        {"name", ""},
        {"game", ""},
        {"name", too_long_name},
        {"extra", too_long_name},
        {"game", too_long_board},
        {"version", too_long_board},
        {"mode", too_long_board},
        {"option", too_long_board},
        {"name", "\xC3\x28"},
        {"name", "\xED\xA0\x80"},
        {"extra", "\xFF\xFE"},
        {"game", "\xC0\xAF"},
        {"score", "-1"},
        {"score", "-2147483648"},
        {"score", "2147483648"},
        {"score", "9223372036854775808"},
        {"score", "18446744073709551616"},
        {"score", "99999999999999999999999999999"},
        {"score", "12abc"},
        {"score", "abc"},
        {"score", ""},
        {"score", " 5"},
        {"score", "5; DROP TABLE scores"},
        {"score", "1 OR 1=1"},
        {"score", "0x7fffffff"},
        {"score", "1.0"},
        {"-game", ""},
        {"-version", ""},
        {"-mode", ""},
        {"-option", ""},
        {"-name", ""},
        {"-score", ""},
        {"+name", "Mallory"},
        {"+score", "999999"},
        {"+game", "other"},
    };
    for (const Case &c : cases) {
        Query query = score_query("Ann", "20");
        if (c.key[0] == '-') {
            std::erase_if(query, [&](const auto &kv) { return kv.first == c.key.substr(1); });
        } else if (c.key[0] == '+') {
            query.emplace_back(c.key.substr(1), c.value);
        } else {
            for (auto &[k, v] : query)
                if (k == c.key)
                    v = c.value;
            if (c.key == "extra")
                query.emplace_back("extra", c.value);
        }
        const Answer answer = send(kInsert, query, 400);
        EXPECT_EQ(answer.kind, Answer::error) << "input: " << shown(query);
        EXPECT_FALSE(answer.message.empty()) << "input: " << shown(query);
    }
    // Queries with bad board texts are refused the same way.
    for (const Case &c : cases) {
        if (c.key != "game" && c.key != "version" && c.key != "mode" && c.key != "option")
            continue;
        Query query = board();
        for (auto &[k, v] : query)
            if (k == c.key)
                v = c.value;
        EXPECT_EQ(send(kQuery, query, 400).kind, Answer::error) << "input: " << shown(query);
    }

    const std::vector<StoredRow> stored = db_.rows();
    ASSERT_EQ(stored.size(), 1u) << "a refused request stored something";
    EXPECT_EQ(stored[0].name, "existing");
    EXPECT_EQ(top(board()), (Rows{{"existing", "10"}}));
    EXPECT_EQ(db_.integrity(), "ok");
}

TEST_P(ServerTest, ScoresAtTheEdges)
{
    start();
    insert("zero", "0");
    insert("int-max", "2147483647");
    EXPECT_EQ(top(board()), (Rows{{"int-max", "2147483647"}, {"zero", "0"}}));

    // A host that raises the ceiling gets the full stored range back exactly.
    server_.reset();
    leaderboard::ServiceConfig config = unlimited();
    config.limits.max_score = leaderboard::max_stored_score;
    start(config);
    insert("huge", "9223372036854775807");
    insert("bigger-than-int", "4294967296");
    EXPECT_EQ(top(board()), (Rows{{"huge", "9223372036854775807"},
                                  {"bigger-than-int", "4294967296"},
                                  {"int-max", "2147483647"},
                                  {"zero", "0"}}));
    EXPECT_EQ(send(kInsert, score_query("too-big", "9223372036854775808"), 400).kind, Answer::error);
}

TEST_P(ServerTest, RateLimitAnswers429AndStoresNothing)
{
    leaderboard::ServiceConfig config = unlimited();
    config.inserts_per_minute = 3;
    config.behind_proxy = true;
    start(config);
    const httplib::Headers first = {{"X-Real-IP", "203.0.113.7"}};
    const httplib::Headers second = {{"X-Real-IP", "203.0.113.8"}};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(send(kInsert, score_query("burst" + std::to_string(i), "5"), 200, first).kind, Answer::ack);
    const Answer refused = send(kInsert, score_query("one-too-many", "5"), 429, first);
    EXPECT_EQ(refused.kind, Answer::error);
    EXPECT_EQ(send(kInsert, score_query("someone-else", "5"), 200, second).kind, Answer::ack);
    // Queries are not limited.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(send(kQuery, board(), 200, first).kind, Answer::table);

    std::set<std::string> names;
    for (const StoredRow &row : db_.rows())
        names.insert(row.name);
    EXPECT_EQ(names, (std::set<std::string>{"burst0", "burst1", "burst2", "someone-else"}));
}

// One IPv6 host may take any address of its /64: the limit is the
// network's, or a client would have 2^64 of them.
TEST_P(ServerTest, RateLimitCountsAnIpv6NetworkAsOneClient)
{
    leaderboard::ServiceConfig config = unlimited();
    config.inserts_per_minute = 2;
    config.behind_proxy = true;
    start(config);
    const auto from = [](const char *address) { return httplib::Headers{{"X-Real-IP", address}}; };
    EXPECT_EQ(send(kInsert, score_query("first", "5"), 200, from("2001:db8:1:2::7")).kind, Answer::ack);
    EXPECT_EQ(send(kInsert, score_query("second", "5"), 200, from("2001:db8:1:2:aaaa::8")).kind, Answer::ack);
    EXPECT_EQ(send(kInsert, score_query("same-network", "5"), 429, from("2001:db8:1:2:ffff::9")).kind,
              Answer::error);
    EXPECT_EQ(send(kInsert, score_query("next-network", "5"), 200, from("2001:db8:1:3::7")).kind,
              Answer::ack);

    std::set<std::string> names;
    for (const StoredRow &row : db_.rows())
        names.insert(row.name);
    EXPECT_EQ(names, (std::set<std::string>{"first", "second", "next-network"}));
}

TEST_P(ServerTest, ConcurrentInsertsAreAllStored)
{
    start();
    constexpr int kThreads = 6;
    constexpr int kEach = 15;
    std::atomic<int> acknowledged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", server_->port());
            client.set_read_timeout(30);
            for (int i = 0; i < kEach; ++i) {
                const std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
                const auto result =
                    client.Get(with_query(kInsert, score_query(name, std::to_string(i))).c_str());
                if (result && result->status == 200 && result->body == "ack")
                    ++acknowledged;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(acknowledged.load(), kThreads * kEach);
    EXPECT_EQ(db_.rows().size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(db_.integrity(), "ok");
}

TEST_P(ServerTest, IdleConnectionsDoNotHoldUpAQuery)
{
    start();
    insert("someone", "10");
    // Ten times as many idle connections as the server has workers, from
    // other client addresses: half of them sent nothing yet, half finished a
    // request and keep the connection alive.
    constexpr int kIdle = 40;
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < kIdle; ++i) {
        idle.push_back(
            std::make_unique<RawConnection>(server_->port(), "127.0.0." + std::to_string(2 + i % 4)));
        ASSERT_TRUE(idle.back()->ok()) << "connection " << i;
        if (i % 2 == 1) {
            ASSERT_TRUE(idle.back()->send("GET /health HTTP/1.1\r\nHost: t\r\n\r\n"));
            ASSERT_EQ(status_of(idle.back()->read_answer()), 200) << "connection " << i;
        }
    }
    EXPECT_EQ(top(board()), (Rows{{"someone", "10"}}));
    insert("another", "5");
    // Still open: the answers above did not wait for idle connections to be
    // dropped.
    for (int i = 0; i < kIdle; ++i)
        EXPECT_TRUE(idle[i]->still_open()) << "connection " << i;
}

// Kept answers are looked up while other clients write, on SQLite right on
// the I/O threads: each writer stores scores on its own board through one
// connection and reads them back through another, and must see every score
// it was told is stored; readers meanwhile keep asking for a board that
// nobody writes to and must keep getting its one row.
TEST_P(ServerTest, ConcurrentQueriesAndInsertsReadTheirWrites)
{
    start();
    insert("still", "7", "quiet");
    constexpr int kWriters = 3;
    constexpr int kReaders = 2;
    constexpr int kEach = 8;
    std::atomic<int> writing{kWriters};
    std::vector<std::string> failures(kWriters + kReaders);
    std::vector<std::thread> threads;
    for (int t = 0; t < kWriters; ++t) {
        threads.emplace_back([&, t] {
            httplib::Client writer("127.0.0.1", server_->port());
            httplib::Client reader("127.0.0.1", server_->port());
            writer.set_read_timeout(30);
            reader.set_read_timeout(30);
            const std::string mode = "writer" + std::to_string(t);
            const std::string asked = with_query(kQuery, plus(board(mode), "limit", "100"));
            for (int i = 0; i < kEach && failures[t].empty(); ++i) {
                // Asked before and after: the first answer may be kept, and
                // the one after the insert must not be that one.
                reader.Get(asked.c_str());
                const auto stored =
                    writer.Get(with_query(kInsert, score_query("s" + std::to_string(i), "1", mode)).c_str());
                if (!stored || stored->body != "ack") {
                    failures[t] = "insert " + std::to_string(i) + " not acknowledged";
                    break;
                }
                for (int again = 0; again < 2; ++again) {
                    const auto result = reader.Get(asked.c_str());
                    const Answer answer = result ? read_answer(result->body) : Answer{};
                    if (answer.kind != Answer::table ||
                        answer.entries.size() != static_cast<std::size_t>(i + 1))
                        failures[t] = "after insert " + std::to_string(i) + " the board showed " +
                                      (result ? result->body : std::string("no answer"));
                }
            }
            --writing;
        });
    }
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&, r] {
            httplib::Client reader("127.0.0.1", server_->port());
            reader.set_read_timeout(30);
            const std::string asked = with_query(kQuery, board("quiet"));
            while (writing > 0 && failures[kWriters + r].empty()) {
                const auto result = reader.Get(asked.c_str());
                const Answer answer = result ? read_answer(result->body) : Answer{};
                if (answer.kind != Answer::table || answer.entries.size() != 1 ||
                    answer.field(0, "name") != "still")
                    failures[kWriters + r] = result ? result->body : std::string("no answer");
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (std::size_t i = 0; i < failures.size(); ++i)
        EXPECT_EQ(failures[i], "") << (i < kWriters ? "writer " : "reader ") << i;
    EXPECT_EQ(db_.rows().size(), static_cast<std::size_t>(1 + kWriters * kEach));
}

// The store's version, read while the caller waits and (PostgreSQL) read
// later for callers that must not wait: it changes with every commit, from
// this store or from outside, and a later read is answered exactly once,
// even for callers still waiting when the store closes.
// The newest transaction a PostgreSQL snapshot "xmin:xmax:in-progress" sees.
unsigned long long snapshot_xmax(const std::string &snapshot)
{
    const std::size_t first = snapshot.find(':');
    const std::size_t second = snapshot.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos)
        return 0;
    return std::strtoull(snapshot.substr(first + 1, second - first - 1).c_str(), nullptr, 10);
}

TEST_P(ServerTest, TheVersionChangesWithEveryCommitAndLaterReadsAnswerOnce)
{
    std::string error;
    leaderboard::Store *store = leaderboard::open_store(db_.database(), 2, &error);
    ASSERT_NE(store, nullptr) << error;
    std::mutex mutex;
    std::condition_variable answered;
    std::vector<std::string> later; // "ok:<version>" or "failed:<why>", in order of answer
    const auto ask_later = [&] {
        return leaderboard::store_version_later(store, [&](const leaderboard::VersionRead &read) {
            std::lock_guard lock(mutex);
            later.push_back((read.ok ? "ok:" : "failed:") + read.text);
            answered.notify_all();
        });
    };
    // The version as both ways read it now; the later read is waited for.
    const auto read_both = [&] {
        const leaderboard::VersionRead read = leaderboard::store_version(store);
        EXPECT_TRUE(read.ok) << read.text;
        const std::string now = read.text;
        if (leaderboard::store_version_is_quick(store)) {
            EXPECT_FALSE(ask_later()); // reading now never waits: nothing to read later
            return now;
        }
        std::unique_lock lock(mutex);
        const std::size_t before = later.size();
        lock.unlock();
        EXPECT_TRUE(ask_later());
        lock.lock();
        EXPECT_TRUE(answered.wait_for(lock, std::chrono::seconds(30), [&] { return later.size() > before; }));
        // PostgreSQL's version is the whole cluster's snapshot,
        // "xmin:xmax:in-progress", and other tests commit in the same cluster
        // meanwhile: the later read may be newer than the immediate one,
        // never older.
        const std::string prefix = "ok:";
        EXPECT_EQ(later.back().compare(0, prefix.size(), prefix), 0) << later.back();
        EXPECT_GE(snapshot_xmax(later.back().substr(prefix.size())), snapshot_xmax(now))
            << later.back() << " " << now;
        return now;
    };
    const std::string first = read_both();
    // Nothing committed; on a shared PostgreSQL cluster other tests may have.
    if (leaderboard::store_version_is_quick(store)) {
        EXPECT_EQ(read_both(), first);
    }
    leaderboard::InsertRequest score;
    score.board = {"vantle", "1.2", "normal", "0"};
    score.name = "stored";
    score.score = 5;
    ASSERT_TRUE(leaderboard::store_insert(store, score, &error)) << error;
    const std::string second = read_both();
    EXPECT_NE(second, first);
    ASSERT_TRUE(db_.add_row({"vantle", "1.2", "normal", "0", "outside", 6, ""}));
    EXPECT_NE(read_both(), second);

    // Many asking at once, then the store closes with some perhaps still
    // waiting: each is answered once.
    constexpr int kAsking = 50;
    std::size_t answered_before = 0;
    {
        std::lock_guard lock(mutex);
        answered_before = later.size();
    }
    int asked = 0;
    for (int i = 0; i < kAsking; ++i)
        asked += ask_later() ? 1 : 0;
    leaderboard::close_store(store);
    std::lock_guard lock(mutex);
    EXPECT_EQ(later.size(), answered_before + static_cast<std::size_t>(asked));
}

// Scores queued without waiting: each caller is told once, in the order
// queued, and closing the store first commits everything still queued, so no
// score a client is waiting on is dropped at shutdown.
TEST_P(ServerTest, QueuedInsertsAreAnsweredOnceAndCommittedBeforeTheStoreCloses)
{
    std::string error;
    leaderboard::Store *store = leaderboard::open_store(db_.database(), 2, &error);
    ASSERT_NE(store, nullptr) << error;
    // More than one transaction takes, so several batches are still queued
    // when the store closes.
    constexpr int kQueued = 600;
    // Text that a batch built by hand could split or mangle rides in the
    // batches too: quotes, separators, braces, backslashes, "NULL", empty.
    const std::vector<std::string> awkward = {
        "", "NULL", "a'b", "a\"b", "a,b", "{a}", "(a), (b)", "\\", "$1", "ü 漢", "a;DROP TABLE scores"};
    const auto name_of = [&](int i) {
        return "q" + std::to_string(i) + awkward[static_cast<std::size_t>(i) % awkward.size()];
    };
    std::mutex mutex;
    std::vector<int> answered; // by index, in the order told
    std::vector<std::string> refused;
    for (int i = 0; i <= kQueued; ++i) {
        leaderboard::InsertRequest score;
        score.board = {"vantle", "1.2", "normal", "0"};
        score.name = name_of(i);
        score.extra = awkward[static_cast<std::size_t>(i) % awkward.size()];
        // The last one is out of range: refused at once, nothing stored.
        score.score = i < kQueued ? static_cast<std::uint64_t>(i) : leaderboard::max_stored_score + 1;
        leaderboard::store_insert_later(store, score, [&, i](bool ok, const std::string &why) {
            std::lock_guard lock(mutex);
            if (ok)
                answered.push_back(i);
            else
                refused.push_back(std::to_string(i) + ": " + why);
        });
    }
    leaderboard::close_store(store);

    std::lock_guard lock(mutex);
    EXPECT_EQ(refused, std::vector<std::string>{std::to_string(kQueued) + ": score out of range"});
    ASSERT_EQ(answered.size(), static_cast<std::size_t>(kQueued));
    // One committer on SQLite answers strictly in order; PostgreSQL's
    // committers may overlap, but each score is told exactly once.
    std::vector<int> sorted = answered;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    if (!db_.is_postgres()) {
        EXPECT_TRUE(std::is_sorted(answered.begin(), answered.end()));
    }
    // Every score stored once; on SQLite also in the order queued.
    std::vector<std::string> stored;
    for (const StoredRow &row : db_.rows())
        stored.push_back(row.name + "|" + std::to_string(row.score) + "|" + row.extra);
    std::vector<std::string> queued;
    for (int i = 0; i < kQueued; ++i)
        queued.push_back(name_of(i) + "|" + std::to_string(i) + "|" +
                         awkward[static_cast<std::size_t>(i) % awkward.size()]);
    if (db_.is_postgres()) {
        std::sort(stored.begin(), stored.end());
        std::sort(queued.begin(), queued.end());
    }
    EXPECT_EQ(stored, queued);
}

// A caller's callback that throws loses its own answer only: the store's
// thread that called it goes on serving everyone else.
TEST_P(ServerTest, AThrowingCallbackLosesOnlyItsOwnAnswer)
{
    std::string error;
    leaderboard::Store *store = leaderboard::open_store(db_.database(), 2, &error);
    ASSERT_NE(store, nullptr) << error;
    leaderboard::InsertRequest score;
    score.board = {"vantle", "1.2", "normal", "0"};
    score.name = "thrower";
    leaderboard::store_insert_later(
        store, score, [](bool, const std::string &) { throw std::runtime_error("caller's fault"); });
    score.name = "next";
    EXPECT_TRUE(leaderboard::store_insert(store, score, &error)) << error;
    if (!leaderboard::store_version_is_quick(store)) {
        ASSERT_TRUE(leaderboard::store_version_later(
            store, [](const leaderboard::VersionRead &) { throw std::runtime_error("caller's fault"); }));
        std::mutex mutex;
        std::condition_variable answered;
        bool told = false;
        ASSERT_TRUE(leaderboard::store_version_later(store, [&](const leaderboard::VersionRead &) {
            std::lock_guard lock(mutex);
            told = true;
            answered.notify_all();
        }));
        std::unique_lock lock(mutex);
        EXPECT_TRUE(answered.wait_for(lock, std::chrono::seconds(30), [&] { return told; }));
    }
    leaderboard::close_store(store);
    std::vector<std::string> names;
    for (const StoredRow &row : db_.rows())
        names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"thrower", "next"}));
}

// Only a PostgreSQL server can drop the connections from outside.
class ServerPostgresTest : public ServerTest {};

TEST_P(ServerPostgresTest, RecoversWhenTheDatabaseDropsItsConnections)
{
    start();
    insert("before", "1");
    EXPECT_EQ(top(board()).size(), 1u);
    ASSERT_GT(db_.drop_connections(), 0);
    // Not one request fails: a connection lost before its commit is
    // replaced and the call made again.
    insert("after", "2");
    ASSERT_GT(db_.drop_connections(), 0);
    EXPECT_EQ(top(board()), (Rows{{"after", "2"}, {"before", "1"}}));
    ASSERT_GT(db_.drop_connections(), 0);
    httplib::Result health = server_->get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

using StoreHandle = std::unique_ptr<leaderboard::Store, void (*)(leaderboard::Store *)>;

// A store that gives the database one second to answer each call.
StoreHandle open_impatient_store(const std::string &database, int connections, std::string *error)
{
    return StoreHandle(leaderboard::open_store(database, connections, error, std::chrono::seconds(1)),
                       leaderboard::close_store);
}

// The test's database behind a proxy that can stall it, and an impatient
// store that reaches the database only through the proxy. Null when
// PostgreSQL is not reached through a unix socket here.
struct StallableStore {
    TempDir dir;
    std::unique_ptr<StallingProxy> proxy;
    StoreHandle store{nullptr, leaderboard::close_store};
    std::string error;
};

std::unique_ptr<StallableStore> stallable_store(TestDatabase &db, int connections)
{
    const std::string socket = db.postgres_socket();
    if (socket.empty())
        return nullptr;
    auto stallable = std::make_unique<StallableStore>();
    stallable->proxy =
        std::make_unique<StallingProxy>(socket, stallable->dir.path() + socket.substr(socket.rfind('/')));
    if (stallable->proxy->ok())
        stallable->store =
            open_impatient_store(db.database_in(stallable->dir.path()), connections, &stallable->error);
    else
        stallable->error = "the proxy cannot listen";
    return stallable;
}

leaderboard::InsertRequest a_score(const std::string &name, std::uint64_t points)
{
    leaderboard::InsertRequest score;
    score.board = {"vantle", "1.2", "normal", "0"};
    score.name = name;
    score.score = points;
    return score;
}

// One call to the store, by name: true with nothing in *error, or false
// with the reason.
struct StoreCall {
    const char *name;
    std::function<bool(std::string *error)> run;
};

struct CallOutcome {
    bool finished = false;
    bool ok = false;
    std::string error;
};

// Makes every call at once, each on a thread of its own, and waits for all.
// A call still running after `limit` is left unfinished in its outcome, and
// the database let go so that it can return: a call that would hang fails
// the test instead of hanging it.
std::vector<CallOutcome> call_all(const std::vector<StoreCall> &calls, std::chrono::seconds limit,
                                  StallingProxy &proxy)
{
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<CallOutcome> outcomes(calls.size());
    std::size_t running = calls.size();
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < calls.size(); ++i)
        threads.emplace_back([&, i] {
            std::string error;
            const bool ok = calls[i].run(&error);
            std::lock_guard lock(mutex);
            outcomes[i] = {true, ok, error};
            --running;
            finished.notify_all();
        });
    std::vector<CallOutcome> seen;
    {
        std::unique_lock lock(mutex);
        finished.wait_for(lock, limit, [&] { return running == 0; });
        seen = outcomes;
    }
    proxy.stall(false);
    for (std::thread &thread : threads)
        thread.join();
    return seen;
}

// A database that stops answering, frozen or behind a network gone quiet:
// each call fails once its time is up, where it used to wait for good, and
// so did every request and the server's shutdown behind it. Once the
// database answers again, so does the store, on new connections.
TEST_P(ServerPostgresTest, ADatabaseThatStopsAnsweringFailsEachCallInTime)
{
    // A connection for each call below, so that none waits for another's.
    constexpr int kConnections = 8;
    const std::unique_ptr<StallableStore> stallable = stallable_store(db_, kConnections);
    if (!stallable)
        GTEST_SKIP() << "PostgreSQL is not reached through a unix socket here";
    ASSERT_TRUE(stallable->store) << stallable->error;
    StallingProxy &proxy = *stallable->proxy;
    const StoreHandle &store = stallable->store;
    std::string error;
    const leaderboard::InsertRequest score = a_score("before", 1);
    ASSERT_TRUE(leaderboard::store_insert(store.get(), score, &error)) << error;
    leaderboard::QueryRequest top;
    top.board = score.board;
    top.limit = 10;
    std::vector<leaderboard::Row> rows;
    ASSERT_TRUE(leaderboard::store_query(store.get(), top, &rows, &error)) << error;
    const leaderboard::VersionRead version = leaderboard::store_version(store.get());
    ASSERT_TRUE(version.ok) << version.text;

    // Some calls find a connection opened before, the others open one now.
    // A version read says that it failed for want of an answer, so that a
    // query waiting on it is refused at once instead of asking again.
    std::atomic<bool> version_unanswered{false};
    std::atomic<bool> later_unanswered{false};
    leaderboard::Store *const s = store.get();
    const std::vector<StoreCall> calls = {
        {"insert", [&](std::string *e) { return leaderboard::store_insert(s, a_score("during", 3), e); }},
        {"query",
         [&](std::string *e) {
             std::vector<leaderboard::Row> found;
             return leaderboard::store_query(s, top, &found, e);
         }},
        {"page",
         [&](std::string *e) {
             std::vector<leaderboard::PlacedRow> found;
             bool more = false;
             return leaderboard::store_page(s, top, 0, &found, &more, e);
         }},
        {"boards",
         [&](std::string *e) {
             std::vector<leaderboard::BoardSummary> boards;
             bool truncated = false;
             return leaderboard::store_list_boards(s, &boards, &truncated, e);
         }},
        {"take token",
         [&](std::string *e) {
             bool allowed = false;
             return leaderboard::store_take_token(s, "127.0.0.9", 30, &allowed, e);
         }},
        {"version",
         [&](std::string *e) {
             const leaderboard::VersionRead now = leaderboard::store_version(s);
             *e = now.ok ? "" : now.text;
             version_unanswered = now.unanswered;
             return now.ok;
         }},
        {"version later",
         [&](std::string *e) {
             std::promise<leaderboard::VersionRead> read;
             if (!leaderboard::store_version_later(
                     s, [&](const leaderboard::VersionRead &outcome) { read.set_value(outcome); }))
                 return true; // never read later: counts as a wrong answer below
             const leaderboard::VersionRead later = read.get_future().get();
             *e = later.ok ? "" : later.text;
             later_unanswered = later.unanswered;
             return later.ok;
         }},
        {"ping", [&](std::string *e) { return leaderboard::store_ping(s, e); }},
    };
    proxy.stall(true);
    // Far longer than the time-out, a cut, and a new connection's time-out
    // after them: only a call that waits for good takes this long.
    const std::vector<CallOutcome> outcomes = call_all(calls, std::chrono::seconds(60), proxy);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_TRUE(outcomes[i].finished) << calls[i].name << " still waited when the database was let go";
        EXPECT_FALSE(outcomes[i].ok) << calls[i].name;
        EXPECT_FALSE(outcomes[i].error.empty()) << calls[i].name;
    }
    EXPECT_TRUE(version_unanswered);
    EXPECT_TRUE(later_unanswered);

    // The database answers again: the store works as before.
    EXPECT_TRUE(leaderboard::store_insert(store.get(), a_score("after", 2), &error)) << error;
    ASSERT_TRUE(leaderboard::store_query(store.get(), top, &rows, &error)) << error;
    std::vector<std::string> names;
    for (const leaderboard::Row &row : rows)
        names.push_back(row.name);
    // The insert cut while it waited was never acknowledged; its bytes may
    // still have reached the database once it was let go.
    std::erase(names, "during");
    EXPECT_EQ(names, (std::vector<std::string>{"after", "before"}));
    EXPECT_TRUE(leaderboard::store_ping(store.get(), &error)) << error;
}

// The version is read once for everyone asking at the time, and a caller
// only takes a read that began after it asked, so that it sees every commit
// acknowledged before. But a read the database left unanswered is the
// answer for those who asked while it ran as well, whether a caller that
// waits (a worker) or the version thread took it: they have waited through
// it, and a read of their own would wait a whole time-out more (the same
// reason again, here from opening a new connection).
TEST_P(ServerPostgresTest, WhoAsksDuringAnUnansweredVersionReadIsToldOfIt)
{
    using Read = leaderboard::VersionRead;
    const auto later = [](leaderboard::Store *store) {
        auto read = std::make_shared<std::promise<Read>>();
        EXPECT_TRUE(leaderboard::store_version_later(store, [read](const Read &r) { read->set_value(r); }));
        return read->get_future();
    };
    const auto now = [](leaderboard::Store *store) {
        return std::async(std::launch::async, [store] { return leaderboard::store_version(store); });
    };
    for (const bool first_waits : {false, true}) {
        SCOPED_TRACE(first_waits ? "a caller that waits takes the read"
                                 : "the version thread takes the read");
        const std::unique_ptr<StallableStore> stallable = stallable_store(db_, 2);
        if (!stallable)
            GTEST_SKIP() << "PostgreSQL is not reached through a unix socket here";
        ASSERT_TRUE(stallable->store) << stallable->error;
        leaderboard::Store *const store = stallable->store.get();
        ASSERT_TRUE(leaderboard::store_version(store).ok);

        stallable->proxy->stall(true);
        r7f_test::ActLater let_go(std::chrono::seconds(60), [&] { stallable->proxy->stall(false); });
        std::future<Read> first = first_waits ? now(store) : later(store);
        // Well within the first read's time-out and cut.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::future<Read> asked_later = later(store);
        std::future<Read> asked_now = now(store);
        const Read earlier = first.get();
        EXPECT_FALSE(earlier.ok);
        EXPECT_TRUE(earlier.unanswered) << earlier.text;
        for (const Read &read : {asked_later.get(), asked_now.get()}) {
            EXPECT_FALSE(read.ok);
            EXPECT_TRUE(read.unanswered) << read.text;
            EXPECT_EQ(read.text, earlier.text);
        }
        EXPECT_FALSE(let_go.acted());
    }
}

// A database that answers, but cannot finish a statement in time (here an
// insert waits for a lock another program holds): the database stops the
// statement itself, so a score refused now is not stored later behind the
// caller's back, and the connection goes on serving.
TEST_P(ServerPostgresTest, AStatementNotFinishedInTimeIsStoppedNotLeftToCommitLater)
{
    std::string error;
    const StoreHandle store = open_impatient_store(db_.database(), 1, &error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(leaderboard::store_insert(store.get(), a_score("before", 1), &error)) << error;
    {
        // Writes wait for this lock; reads do not.
        pqxx::connection other(db_.database());
        pqxx::work holding(other);
        holding.exec("LOCK TABLE scores IN SHARE MODE");
        EXPECT_FALSE(leaderboard::store_insert(store.get(), a_score("refused", 2), &error));
        EXPECT_NE(error.find("statement timeout"), std::string::npos) << error;
        leaderboard::QueryRequest top;
        top.board = a_score("", 0).board;
        top.limit = 10;
        std::vector<leaderboard::Row> rows;
        EXPECT_TRUE(leaderboard::store_query(store.get(), top, &rows, &error)) << error;
        EXPECT_EQ(rows.size(), 1u);
    }
    ASSERT_TRUE(leaderboard::store_insert(store.get(), a_score("after", 3), &error)) << error;
    std::vector<std::string> names;
    for (const StoredRow &row : db_.rows())
        names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"before", "after"}));
}

// Each statement of a call has the whole time-out to itself, as PostgreSQL
// gives it. Taking a token is two statements when stale buckets are due to
// be swept: two slow ones, each in time, are not cut off together as if the
// database had stopped answering.
TEST_P(ServerPostgresTest, EachStatementOfACallHasTheWholeTimeOut)
{
    using namespace std::chrono_literals;
    std::string error;
    const StoreHandle store(leaderboard::open_store(db_.database(), 1, &error, 4s), leaderboard::close_store);
    ASSERT_TRUE(store) << error;
    // A stale bucket, for the sweep that this process's first token starts.
    ASSERT_TRUE(db_.execute(
        "INSERT INTO rate_limits VALUES ('stale', 1, extract(epoch FROM clock_timestamp()) - 120)"));
    pqxx::connection first(db_.database());
    pqxx::connection second(db_.database());
    pqxx::work holding_bucket(first);
    pqxx::work holding_stale(second);
    // The token waits for this bucket's insert to commit, the sweep for the
    // stale bucket's lock: each for less than the time-out, both together
    // for more than it and the cut's grace.
    holding_bucket.exec(
        "INSERT INTO rate_limits VALUES ('127.0.0.9', 30, extract(epoch FROM clock_timestamp()))");
    holding_stale.exec("SELECT 1 FROM rate_limits WHERE client = 'stale' FOR UPDATE");
    constexpr auto kEachWait = 3s;
    std::thread release([&] {
        std::this_thread::sleep_for(kEachWait);
        holding_bucket.commit();
        std::this_thread::sleep_for(kEachWait);
        holding_stale.commit();
    });
    bool allowed = false;
    EXPECT_TRUE(leaderboard::store_take_token(store.get(), "127.0.0.9", 30, &allowed, &error)) << error;
    EXPECT_TRUE(allowed);
    release.join();
}

// The version that the kept answers are checked against is read on a
// connection of its own. When that one cannot be opened (here the role may
// hold one connection only), queries and pages still go to the database on
// the connection that serves them, uncached, rather than fail.
TEST_P(ServerPostgresTest, QueriesAreAnsweredWhenTheVersionCannotBeRead)
{
    const std::string role = "vantle_one_connection_" + std::to_string(getpid());
    ASSERT_TRUE(db_.execute("CREATE ROLE " + role + " LOGIN CONNECTION LIMIT 1"));
    ASSERT_TRUE(db_.execute("GRANT ALL ON SCHEMA " + db_.schema() + " TO " + role));
    std::string uri = db_.database();
    uri.replace(uri.find("postgres@"), std::string("postgres@").size(), role + "@");
    {
        InProcessServer limited(uri, unlimited());
        ASSERT_TRUE(limited.ok()) << limited.error();
        ASSERT_EQ(limited.get(with_query(kInsert, score_query("only", "7")))->status, 200);
        for (const std::string &target :
             {with_query(kQuery, board()), std::string("/"), std::string("/api/v1/boards")}) {
            httplib::Result result = limited.get(target);
            ASSERT_TRUE(result) << target;
            EXPECT_EQ(result->status, 200) << target << ": " << result->body;
        }
    }
    EXPECT_TRUE(db_.execute("DROP OWNED BY " + role + "; DROP ROLE " + role));
}

// Only a database file can be taken away from under the server.
class ServerSqliteTest : public ServerTest {};

TEST_P(ServerSqliteTest, ADatabaseFileTakenAwayTakesNoScoreUntilItIsBack)
{
    start();
    insert("before", "1");
    const std::string path = db_.database();
    const std::string aside = path + ".aside";
    const auto health = [&] {
        httplib::Result result = server_->get("/health");
        return result ? result->status : 0;
    };
    // Moved away, as an operator might to reset the board: a score stored
    // now would go into the file the server still holds open, not into the
    // one at the path, and be lost with it. It is refused instead.
    ASSERT_EQ(std::rename(path.c_str(), aside.c_str()), 0);
    EXPECT_EQ(send(kInsert, score_query("while-away", "2"), 503).kind, Answer::error);
    EXPECT_EQ(health(), 503);

    // Put back, it takes scores again, and keeps them.
    ASSERT_EQ(std::rename(aside.c_str(), path.c_str()), 0);
    EXPECT_EQ(health(), 200);
    insert("after", "3");
    server_.reset();
    std::vector<std::string> names;
    for (const StoredRow &row : db_.rows())
        names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"before", "after"}));

    // Deleted: refused, and nothing is acknowledged into the unlinked file.
    start();
    ASSERT_EQ(std::remove(path.c_str()), 0);
    EXPECT_EQ(send(kInsert, score_query("after-delete", "4"), 503).kind, Answer::error);
    EXPECT_EQ(health(), 503);
}

TEST_P(ServerTest, HealthAndUnknownRequests)
{
    start();
    httplib::Result health = server_->get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, "ok vantle-server " VANTLE_VERSION);

    // "/" is the web listing of the boards (server_web_test).
    for (const char *target : {"/r7net2/leaderboards/", "/r7net2/leaderboards/query.php.bak",
                               "/r7net2/leaderboards/queryXphp", "/../../etc/passwd"}) {
        httplib::Result result = server_->get(target);
        ASSERT_TRUE(result) << target;
        EXPECT_EQ(result->status, 404) << target;
        const Answer answer = read_answer(result->body);
        EXPECT_EQ(answer.kind, Answer::error) << target << ": " << result->body;
    }

    httplib::Client client("127.0.0.1", server_->port());
    httplib::Result post = client.Post(kInsert.c_str(), "name=x", "application/x-www-form-urlencoded");
    ASSERT_TRUE(post);
    EXPECT_GE(post->status, 400);
    EXPECT_LT(post->status, 500);
    EXPECT_EQ(read_answer(post->body).kind, Answer::error) << post->body;

    // A HEAD is answered like a GET by the HTTP layer; for insert.php that
    // would store a score on what clients and proxies treat as a safe probe.
    httplib::Result head = client.Head(with_query(kInsert, score_query("probe", "5")).c_str());
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 405);
    EXPECT_EQ(head->get_header_value("Allow"), "GET");
    httplib::Result head_query = client.Head(with_query(kQuery, board()).c_str());
    ASSERT_TRUE(head_query);
    EXPECT_EQ(head_query->status, 200);

    httplib::Result huge = server_->get(kQuery + "?game=" + std::string(20000, 'a'));
    ASSERT_TRUE(huge);
    EXPECT_GE(huge->status, 400);
    EXPECT_LT(huge->status, 500);
    EXPECT_EQ(read_answer(huge->body).kind, Answer::error) << huge->body;
    EXPECT_TRUE(db_.rows().empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });
INSTANTIATE_TEST_SUITE_P(Backends, ServerPostgresTest, ::testing::Values("postgresql"),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });
INSTANTIATE_TEST_SUITE_P(Backends, ServerSqliteTest, ::testing::Values("sqlite"),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

} // namespace
