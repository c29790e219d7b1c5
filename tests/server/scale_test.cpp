// A leaderboard that outgrows one server: a database made by the previous
// schema opens with every row (and the time each was set) intact, and two
// server processes on one PostgreSQL give one ranking and one rate limit, and
// neither answers from its cache what the other has since stored.
#include <gtest/gtest.h>

#include <pqxx/pqxx>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "server/log.h"
#include "server/store.h"
#include "tests/support/server_support.h"

using namespace server_test;

namespace {

// Checks the store and the server program against a real database in two ways. The migration test
// writes old tables by hand, opens them through the store functions and compares rows, ranks and
// times with the list that filled them; it runs once per backend. The two-server fixture starts
// two processes on one fresh PostgreSQL database and talks to them over HTTP, while the tests read
// the tables directly to see what was stored. Old tables must be in place before the store opens,
// and both servers must have reported a port before a request is sent.
const std::string kQuery = "/r7net2/leaderboards/query.php";
const std::string kInsert = "/r7net2/leaderboards/insert.php";

// The schema as the previous server (schema version 1) made it, kept here
// verbatim: databases in use were created by exactly these statements.
const char *const kSqliteVersion1 =
    "CREATE TABLE IF NOT EXISTS scores ("
    " id INTEGER PRIMARY KEY,"
    " game TEXT NOT NULL,"
    " version TEXT NOT NULL,"
    " mode TEXT NOT NULL,"
    " option TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " score INTEGER NOT NULL,"
    " extra TEXT NOT NULL,"
    " created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER)));"
    "CREATE INDEX IF NOT EXISTS scores_rank"
    " ON scores (game, version, mode, option, score DESC, id);"
    "PRAGMA user_version = 1;";

const char *const kPostgresVersion1 = "CREATE TABLE IF NOT EXISTS scores ("
                                      " id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
                                      " game TEXT NOT NULL,"
                                      " version TEXT NOT NULL,"
                                      " mode TEXT NOT NULL,"
                                      " option TEXT NOT NULL,"
                                      " name TEXT NOT NULL,"
                                      " score BIGINT NOT NULL,"
                                      " extra TEXT NOT NULL,"
                                      " created_at TIMESTAMPTZ NOT NULL DEFAULT now());"
                                      "CREATE INDEX IF NOT EXISTS scores_rank"
                                      " ON scores (game, version, mode, option, score DESC, id);"
                                      "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);"
                                      "INSERT INTO schema_version (version) VALUES (1);";

// Holds just the columns that vary. The two functions below fill in game, version, option and
// extra with the same constants for every row, and board() must name the same constants to find
// them.
struct OldRow {
    std::string mode, name;
    long long score;
    // Unix seconds. SQLite stores the number as it is; for PostgreSQL it goes through
    // to_timestamp.
    long long set_at;
};

// Rows of two boards, ties among them, set at known times.
const std::vector<OldRow> kOldRows = {
    {"normal", "Ann", 1184, 1700000000},
    {"normal", "Bob", 2000, 1700000100},
    {"normal", "Cy", 1184, 1700000200},
    {"hard", "Di", 50, 1700000300},
    {"normal", "O'Neil; DROP TABLE scores", 1009, 1700000400},
};

// Returns void because the ASSERT macros need it. A failed one leaves just this function, so the
// caller has to check HasFailure() before it goes on.
void make_sqlite_version1(const std::string &path)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Closes the database on every way out, including a failed ASSERT further down. It is set up
    // after the open succeeded.
    std::unique_ptr<sqlite3, int (*)(sqlite3 *)> closer(db, sqlite3_close);
    ASSERT_EQ(sqlite3_exec(db, kSqliteVersion1, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_stmt *statement = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db,
                           "INSERT INTO scores (game, version, mode, option, name, score, extra, created_at)"
                           " VALUES ('vantle', '1.2', ?1, '0', ?2, ?3, '', ?4)",
                           -1, &statement, nullptr),
        SQLITE_OK);
    for (const OldRow &row : kOldRows) {
        // SQLITE_TRANSIENT makes SQLite copy the text, and -1 lets it find the length from the
        // terminating zero.
        sqlite3_bind_text(statement, 1, row.mode.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, row.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 3, row.score);
        sqlite3_bind_int64(statement, 4, row.set_at);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        // A statement that has been stepped must be reset before new values can be bound to it for
        // the next row.
        sqlite3_reset(statement);
    }
    // Must come before closer runs: sqlite3_close refuses with SQLITE_BUSY while a statement is
    // still open, and the file would stay held.
    sqlite3_finalize(statement);
}

// Errors arrive here as pqxx exceptions, which fail the test by themselves, unlike the checks in
// the SQLite function. Tables and rows go in as one transaction.
void make_postgres_version1(const std::string &uri)
{
    pqxx::connection connection(uri);
    pqxx::work work(connection);
    // Several statements in one string work because the call passes no parameters; the rows below
    // need parameters and go one by one.
    work.exec(kPostgresVersion1);
    for (const OldRow &row : kOldRows)
        work.exec_params("INSERT INTO scores (game, version, mode, option, name, score, extra, created_at)"
                         " VALUES ('vantle', '1.2', $1, '0', $2, $3, '', to_timestamp($4))",
                         row.mode, row.name, row.score, row.set_at);
    // Without this the transaction is rolled back when work is destroyed, and the store would find
    // an empty database.
    work.commit();
}

// The limit of 100 is well above the five rows that a board holds at most in the migration test,
// so one page takes them all.
leaderboard::QueryRequest board(const std::string &mode)
{
    leaderboard::QueryRequest request;
    request.board = {"vantle", "1.2", mode, "0"};
    request.limit = 100;
    return request;
}

// The parameter is the backend's name, handed to TestDatabase::open; a backend that cannot be
// opened skips the test.
class MigrationTest : public ::testing::TestWithParam<std::string> {};

TEST_P(MigrationTest, ADatabaseOfThePreviousSchemaKeepsEveryRowAndItsTime)
{
    leaderboard::set_log_level(leaderboard::LogLevel::warn);
    TestDatabase db;
    std::string skip;
    if (!db.open(GetParam(), &skip))
        GTEST_SKIP() << skip;
    if (db.is_postgres())
        make_postgres_version1(db.database());
    else
        make_sqlite_version1(db.database());
    // Stops here if the SQLite function failed an ASSERT, since that alone does not end this test.
    ASSERT_FALSE(HasFailure());

    std::string error;
    std::unique_ptr<leaderboard::Store, void (*)(leaderboard::Store *)> store(
        leaderboard::open_store(db.database(), 2, &error), leaderboard::close_store);
    ASSERT_TRUE(store) << error;

    std::vector<leaderboard::PlacedRow> rows;
    // Starts as the wrong answer, so the check below passes only if the store really set it. The
    // same goes for truncated further down.
    bool more = true;
    ASSERT_TRUE(leaderboard::store_page(store.get(), board("normal"), 0, &rows, &more, &error)) << error;
    EXPECT_FALSE(more);
    // Bob leads with 2000. Ann and Cy tie at 1184 and keep the order they were inserted in, then
    // comes 1009. Di is on the "hard" board and must not appear.
    const std::vector<std::pair<std::string, long long>> want = {{"Bob", 1700000100},
                                                                 {"Ann", 1700000000},
                                                                 {"Cy", 1700000200},
                                                                 {"O'Neil; DROP TABLE scores", 1700000400}};
    ASSERT_EQ(rows.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        // Ranks count rows and are not shared between ties: Ann is 2 and Cy is 3, though their
        // scores are equal.
        EXPECT_EQ(rows[i].rank, i + 1);
        EXPECT_EQ(rows[i].row.name, want[i].first) << "rank " << i + 1;
        EXPECT_EQ(rows[i].set_at, want[i].second) << want[i].first;
    }
    std::vector<leaderboard::BoardSummary> boards;
    bool truncated = true;
    ASSERT_TRUE(leaderboard::store_list_boards(store.get(), &boards, &truncated, &error)) << error;
    ASSERT_EQ(boards.size(), 2u);
    // "hard" comes before "normal". The second summary therefore covers the four normal rows, with
    // Bob's 2000 as the best.
    EXPECT_EQ(boards[0].board.mode, "hard");
    EXPECT_EQ(boards[1].scores, 4u);
    EXPECT_EQ(boards[1].best, 2000u);

    // The migrated database takes new scores and keeps the rate limit.
    leaderboard::InsertRequest insert;
    insert.board = board("normal").board;
    insert.name = "New";
    // Beats Bob's 2000, so the new row must take the first rank and push the four old ones down.
    insert.score = 3000;
    ASSERT_TRUE(leaderboard::store_insert(store.get(), insert, &error)) << error;
    ASSERT_TRUE(leaderboard::store_page(store.get(), board("normal"), 0, &rows, &more, &error)) << error;
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].row.name, "New");
    // The insert request carries no time, so the new row is stamped when stored, and that must be
    // later than the newest old row.
    EXPECT_GT(rows[0].set_at, 1700000400);
    bool allowed = false;
    // Neither old schema has a table for rate limits, so this shows that a migrated database can
    // still grant a client's first token.
    ASSERT_TRUE(leaderboard::store_take_token(store.get(), "192.0.2.1", 1, &allowed, &error)) << error;
    EXPECT_TRUE(allowed);
    // Counts both boards: five old rows and the new one make six.
    EXPECT_EQ(db.rows().size(), kOldRows.size() + 1);
    EXPECT_EQ(db.integrity(), "ok");

    // Opening it again changes nothing.
    store.reset(leaderboard::open_store(db.database(), 1, &error));
    // The argument of reset() is evaluated first, so the second store opened while the first was
    // still open; the first was closed right after.
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(db.rows().size(), kOldRows.size() + 1);
}

// The backend name doubles as the test name suffix, so it may contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Backends, MigrationTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

// Two vantle-server processes on one PostgreSQL database.
class TwoServers : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string skip;
        if (!db_.open("postgresql", &skip))
            GTEST_SKIP() << skip;
        // Both are started before either is waited for, so their start-up on the empty database
        // may overlap.
        for (int i = 0; i < 2; ++i) {
            servers_[i] =
                std::make_unique<ServerProcess>(dir_.path() + "/server" + std::to_string(i) + ".log");
            // Port 0 lets the system pick a free one, read back below. Behind a proxy the server
            // takes the client address from X-Real-IP, which lets a test pose as many clients.
            ASSERT_TRUE(servers_[i]->start({"--port", "0", "--database", db_.database(), "--rate-limit", "4",
                                            "--behind-proxy", "--threads", "4"}));
        }
        for (int i = 0; i < 2; ++i) {
            ports_[i] = servers_[i]->wait_for_port();
            ASSERT_GT(ports_[i], 0) << servers_[i]->log();
        }
    }

    httplib::Result get(int server, const std::string &target, const std::string &client = "198.51.100.9")
    {
        httplib::Client http("127.0.0.1", ports_[server]);
        http.set_read_timeout(30);
        return http.Get(target.c_str(), {{"X-Real-IP", client}});
    }

    // Gives the HTTP status, or 0 when no answer came, which matches none of the statuses the
    // tests expect.
    int insert(int server, const std::string &client, const std::string &name, int score)
    {
        const Query query = {{"game", "vantle"}, {"version", "1.2"}, {"mode", "normal"},
                             {"option", "0"},    {"name", name},     {"score", std::to_string(score)}};
        const httplib::Result result = get(server, with_query(kInsert, query), client);
        return result ? result->status : 0;
    }

    // Members are destroyed in reverse order, so the server processes go before the database they
    // use and the directory that holds their logs.
    TempDir dir_;
    TestDatabase db_;
    std::unique_ptr<ServerProcess> servers_[2];
    int ports_[2] = {0, 0};
};

TEST_F(TwoServers, GiveOneRankingAndOneRateLimit)
{
    // Scores arrive through either server, from many players.
    std::vector<std::pair<std::string, int>> sent;
    for (int i = 0; i < 16; ++i) {
        const std::string name = "player" + std::to_string(i);
        // Eleven different scores for sixteen players, so players i and i + 11 tie: player0 and
        // player11 both get 1009. One of such a pair has an even number and the other an odd one,
        // so every tie spans both servers.
        const int score = 1009 + 7 * ((i * 5) % 11);
        ASSERT_EQ(insert(i % 2, "203.0.113." + std::to_string(i), name, score), 200) << name;
        sent.emplace_back(name, score);
    }
    // Highest first, ties in the order they were stored, whichever server took them.
    std::stable_sort(sent.begin(), sent.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });

    const Query top = {
        {"game", "vantle"}, {"version", "1.2"}, {"mode", "normal"}, {"option", "0"}, {"limit", "100"}};
    std::string answers[2];
    for (int server = 0; server < 2; ++server) {
        const httplib::Result result = get(server, with_query(kQuery, top));
        ASSERT_TRUE(result);
        answers[server] = result->body;
        const Answer answer = read_answer(result->body);
        ASSERT_EQ(answer.entries.size(), sent.size()) << result->body;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(answer.field(i, "name"), sent[i].first) << "server " << server << " rank " << i + 1;
            EXPECT_EQ(answer.field(i, "score"), std::to_string(sent[i].second));
        }
    }
    EXPECT_EQ(answers[0], answers[1]);
    const httplib::Result api[2] = {get(0, "/api/v1/boards/vantle/1.2/normal/0?limit=100"),
                                    get(1, "/api/v1/boards/vantle/1.2/normal/0?limit=100")};
    ASSERT_TRUE(api[0] && api[1]);
    EXPECT_EQ(api[0]->body, api[1]->body);

    // One client, four submissions a minute, whichever server it reaches.
    const std::string client = "198.51.100.77";
    // Each server takes two of the four. If they counted separately, both would still have room
    // and the fifth and sixth would be accepted.
    EXPECT_EQ(insert(0, client, "limited0", 1009), 200);
    EXPECT_EQ(insert(1, client, "limited1", 1009), 200);
    EXPECT_EQ(insert(0, client, "limited2", 1009), 200);
    EXPECT_EQ(insert(1, client, "limited3", 1009), 200);
    EXPECT_EQ(insert(0, client, "refused0", 1009), 429);
    EXPECT_EQ(insert(1, client, "refused1", 1009), 429);
    EXPECT_EQ(insert(1, "198.51.100.78", "other-client", 1009), 200);

    std::set<std::string> stored;
    for (const StoredRow &row : db_.rows())
        stored.insert(row.name);
    // Sixteen players, the four accepted from the limited client and the one from the other
    // client: 21 names, all different.
    EXPECT_EQ(stored.size(), sent.size() + 5);
    EXPECT_EQ(stored.count("refused0") + stored.count("refused1"), 0u);
    EXPECT_EQ(stored.count("limited3"), 1u);
}

TEST_F(TwoServers, AScoreStoredThroughOneShowsAtOnceThroughTheOther)
{
    const Query top = {{"game", "vantle"}, {"version", "1.2"}, {"mode", "normal"}, {"option", "0"}};
    const auto best = [&](int server) {
        const httplib::Result result = get(server, with_query(kQuery, top));
        return result ? read_answer(result->body).field(0, "name") : std::string("no answer");
    };
    // What field() gives for a row that is not there, so an empty table is told apart from a
    // request without an answer.
    std::string expected = "<no entry 0>"; // no rows yet
    for (int round = 0; round < 8; ++round) {
        // The roles swap every round, so each server in turn has to notice a write that it did not
        // make itself.
        const int reader = round % 2;
        // Asked twice, so the reader holds the answer in its cache.
        EXPECT_EQ(best(reader), expected) << "round " << round;
        EXPECT_EQ(best(reader), expected) << "round " << round;
        // A new best score through the other server (one per client, under
        // the rate limit), then at once through the reader.
        expected = "round-" + std::to_string(round);
        // 2000 + round rises every time, so the newest name must be first; an outdated answer
        // would show the previous round's name.
        ASSERT_EQ(insert(1 - reader, "192.0.2." + std::to_string(round), expected, 2000 + round), 200);
        EXPECT_EQ(best(reader), expected) << "round " << round;
    }
    // Without this the test would also pass if nothing were ever cached, and would then prove
    // nothing about outdated answers.
    for (int server = 0; server < 2; ++server)
        EXPECT_GT(count_lines_with(servers_[server]->log(), " (from cache)"), 0) << "the cache was not used\n"
                                                                                 << servers_[server]->log();
}

} // namespace
