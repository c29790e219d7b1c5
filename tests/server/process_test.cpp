// The real vantle-server binary as a child process: its command line, its
// start-up failures, clean shutdown on signals, one log line per request, and
// that every acknowledged score survives kill -9.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/act_later.h"
#include "tests/support/server_support.h"
#include "tests/support/stalling_proxy.h"

using namespace server_test;

namespace {

const std::string kInsert = "/r7net2/leaderboards/insert.php";
const std::string kQuery = "/r7net2/leaderboards/query.php";

Query score_query(const std::string &name, int score)
{
    return {{"game", "vantle"}, {"version", "1.2"}, {"mode", "normal"},
            {"option", "0"},    {"name", name},     {"score", std::to_string(score)}};
}

// A listening socket on a free loopback port, held for the test's duration.
class TakenPort {
public:
    TakenPort()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            listen(fd_, 1) == 0 && getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~TakenPort()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(ServerProcess, HelpAndBadCommandLine)
{
    TempDir dir;
    {
        ServerProcess server(dir.path() + "/help.log");
        ASSERT_TRUE(server.start({"--help"}));
        EXPECT_EQ(server.wait_exit(), 0);
        const std::string out = server.log();
        for (const char *flag :
             {"Usage: vantle-server", "--bind", "--port", "--database", "--rate-limit", "--log-level",
              "postgresql://", "--max-connections", "--max-client-connections", "--header-timeout",
              "--idle-timeout", "--database-timeout", "--query-cache", "--web-cache"})
            EXPECT_NE(out.find(flag), std::string::npos) << "help lacks " << flag;
    }
    {
        ServerProcess server(dir.path() + "/bad.log");
        ASSERT_TRUE(server.start({"--frobnicate"}));
        EXPECT_EQ(server.wait_exit(), 2);
        EXPECT_NE(server.log().find("unknown option '--frobnicate'"), std::string::npos) << server.log();
    }
}

TEST(ServerProcess, StartUpFailuresExitWithAClearMessage)
{
    TempDir dir;
    TakenPort taken;
    ASSERT_GT(taken.port(), 0);
    const std::string port = std::to_string(taken.port());
    const std::string garbage = dir.path() + "/garbage.sqlite";
    {
        std::ofstream out(garbage, std::ios::binary);
        out << std::string(8192, 'x');
    }
    const std::string db = dir.path() + "/ok.sqlite";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"--port", port, "--database", db},
         "cannot listen on 127.0.0.1:" + port + ": Address already in use"},
        {{"--bind", "192.0.2.1", "--port", "0", "--database", db}, "cannot listen on 192.0.2.1:0"},
        {{"--bind", "not-a-host.invalid", "--port", "0", "--database", db},
         "cannot listen on not-a-host.invalid"},
        {{"--port", "0", "--database", dir.path() + "/missing/dir/x.sqlite"}, "cannot open SQLite database"},
        {{"--port", "0", "--database", dir.path()}, "cannot"},
        {{"--port", "0", "--database", garbage},
         "cannot use SQLite database '" + garbage + "': sqlite: file is not a database"},
        {{"--port", "0", "--database", "postgresql://postgres@/x?host=" + dir.path() + "/nowhere&port=1"},
         "cannot connect to PostgreSQL"},
    };
    int index = 0;
    for (const Case &c : cases) {
        ServerProcess server(dir.path() + "/fail" + std::to_string(index++) + ".log");
        ASSERT_TRUE(server.start(c.arguments));
        EXPECT_EQ(server.wait_exit(), 1) << "expected: " << c.message;
        const std::string log = server.log();
        EXPECT_NE(log.find("vantle-server: " + c.message), std::string::npos)
            << "expected: " << c.message << "\ngot: " << log;
    }
}

TEST(ServerProcess, StopsCleanlyOnSignalsAndLogsEveryRequest)
{
    for (int signal_number : {SIGTERM, SIGINT}) {
        TempDir dir;
        const std::string db = dir.path() + "/lb.sqlite";
        ServerProcess server(dir.path() + "/server.log");
        ASSERT_TRUE(server.start({"--port", "0", "--database", db, "--rate-limit", "0"}));
        const int port = server.wait_for_port();
        ASSERT_GT(port, 0) << server.log();

        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(30);
        ASSERT_TRUE(client.Get("/health"));
        ASSERT_TRUE(client.Get(with_query(kInsert, score_query("Ann", 25)).c_str()));
        ASSERT_TRUE(client.Get(with_query(kInsert, score_query("Bad\r\nName", 25)).c_str()));
        ASSERT_TRUE(client.Get(
            with_query(kQuery, {{"game", "vantle"}, {"version", "1.2"}, {"mode", "normal"}, {"option", "0"}})
                .c_str()));
        ASSERT_TRUE(client.Get("/nothing-here"));

        server.signal(signal_number);
        EXPECT_EQ(server.wait_exit(), 0) << "signal " << signal_number << "\n" << server.log();
        const std::string log = server.log();
        EXPECT_EQ(count_lines_with(log, " GET "), 5) << log;
        EXPECT_EQ(count_lines_with(log, " GET /health 200 "), 1) << log;
        EXPECT_EQ(count_lines_with(log, " GET /r7net2/leaderboards/insert.php 200 "), 1) << log;
        EXPECT_EQ(count_lines_with(log, " GET /r7net2/leaderboards/insert.php 400 "), 1) << log;
        EXPECT_EQ(count_lines_with(log, "name contains a control character"), 1) << log;
        EXPECT_EQ(count_lines_with(log, " GET /nothing-here 404 "), 1) << log;
        EXPECT_NE(log.find(signal_number == SIGTERM ? "stopping on SIGTERM" : "stopping on SIGINT"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find(" stopped"), std::string::npos) << log;
    }
}

// The real server on a fresh database of each backend.
class BackendProcess : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        std::string skip;
        if (!db.open(GetParam(), &skip))
            GTEST_SKIP() << skip;
    }

    TestDatabase db;
    TempDir dir;
};

class ServerCache : public BackendProcess {};

// The request log marks a query answered from the cache. A repeated query
// is one, until anything is written to the database; --query-cache 0 turns
// the cache off.
TEST_P(ServerCache, RepeatedQueriesAreReusedUntilAWrite)
{
    const std::string top = with_query(
        kQuery,
        {{"game", "vantle"}, {"version", "1.2"}, {"mode", "normal"}, {"option", "0"}, {"limit", "5"}});
    const std::string cached = "query.php 200 ";
    const std::string marker = " (from cache)";
    int best = 900; // every score sent beats all before it
    for (const char *room : {"8", "0"}) {
        const bool caching = std::string(room) != "0";
        ServerProcess server(dir.path() + "/cache" + room + ".log");
        ASSERT_TRUE(server.start(
            {"--port", "0", "--database", db.database(), "--rate-limit", "0", "--query-cache", room}));
        const int port = server.wait_for_port();
        ASSERT_GT(port, 0) << server.log();
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(30);
        const auto ask = [&] {
            const auto answer = client.Get(top.c_str());
            return answer && answer->status == 200 ? answer->body : std::string("no answer");
        };
        const std::string first = ask();
        EXPECT_EQ(ask(), first);
        EXPECT_EQ(ask(), first);
        EXPECT_EQ(count_lines_with(server.log(), marker), caching ? 2 : 0) << "room " << room << "\n"
                                                                           << server.log();

        // A score through the server and one straight into the database: each
        // shows in the next answer, which is asked of the database again.
        const std::string name = std::string("through-server-") + room;
        const auto stored = client.Get(with_query(kInsert, score_query(name, ++best)).c_str());
        ASSERT_TRUE(stored && stored->body == "ack");
        const std::string after_insert = ask();
        EXPECT_EQ(read_answer(after_insert).field(0, "name"), name) << after_insert;
        const std::string outside = std::string("outside-") + room;
        ASSERT_TRUE(db.add_row({"vantle", "1.2", "normal", "0", outside, ++best, ""}));
        const std::string after_outside = ask();
        EXPECT_EQ(read_answer(after_outside).field(0, "name"), outside) << after_outside;
        EXPECT_EQ(ask(), after_outside);
        EXPECT_EQ(count_lines_with(server.log(), marker), caching ? 3 : 0) << "room " << room << "\n"
                                                                           << server.log();
        EXPECT_EQ(count_lines_with(server.log(), cached), 6) << server.log();
        server.signal(SIGTERM);
        EXPECT_EQ(server.wait_exit(), 0) << server.log();
    }
}

// The web pages and the API are reused in the same way, each by what it
// shows: arguments a page ignores, or in another order, find the same kept
// page. Every score, through the server or straight into the database, shows
// in the next answer; --web-cache 0 turns the cache off.
TEST_P(ServerCache, PagesAndTheApiAreReusedUntilAWrite)
{
    const std::string board_page = "/board?game=vantle&version=1.2&mode=normal&option=0";
    const std::string same_page = "/board?option=0&mode=normal&version=1.2&game=vantle&utm_source=x";
    struct Target {
        std::string path;
        bool names_rows; // shows the board's names (the listings show counts)
    };
    const std::vector<Target> targets = {{board_page, true},
                                         {"/api/v1/boards/vantle/1.2/normal/0?limit=20", true},
                                         {"/", false},
                                         {"/api/v1/boards", false}};
    const std::string marker = " (from cache)";
    int best = 900;
    for (const char *room : {"8", "0"}) {
        const bool caching = std::string(room) != "0";
        ServerProcess server(dir.path() + "/web" + room + ".log");
        ASSERT_TRUE(server.start(
            {"--port", "0", "--database", db.database(), "--rate-limit", "0", "--web-cache", room}));
        const int port = server.wait_for_port();
        ASSERT_GT(port, 0) << server.log();
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(30);
        const auto get = [&](const std::string &path) {
            const auto answer = client.Get(path.c_str());
            return answer && answer->status == 200 ? answer->body : "no answer to " + path;
        };
        const auto store = [&](const std::string &name) {
            const auto stored = client.Get(with_query(kInsert, score_query(name, ++best)).c_str());
            ASSERT_TRUE(stored && stored->body == "ack");
        };
        store(std::string("first-") + room);

        std::vector<std::string> shown;
        for (const Target &t : targets) {
            shown.push_back(get(t.path));
            EXPECT_EQ(get(t.path), shown.back()) << t.path;
        }
        EXPECT_EQ(get(same_page), shown[0]);
        EXPECT_EQ(count_lines_with(server.log(), marker), caching ? 5 : 0) << "room " << room << "\n"
                                                                           << server.log();

        const std::string through = std::string("through-server-") + room;
        store(through);
        const std::string outside = std::string("outside-") + room;
        for (const std::string &name : {through, outside}) {
            if (name == outside) {
                ASSERT_TRUE(db.add_row({"vantle", "1.2", "normal", "0", name, ++best, ""}));
            }
            for (std::size_t i = 0; i < targets.size(); ++i) {
                const std::string now = get(targets[i].path);
                EXPECT_NE(now, shown[i]) << targets[i].path << " after " << name;
                if (targets[i].names_rows) {
                    EXPECT_NE(now.find(name), std::string::npos) << targets[i].path << ": " << now;
                }
                shown[i] = now;
            }
        }
        EXPECT_EQ(count_lines_with(server.log(), marker), caching ? 5 : 0) << "room " << room << "\n"
                                                                           << server.log();
        server.signal(SIGTERM);
        EXPECT_EQ(server.wait_exit(), 0) << server.log();
    }
}

// A kept page or API answer carries a tag of the database's version: a
// browser that sends it back gets 304 and no body while nothing was written,
// the whole answer after a write or a restart. --web-cache 0 sends no tag.
TEST_P(ServerCache, ABrowserWithTheCurrentCopyGetsNoBody)
{
    const std::vector<std::string> targets = {"/board?game=vantle&version=1.2&mode=normal&option=0",
                                              "/api/v1/boards/vantle/1.2/normal/0", "/", "/api/v1/boards"};
    const auto start = [&](ServerProcess &server, const char *room) {
        ASSERT_TRUE(server.start(
            {"--port", "0", "--database", db.database(), "--rate-limit", "0", "--web-cache", room}));
    };
    ServerProcess server(dir.path() + "/tags.log");
    start(server, "8");
    int port = server.wait_for_port();
    ASSERT_GT(port, 0) << server.log();
    ASSERT_TRUE(db.add_row({"vantle", "1.2", "normal", "0", "first", 10, ""})); // the server made the table
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30);
    const auto get = [&](const std::string &path, const std::string &if_none_match, bool head = false) {
        httplib::Headers headers;
        if (!if_none_match.empty())
            headers.emplace("If-None-Match", if_none_match);
        return head ? client.Head(path.c_str(), headers) : client.Get(path.c_str(), headers);
    };

    std::vector<std::string> tags;
    for (const std::string &path : targets) {
        SCOPED_TRACE(path);
        const auto first = get(path, "");
        ASSERT_TRUE(first && first->status == 200);
        const std::string tag = first->get_header_value("ETag");
        ASSERT_GE(tag.size(), 3u);
        EXPECT_EQ(tag.front(), '"');
        EXPECT_EQ(tag.back(), '"');
        tags.push_back(tag);
        struct Case {
            std::string if_none_match;
            int status;
        };
        const Case cases[] = {
            {tag, 304}, {"W/" + tag, 304},  {"\"other\", " + tag, 304},
            {"*", 304}, {"\"other\"", 200}, {tag.substr(1, tag.size() - 2), 200}, // not quoted: not a tag
        };
        for (const Case &c : cases) {
            const auto answer = get(path, c.if_none_match);
            ASSERT_TRUE(answer) << c.if_none_match;
            EXPECT_EQ(answer->status, c.status) << c.if_none_match;
            EXPECT_EQ(answer->get_header_value("ETag"), tag) << c.if_none_match;
            EXPECT_EQ(answer->get_header_value("Cache-Control"), "no-cache") << c.if_none_match;
            if (c.status == 304) {
                EXPECT_EQ(answer->body, "") << c.if_none_match;
                EXPECT_FALSE(answer->has_header("Content-Length")) << c.if_none_match;
            } else {
                EXPECT_EQ(answer->body, first->body) << c.if_none_match;
            }
        }
        const auto head = get(path, tag, true);
        ASSERT_TRUE(head);
        EXPECT_EQ(head->status, 304);
    }
    // A refusal and the stylesheet carry no tag.
    const auto refused = get("/board?game=vantle&version=1.2&mode=normal&option=0&offset=x", "");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_FALSE(refused->has_header("ETag"));
    const auto style = get("/style.css", "");
    ASSERT_TRUE(style);
    EXPECT_FALSE(style->has_header("ETag"));

    // A write changes every tag: the old one gets the whole new answer.
    ASSERT_TRUE(db.add_row({"vantle", "1.2", "normal", "0", "second", 20, ""}));
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const auto answer = get(targets[i], tags[i]);
        ASSERT_TRUE(answer) << targets[i];
        EXPECT_EQ(answer->status, 200) << targets[i];
        EXPECT_NE(answer->get_header_value("ETag"), tags[i]) << targets[i];
        tags[i] = answer->get_header_value("ETag");
    }
    server.signal(SIGTERM);
    ASSERT_EQ(server.wait_exit(), 0) << server.log();

    // After a restart, with nothing written, no tag from before matches; and
    // without the cache there is no tag at all.
    for (const char *room : {"8", "0"}) {
        SCOPED_TRACE(std::string("web cache ") + room);
        ServerProcess again(dir.path() + "/tags-again" + room + ".log");
        start(again, room);
        port = again.wait_for_port();
        ASSERT_GT(port, 0) << again.log();
        httplib::Client fresh("127.0.0.1", port);
        fresh.set_read_timeout(30);
        for (std::size_t i = 0; i < targets.size(); ++i) {
            const auto answer = fresh.Get(targets[i].c_str(), {{"If-None-Match", tags[i]}});
            ASSERT_TRUE(answer) << targets[i];
            EXPECT_EQ(answer->status, 200) << targets[i];
            EXPECT_EQ(answer->has_header("ETag"), std::string(room) != "0") << targets[i];
        }
        again.signal(SIGTERM);
        EXPECT_EQ(again.wait_exit(), 0) << again.log();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerCache, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

// Only PostgreSQL is reached over a socket that can go quiet.
class ServerStalledDatabase : public BackendProcess {};

// A database that stops answering, frozen or behind a network gone quiet,
// used to hang every request that needed it, the health check, and the
// server's shutdown, for as long as it stayed quiet. Now each such request
// gets a 503 once --database-timeout has passed, and SIGTERM stops the
// server while a score is still waiting on the database.
TEST_P(ServerStalledDatabase, RequestsFailInTimeAndTheServerStillStops)
{
    const std::string socket = db.postgres_socket();
    if (socket.empty())
        GTEST_SKIP() << "PostgreSQL is not reached through a unix socket here";
    StallingProxy proxy(socket, dir.path() + socket.substr(socket.rfind('/')));
    ASSERT_TRUE(proxy.ok());
    ServerProcess server(dir.path() + "/server.log");
    ASSERT_TRUE(server.start({"--port", "0", "--database", db.database_in(dir.path()), "--rate-limit", "0",
                              "--database-timeout", "1"}));
    const int port = server.wait_for_port();
    ASSERT_GT(port, 0) << server.log();
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(120);
    const auto status = [&](const std::string &target) {
        const auto answer = client.Get(target.c_str());
        return answer ? answer->status : 0;
    };
    ASSERT_EQ(status(with_query(kInsert, score_query("before", 1))), 200);
    ASSERT_EQ(status("/health"), 200);

    proxy.stall(true);
    // Each request waits for the database once, far less than this.
    r7f_test::ActLater let_go(std::chrono::seconds(120), [&] { proxy.stall(false); });
    const std::string top =
        with_query(kQuery, {{"game", "vantle"}, {"version", "1.2"}, {"mode", "normal"}, {"option", "0"}});
    std::vector<std::chrono::steady_clock::duration> waited;
    for (const std::string &target :
         {std::string("/health"), with_query(kInsert, score_query("while-stalled", 2)), top,
          std::string("/")}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(status(target), 503) << target;
        waited.push_back(std::chrono::steady_clock::now() - start);
    }
    // A query or page first reads the database's version, to look for a kept
    // answer: once that read has gone unanswered, the request is refused,
    // not sent on to ask the database twice more. The health check, one
    // statement, is the measure of one wait.
    EXPECT_LT(waited[2], 2 * waited[0]) << "the query waited for the database more than once";
    EXPECT_LT(waited[3], 2 * waited[0]) << "the page waited for the database more than once";
    // A score still waiting on the database when the server is told to stop.
    std::thread waiting([&] {
        httplib::Client late("127.0.0.1", port);
        late.set_read_timeout(120);
        (void)late.Get(with_query(kInsert, score_query("at-stop", 3)).c_str());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.signal(SIGTERM);
    EXPECT_EQ(server.wait_exit(), 0) << server.log();
    waiting.join();
    EXPECT_FALSE(let_go.acted()) << "the server waited for the database until it was let go\n"
                                 << server.log();
    EXPECT_NE(server.log().find("no answer from the database within 2 seconds"), std::string::npos)
        << server.log();
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerStalledDatabase, ::testing::Values("postgresql"),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

class ServerCrash : public BackendProcess {};

TEST_P(ServerCrash, AcknowledgedScoresSurviveKill9)
{
    ServerProcess server(dir.path() + "/first.log");
    ASSERT_TRUE(server.start({"--port", "0", "--database", db.database(), "--rate-limit", "0"}));
    const int port = server.wait_for_port();
    ASSERT_GT(port, 0) << server.log();

    // Several clients send scores as fast as the server takes them; the
    // server is killed while they are still sending. A score counts as
    // acknowledged only when the complete "ack" answer arrived.
    constexpr int kClients = 4;
    constexpr int kKillAfter = 120;
    constexpr int kMaxEach = 2000; // a bound, should the kill never come
    std::mutex mutex;
    std::set<std::string> acknowledged;
    std::atomic<int> acknowledged_count{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(30);
            for (int i = 0; i < kMaxEach; ++i) {
                const std::string name = "c" + std::to_string(c) + "-" + std::to_string(i);
                const auto result = client.Get(with_query(kInsert, score_query(name, i)).c_str());
                if (!result)
                    return; // the server is gone
                if (result->status == 200 && result->body == "ack") {
                    std::lock_guard lock(mutex);
                    acknowledged.insert(name);
                    ++acknowledged_count;
                }
            }
        });
    }
    while (acknowledged_count < kKillAfter && server.wait_for_port() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    server.signal(SIGKILL);
    EXPECT_EQ(server.wait_exit(), 128 + SIGKILL);
    for (std::thread &client : clients)
        client.join();
    ASSERT_GE(acknowledged.size(), static_cast<std::size_t>(kKillAfter));

    // A restarted server recovers the database and serves it.
    ServerProcess restarted(dir.path() + "/second.log");
    ASSERT_TRUE(restarted.start({"--port", "0", "--database", db.database()}));
    const int new_port = restarted.wait_for_port();
    ASSERT_GT(new_port, 0) << restarted.log();
    httplib::Client client("127.0.0.1", new_port);
    const auto top = client.Get(
        with_query(
            kQuery,
            {{"game", "vantle"}, {"version", "1.2"}, {"mode", "normal"}, {"option", "0"}, {"limit", "3"}})
            .c_str());
    ASSERT_TRUE(top);
    EXPECT_EQ(top->status, 200);
    EXPECT_EQ(read_answer(top->body).entries.size(), 3u) << top->body;
    restarted.signal(SIGTERM);
    EXPECT_EQ(restarted.wait_exit(), 0) << restarted.log();

    std::set<std::string> stored;
    for (const StoredRow &row : db.rows())
        stored.insert(row.name);
    std::size_t missing = 0;
    for (const std::string &name : acknowledged) {
        if (stored.count(name) == 0) {
            ++missing;
            ADD_FAILURE() << "acknowledged but lost: " << name;
        }
    }
    EXPECT_EQ(missing, 0u) << "of " << acknowledged.size() << " acknowledged";
    EXPECT_EQ(db.integrity(), "ok");
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerCrash, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

} // namespace
