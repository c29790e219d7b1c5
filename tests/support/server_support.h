// Shared pieces of the leaderboard server tests: a throwaway database of
// either backend, the service running in-process on loopback, the real server
// binary as a child process, and an independent reader of the answer text.
//
// Usage: TestDatabase db; if (!db.open(backend, &skip)) GTEST_SKIP() << skip;
// then InProcessServer server(db.database(), config) and server.get(...).
// Every database is private to one test: an SQLite file in a fresh temporary
// directory, or a fresh schema in the PostgreSQL named by VANTLE_TEST_PG.
#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server/service.h"
#include "server/store.h"

namespace server_test {

// A stored row, read straight from the database.
struct StoredRow {
    std::string game, version, mode, option, name;
    long long score = 0;
    std::string extra;
};

// An answer as the game's client reads it, checked more strictly: anything
// the client would misread or silently drop makes it unparsable.
struct Answer {
    enum Kind { unparsable, table, ack, error } kind = unparsable;
    std::string header;
    std::string message; // of an error: from the 8th character on
    std::vector<std::vector<std::pair<std::string, std::string>>> entries;
    std::string why; // what made it unparsable
    std::string field(std::size_t entry, const std::string &name) const;
};
Answer read_answer(const std::string &text);

// Percent-encodes every byte but ASCII letters, digits and "-._~", as the
// game's client does.
std::string encode(const std::string &text);
using Query = std::vector<std::pair<std::string, std::string>>;
std::string with_query(const std::string &path, const Query &query);

// How many lines of a text (a server's log) contain the needle.
int count_lines_with(const std::string &text, const std::string &needle);

// A directory removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

class TestDatabase {
public:
    TestDatabase() = default;
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // "sqlite" or "postgresql"; false with *skip set when PostgreSQL is not
    // available (VANTLE_TEST_PG unset) — any other failure is a test failure.
    bool open(const std::string &backend, std::string *skip);
    const std::string &database() const { return database_; } // for open_store / --database
    bool is_postgres() const { return !schema_.empty(); }
    const std::string &schema() const { return schema_; } // PostgreSQL: the test's own schema
    std::vector<StoredRow> rows() const;                  // every row, in submission order
    // Stores a row the way another program would, past the server under
    // test; false when it could not.
    bool add_row(const StoredRow &row) const;
    // Runs SQL that both databases understand, the same way; false when it
    // failed.
    bool execute(const std::string &sql) const;
    std::string integrity() const; // "ok" or what is wrong
    int drop_connections() const;  // PostgreSQL ends the connections made to this database; how many
    // PostgreSQL reached through a unix socket: the socket's path, and this
    // database's URI looking for the socket in another directory (where a
    // StallingProxy can stand in for it). Empty when it is reached otherwise.
    std::string postgres_socket() const;
    std::string database_in(const std::string &socket_directory) const;

private:
    std::unique_ptr<TempDir> dir_;
    std::string database_;
    std::string base_uri_;
    std::string schema_;
};

// The service on a free loopback port, in this process.
class InProcessServer {
public:
    InProcessServer(const std::string &database, const leaderboard::ServiceConfig &config);
    ~InProcessServer();
    InProcessServer(const InProcessServer &) = delete;
    InProcessServer &operator=(const InProcessServer &) = delete;

    bool ok() const { return port_ > 0; }
    const std::string &error() const { return error_; }
    int port() const { return port_; }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    httplib::Result get(const std::string &target, const httplib::Headers &headers = {});

private:
    leaderboard::Store *store_ = nullptr;
    leaderboard::Service *service_ = nullptr;
    std::thread thread_;
    int port_ = 0;
    std::string error_;
};

// The real vantle-server binary as a child process, its standard error in a
// log file.
class ServerProcess {
public:
    explicit ServerProcess(std::string log_path) : log_path_(std::move(log_path)) {}
    ~ServerProcess(); // kills the child if it still runs
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    bool start(const std::vector<std::string> &arguments); // false when it cannot be spawned
    int wait_for_port();            // the port it announced, or 0 when it exited or never did
    int wait_exit();                // its exit status, or 128 + signal
    void signal(int signal_number); // sends a signal
    std::string log() const;        // everything it wrote to standard error

private:
    std::string log_path_;
    pid_t pid_ = -1;
    int exit_status_ = -1;
};

std::string server_binary(); // path of the built vantle-server

// Starts command[0] with the given arguments; its standard error is appended
// to err_path, its standard output written to out_path (or to err_path too
// when out_path is empty). The child's pid, or -1 when it cannot be spawned.
pid_t spawn_process(std::vector<std::string> command, const std::string &out_path,
                    const std::string &err_path);

// A plain TCP connection to a server on loopback, from a chosen loopback
// source address (127.0.0.2 and up count as other clients), for the tests of
// slow, idle and abusive clients that an HTTP client library cannot play.
// Every wait is bounded.
class RawConnection {
public:
    explicit RawConnection(int port, const std::string &source = "127.0.0.1");
    ~RawConnection();
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    bool ok() const { return fd_ >= 0; } // connected
    bool send(const std::string &bytes); // false when the connection is gone
    // One whole answer (headers and Content-Length body; no body for a HEAD),
    // or what arrived before the connection closed or the wait ran out.
    std::string read_answer(std::chrono::milliseconds wait = std::chrono::seconds(10), bool head = false);
    // Waits for the server to close the connection; everything read is
    // appended to *received when given. False when still open after the wait.
    bool wait_closed(std::chrono::milliseconds wait, std::string *received = nullptr);
    bool still_open(); // nothing is waiting to be read and the server has not closed it

private:
    int fd_ = -1;
    std::string pending_; // read past the last answer
};

// The status of an answer read by RawConnection ("HTTP/1.1 200 OK..." -> 200), or 0.
int status_of(const std::string &answer);
// The body of an answer read by RawConnection.
std::string body_of(const std::string &answer);

} // namespace server_test
