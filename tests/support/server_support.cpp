/*
 * Gives the leaderboard tests throwaway storage and a server to talk to, then reads back what
 * either one holds. A TestDatabase owns an SQLite file or a PostgreSQL schema, and its database()
 * string goes to an InProcessServer or to the child that a ServerProcess starts. Answers arrive
 * through an HTTP client or a RawConnection, and read_answer splits the text into fields to
 * compare. Rows are read and written directly through sqlite3 or libpqxx, independently of the
 * server's own store. Destructors undo the setup, so a TestDatabase should outlive the servers
 * using it.
 */
#include "tests/support/server_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pqxx/pqxx>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

extern char **environ;

// libpqxx 6.4 does not free the libpq result of a statement that fails on a
// lost connection (a few hundred bytes per lost connection). The leak is in
// the library, and only the reconnection test provokes it.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libpqxx-6.4.so\n";
}

namespace server_test {

namespace {

// Searching backwards from position 0 can only match at the very start, so a text shorter than the
// prefix is simply false.
bool starts_with(const std::string &text, const std::string &prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// A file that cannot be opened reads as empty text, which lets ServerProcess::log() be polled
// before the child has written anything.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The pid separates concurrent test processes, the counter separates databases within one process,
// and the random part separates runs that reuse a pid. Only digits, lowercase hex and underscores
// come out, as in "4711_0_0a1b2c3d", so the result fits unquoted into SQL and unescaped into a
// URI.
std::string random_suffix()
{
    static std::atomic<int> counter{0};
    std::random_device device;
    char text[64];
    std::snprintf(text, sizeof text, "%d_%d_%08x", static_cast<int>(getpid()), counter++,
                  static_cast<unsigned>(device()));
    return text;
}

// The search path makes unqualified table names resolve to the test's own schema. Its '=' is
// written %3D because it sits inside the value of the options parameter. A base URI that already
// has a query is continued with '&'.
std::string postgres_uri_with_schema(const std::string &base, const std::string &schema)
{
    const char separator = base.find('?') == std::string::npos ? '?' : '&';
    // The application name tells this test's connections from those of the
    // tests running beside it.
    return base + separator + "options=-csearch_path%3D" + schema + "&application_name=" + schema;
}

// Follows the shell's convention: a child that exits with 3 gives 3, one killed by SIGKILL (9)
// gives 137. A status that is neither gives -1.
int decode_status(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

} // namespace

// A missing entry or field comes back as a readable marker, so a failed comparison in a test
// prints what was absent. If a name occurs twice in an entry, the first value wins.
std::string Answer::field(std::size_t entry, const std::string &name) const
{
    if (entry >= entries.size())
        return "<no entry " + std::to_string(entry) + ">";
    for (const auto &[key, value] : entries[entry])
        if (key == name)
            return value;
    return "<no field " + name + ">";
}

// Tries the one-line forms first, then splits the text at CR LF and reads a table: header, empty
// line, then entries that each end with an empty line. Every failure returns a fresh Answer
// holding only the reason, so no half-read entries leak out.
Answer read_answer(const std::string &text)
{
    Answer answer;
    const auto fail = [&](const std::string &why) {
        Answer bad;
        bad.why = why;
        return bad;
    };
    if (starts_with(text, "Error") || starts_with(text, "ack")) {
        // The client keeps the whole text; a line break in it would end up
        // in the message the game shows.
        if (text.find_first_of("\r\n") != std::string::npos)
            return fail("line break in an error or acknowledgement");
        answer.kind = starts_with(text, "ack") ? Answer::ack : Answer::error;
        answer.header = text;
        // "Error: " is 7 characters, so "Error: bad name" gives "bad name". An error of 7
        // characters or fewer leaves the message empty.
        if (answer.kind == Answer::error && text.size() > 7)
            answer.message = text.substr(7);
        return answer;
    }

    std::vector<std::string> lines;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t end = text.find("\r\n", position);
        if (end == std::string::npos)
            return fail("text after the last CR LF");
        std::string line = text.substr(position, end - position);
        if (line.find_first_of("\r\n") != std::string::npos)
            return fail("stray CR or LF inside a line");
        lines.push_back(std::move(line));
        position = end + 2;
    }
    // A header and one empty line are the minimum, so "Scores\r\n\r\n" is a valid table with no
    // entries, while empty text is rejected here.
    if (lines.size() < 2 || !lines[1].empty())
        return fail("no empty line after the header");
    if (!lines.back().empty())
        return fail("last entry not closed by an empty line");
    answer.kind = Answer::table;
    answer.header = lines[0];
    std::vector<std::pair<std::string, std::string>> entry;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (line.empty()) {
            if (entry.empty())
                return fail("two empty lines in a row");
            // The entry is moved out and then cleared, because a moved-from vector has no
            // guaranteed content and is reused for the next entry.
            answer.entries.push_back(std::move(entry));
            entry.clear();
            continue;
        }
        // The first character of a field line is skipped, as are the colon and the character after
        // it: "xscore: 42" has its colon at 6 and gives "score" and "42". A line ending right at
        // the colon gives an empty value, since substr past the end would throw.
        const std::size_t colon = line.find(':', 1);
        if (colon == std::string::npos)
            return fail("field line without ':': " + line);
        entry.emplace_back(line.substr(1, colon - 1),
                           colon + 2 <= line.size() ? line.substr(colon + 2) : std::string());
    }
    return answer;
}

std::string encode(const std::string &text)
{
    std::string out;
    // Bytes are taken as unsigned so that those above 127 print as two hex digits: 0xE9 becomes
    // "%E9". A space becomes "%20", never '+'. The four-byte buffer holds exactly that and the
    // terminator.
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

// A line with several matches counts once, and a last line without a line break still counts.
int count_lines_with(const std::string &text, const std::string &needle)
{
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.find(needle) != std::string::npos ? 1 : 0;
    return count;
}

// Pairs keep their order and may repeat. The path must not carry a query of its own, because the
// first separator is '?': "/p" with a="x y" and b="1" gives "/p?a=x%20y&b=1". An empty query
// leaves the path unchanged.
std::string with_query(const std::string &path, const Query &query)
{
    std::string target = path;
    char separator = '?';
    for (const auto &[key, value] : query) {
        target += separator;
        target += encode(key) + "=" + encode(value);
        separator = '&';
    }
    return target;
}

TempDir::TempDir()
{
    // mkdtemp replaces the six X's in place, so it needs a writable string. If it fails, path_
    // stays empty and the destructor removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "vantle-server-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr)
        path_ = pattern;
}

TempDir::~TempDir()
{
    if (!path_.empty()) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

// Connects through the base URI and drops the schema with everything in it. Failures are only
// printed, because an exception must not leave a destructor. IF EXISTS covers an open() that set
// schema_ but did not get as far as creating the schema.
TestDatabase::~TestDatabase()
{
    if (schema_.empty())
        return;
    try {
        pqxx::connection connection(base_uri_);
        pqxx::nontransaction work(connection);
        work.exec("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "could not drop test schema %s: %s\n", schema_.c_str(), e.what());
    }
}

// Any backend name other than "sqlite" means PostgreSQL. Connection and SQL errors leave as pqxx
// exceptions, so false means only that the environment variable is unset or empty.
bool TestDatabase::open(const std::string &backend, std::string *skip)
{
    if (backend == "sqlite") {
        dir_ = std::make_unique<TempDir>();
        database_ = dir_->path() + "/leaderboard.sqlite";
        return true;
    }
    const char *uri = std::getenv("VANTLE_TEST_PG");
    if (uri == nullptr || *uri == '\0') {
        *skip = "VANTLE_TEST_PG is not set: no PostgreSQL to test against "
                "(scripts/test.sh starts one through scripts/test.d/10-postgres.sh)";
        return false;
    }
    base_uri_ = uri;
    // A non-empty schema_ is what makes is_postgres() true, so the SQLite branch above leaves it
    // empty.
    schema_ = "vantle_test_" + random_suffix();
    pqxx::connection connection(base_uri_);
    pqxx::nontransaction work(connection);
    work.exec("CREATE SCHEMA " + schema_);
    database_ = postgres_uri_with_schema(base_uri_, schema_);
    return true;
}

bool TestDatabase::add_row(const StoredRow &row) const
{
    // One statement serves both databases: PostgreSQL numbers its parameters, and SQLite treats $1
    // to $7 as names and gives them indexes in order of first appearance, which here are 1 to 7 as
    // well.
    const char *sql = "INSERT INTO scores (game, version, mode, option, name, score, extra)"
                      " VALUES ($1, $2, $3, $4, $5, $6, $7)";
    if (is_postgres()) {
        try {
            pqxx::connection connection(database_);
            // A nontransaction commits each statement by itself, so no commit() call is needed for
            // the row to stay.
            pqxx::nontransaction work(connection);
            work.exec_params(sql, row.game, row.version, row.mode, row.option, row.name, row.score,
                             row.extra);
            return true;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "could not add a row: %s\n", e.what());
            return false;
        }
    }
    sqlite3 *db = nullptr;
    bool stored = false;
    // Without the CREATE flag a missing file is an error and no empty database appears in its
    // place.
    if (sqlite3_open_v2(database_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        // The server may hold the write lock at this moment; SQLite retries for up to 10 seconds
        // before reporting it busy.
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            const std::string *texts[] = {&row.game, &row.version, &row.mode, &row.option, &row.name};
            for (int i = 0; i < 5; ++i)
                sqlite3_bind_text(statement, i + 1, texts[i]->c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(statement, 6, row.score);
            sqlite3_bind_text(statement, 7, row.extra.c_str(), -1, SQLITE_TRANSIENT);
            stored = sqlite3_step(statement) == SQLITE_DONE;
        }
        // Finalizing a null statement does nothing, so this also covers a failed prepare. The
        // handle must be closed even when opening failed, since SQLite usually allocates it
        // anyway.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return stored;
}

bool TestDatabase::execute(const std::string &sql) const
{
    if (is_postgres()) {
        try {
            pqxx::connection connection(database_);
            pqxx::nontransaction work(connection);
            work.exec(sql);
            return true;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "could not run SQL: %s\n", e.what());
            return false;
        }
    }
    sqlite3 *db = nullptr;
    char *message = nullptr;
    bool done = false;
    if (sqlite3_open_v2(database_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        done = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
        if (!done)
            std::fprintf(stderr, "could not run SQL: %s\n", message != nullptr ? message : "?");
        // SQLite allocates the message, so it has to be released with sqlite3_free, which accepts
        // null.
        sqlite3_free(message);
    }
    sqlite3_close(db);
    return done;
}

// Ordering by id is what gives submission order. When the database cannot be read, the PostgreSQL
// branch throws and the SQLite branch returns an empty list.
std::vector<StoredRow> TestDatabase::rows() const
{
    std::vector<StoredRow> rows;
    const char *sql = "SELECT game, version, mode, option, name, score, extra FROM scores ORDER BY id";
    if (is_postgres()) {
        pqxx::connection connection(database_);
        pqxx::read_transaction work(connection);
        for (const auto &record : work.exec(sql)) {
            rows.push_back({record[0].as<std::string>(), record[1].as<std::string>(),
                            record[2].as<std::string>(), record[3].as<std::string>(),
                            record[4].as<std::string>(), record[5].as<long long>(),
                            record[6].as<std::string>()});
        }
        return rows;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(database_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        // The text is fetched before its byte count because that call may convert the value, and
        // the count then refers to the converted form. Using the count keeps embedded NUL bytes;
        // an SQL NULL becomes an empty string.
        const auto text = [&](int column) {
            const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
            return std::string(value != nullptr ? value : "",
                               static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
        };
        while (sqlite3_step(statement) == SQLITE_ROW)
            rows.push_back(
                {text(0), text(1), text(2), text(3), text(4), sqlite3_column_int64(statement, 5), text(6)});
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

std::string TestDatabase::integrity() const
{
    if (is_postgres()) {
        // amcheck verifies the ranking index against the table itself.
        try {
            pqxx::connection connection(database_);
            {
                // The lock makes tests running side by side create the extension one at a time,
                // and the commit releases it. Placing it in public keeps it out of this test's
                // schema, whose drop would take it along. The block ends this transaction before
                // the next, as a connection allows one at a time.
                pqxx::work work(connection);
                work.exec("SELECT pg_advisory_xact_lock(7487013)");
                work.exec("CREATE EXTENSION IF NOT EXISTS amcheck WITH SCHEMA public");
                work.commit();
            }
            pqxx::nontransaction work(connection);
            // The check raises an SQL error when it finds damage, so reaching the return means the
            // index passed, and the catch turns the error text into the verdict. The true argument
            // also looks up every table row in the index.
            work.exec("SELECT public.bt_index_parent_check('" + schema_ + ".scores_rank'::regclass, true)");
            return "ok";
        } catch (const std::exception &e) {
            return e.what();
        }
    }
    sqlite3 *db = nullptr;
    std::string verdict = "cannot open";
    if (sqlite3_open_v2(database_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        verdict.clear();
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK) {
            // A sound database yields the single row "ok". Several problems come as several rows
            // and are joined with "; ".
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const auto *line = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
                verdict += verdict.empty() ? "" : "; ";
                verdict += line != nullptr ? line : "";
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return verdict;
}

// Finds the connections by the application name that open() put into the URI. This one uses the
// base URI and also excludes its own pid, so it does not end itself. Returns 0 for SQLite.
int TestDatabase::drop_connections() const
{
    if (!is_postgres())
        return 0;
    pqxx::connection connection(base_uri_);
    pqxx::nontransaction work(connection);
    const std::string mine = "application_name = " + work.quote(schema_) + " AND pid <> pg_backend_pid()";
    const int dropped =
        work.exec("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE " + mine)[0][0]
            .as<int>();
    // Termination is asynchronous: wait (bounded) until the backends are gone.
    for (int i = 0; i < 500; ++i) {
        // Each query is a transaction of its own here, so PostgreSQL takes a fresh view of the
        // activity table every time; within one transaction the view would be cached. 500 rounds
        // of 10 ms give up after about 5 seconds.
        if (work.exec("SELECT count(*) FROM pg_stat_activity WHERE " + mine)[0][0].as<int>() == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return dropped;
}

namespace {

// The value of one parameter of a connection URI ("host=...&"), and where it stands.
std::string uri_parameter(const std::string &uri, const std::string &name, std::size_t *start = nullptr,
                          std::size_t *end = nullptr)
{
    // Requiring a separator before the name keeps "host" from matching the tail of a longer name.
    // Values are returned as written, without percent-decoding, and start and end stay untouched
    // when nothing is found.
    for (const char separator : {'?', '&'}) {
        const std::size_t at = uri.find(separator + name + "=");
        if (at == std::string::npos)
            continue;
        // The 2 covers the separator and the '=': for "?host=/tmp" at position 20 the value starts
        // at 26.
        const std::size_t from = at + name.size() + 2;
        const std::size_t to = std::min(uri.find('&', from), uri.size());
        if (start != nullptr)
            *start = from;
        if (end != nullptr)
            *end = to;
        return uri.substr(from, to - from);
    }
    return "";
}

} // namespace

// libpq treats a host beginning with '/' as a socket directory and names the socket in it after
// the port, for example "/tmp/.s.PGSQL.5432", 5432 being the default port.
std::string TestDatabase::postgres_socket() const
{
    const std::string host = uri_parameter(base_uri_, "host");
    const std::string port = uri_parameter(base_uri_, "port");
    if (!is_postgres() || !starts_with(host, "/"))
        return "";
    return host + "/.s.PGSQL." + (port.empty() ? "5432" : port);
}

// Only the host value is cut out and replaced. The port stays, so a socket in the new directory
// needs the same file name as the original.
std::string TestDatabase::database_in(const std::string &socket_directory) const
{
    std::size_t start = 0;
    std::size_t end = 0;
    if (postgres_socket().empty() || uri_parameter(database_, "host", &start, &end).empty())
        return "";
    return database_.substr(0, start) + socket_directory + database_.substr(end);
}

// Every early return leaves port_ at 0, so ok() is false and error() tells which step failed. What
// was created until then is released by the destructor.
InProcessServer::InProcessServer(const std::string &database, const leaderboard::ServiceConfig &config)
{
    // A connection for every worker, the web's too, as the real server opens.
    store_ = leaderboard::open_store(
        database, config.threads + leaderboard::service_web_threads(config.threads), &error_);
    if (store_ == nullptr)
        return;
    service_ = leaderboard::create_service(store_, config);
    if (service_ == nullptr) {
        error_ = "cannot create the service";
        return;
    }
    int port = 0;
    if (!leaderboard::service_bind(service_, "127.0.0.1", 0, &port, &error_))
        return;
    // Binding comes before the thread starts, so the port is already known when the constructor
    // returns and a bind failure can still be reported.
    thread_ = std::thread([this] { leaderboard::service_run(service_); });
    port_ = port;
}

// The order matters: stopping lets service_run return, the join waits for it, and only then may
// the service go, followed by the store it was created with.
InProcessServer::~InProcessServer()
{
    leaderboard::service_stop(service_);
    if (thread_.joinable())
        thread_.join();
    leaderboard::destroy_service(service_);
    leaderboard::close_store(store_);
}

httplib::Result InProcessServer::get(const std::string &target, const httplib::Headers &headers)
{
    // A client per call means that no connection is carried over from one request to the next.
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(30);
    client.set_read_timeout(30);
    return client.Get(target.c_str(), headers);
}

ServerProcess::~ServerProcess()
{
    // The guard matters because kill with pid -1 would signal every process the user may signal.
    // Waiting afterwards reaps the child, so no zombie remains.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// The command is taken by value so that argv can point into writable strings that live until the
// spawn is done. It must not be empty; command[0] is used as a path, without a PATH search.
pid_t spawn_process(std::vector<std::string> command, const std::string &out_path,
                    const std::string &err_path)
{
    std::vector<char *> argv;
    for (std::string &argument : command)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 2 is opened first because the dup2 below copies it to 1. Appending keeps earlier
    // output when a log path is used again.
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out_path.empty())
        posix_spawn_file_actions_adddup2(&actions, 2, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int status = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return status == 0 ? pid : -1;
}

bool ServerProcess::start(const std::vector<std::string> &arguments)
{
    std::vector<std::string> all{server_binary()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // The empty output path sends standard output into the same log, so wait_for_port() and log()
    // see both streams.
    pid_ = spawn_process(std::move(all), "", log_path_);
    return pid_ > 0;
}

int ServerProcess::wait_for_port()
{
    // Generous: a sanitized build on a busy machine starts slowly. This is a
    // bound on waiting, not a measure of speed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const std::string marker = "listening on http://";
    while (std::chrono::steady_clock::now() < deadline && pid_ > 0) {
        const std::string text = log();
        const std::size_t found = text.find(marker);
        if (found != std::string::npos) {
            // The port follows the URL's last colon: an IPv6 host has its own.
            const std::size_t end = text.find(' ', found + marker.size());
            const std::size_t colon = text.rfind(':', end);
            if (end != std::string::npos && colon > found + marker.size())
                return std::atoi(text.c_str() + colon + 1);
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is reaped now, so its pid may be reused by the system. Forgetting it keeps
            // signal() and the destructor away from a stranger, and wait_exit() returns the saved
            // status.
            pid_ = -1;
            exit_status_ = decode_status(status);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

// Blocks without a time limit while the child runs. Later calls return the saved status, which is
// -1 if no child was ever started.
int ServerProcess::wait_exit()
{
    if (pid_ <= 0)
        return exit_status_;
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_)
        return -1;
    pid_ = -1;
    exit_status_ = decode_status(status);
    return exit_status_;
}

void ServerProcess::signal(int signal_number)
{
    if (pid_ > 0)
        kill(pid_, signal_number);
}

std::string ServerProcess::log() const
{
    return read_file(log_path_);
}

std::string server_binary()
{
    return VANTLE_SERVER_BINARY;
}

// Binding to the source address before connecting is what makes the server see that client
// address; the local port stays 0, so the kernel picks one. If any step fails, the socket is
// closed and ok() is false.
RawConnection::RawConnection(int port, const std::string &source)
{
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<std::uint16_t>(port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Without TCP_NODELAY the kernel could hold back small writes and merge them, which would blur
    // the timing of a client that sends in pieces.
    const int yes = 1;
    if (inet_pton(AF_INET, source.c_str(), &local.sin_addr) != 1 ||
        bind(fd_, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        connect(fd_, reinterpret_cast<sockaddr *>(&server), sizeof server) != 0 ||
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

RawConnection::~RawConnection()
{
    if (fd_ >= 0)
        close(fd_);
}

bool RawConnection::send(const std::string &bytes)
{
    std::size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns writing
        // to a closed connection into an error; otherwise SIGPIPE would end the test process.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return fd_ >= 0;
}

namespace {

// Reads what is there within the wait: >0 bytes appended, 0 at the end of
// the stream (or a reset), -1 when the wait ran out.
int read_some(int fd, std::string *into, std::chrono::steady_clock::time_point deadline)
{
    // Callers pass the same deadline on each round, so bytes trickling in cannot extend the wait.
    // A spent deadline returns before poll, for which a negative timeout means waiting forever.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
        return -1;
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0)
        return 0;
    into->append(buffer, static_cast<std::size_t>(n));
    return 1;
}

// Header names are case-insensitive, so the search runs on a lowercase copy, whose offsets match
// the original. The 17 is the length of the searched text: CR LF, 14 letters and hyphen, and the
// colon. Without the header the length is 0.
std::size_t content_length(const std::string &head)
{
    std::string lower = head;
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto found = lower.find("\r\ncontent-length:");
    return found == std::string::npos ? 0 : std::strtoul(head.c_str() + found + 17, nullptr, 10);
}

} // namespace

std::string RawConnection::read_answer(std::chrono::milliseconds wait, bool head)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Bytes past one answer stay in pending_ for the next call, so several answers arriving in one
    // read are returned one at a time.
    std::string &text = pending_;
    for (;;) {
        const auto end = text.find("\r\n\r\n");
        if (end != std::string::npos) {
            // For a head ending at 34 with "Content-Length: 2" the total is 34 + 4 + 2 = 40. A
            // HEAD answer may announce a length but sends no body, so counting it would wait for
            // bytes that never come.
            const std::size_t total = end + 4 + (head ? 0 : content_length(text.substr(0, end + 2)));
            if (text.size() >= total) {
                std::string answer = text.substr(0, total);
                text.erase(0, total);
                return answer;
            }
        }
        if (fd_ < 0 || read_some(fd_, &text, deadline) <= 0) {
            std::string partial;
            // The swap hands over the incomplete answer and empties pending_, so the next call
            // does not see these bytes again.
            partial.swap(text);
            return partial;
        }
    }
}

// Starts with what read_answer() left over, then reads until the stream ends (0) or the wait runs
// out (-1). Only the first counts as closed; without a socket the result is true at once.
bool RawConnection::wait_closed(std::chrono::milliseconds wait, std::string *received)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::string text;
    text.swap(pending_);
    int result = 1;
    while (fd_ >= 0 && (result = read_some(fd_, &text, deadline)) > 0) {
    }
    if (received != nullptr)
        *received += text;
    return fd_ < 0 || result == 0;
}

// A zero timeout only looks. Unread data makes the socket readable just as a close does, so a
// pending answer must be read first to get true.
bool RawConnection::still_open()
{
    if (fd_ < 0)
        return false;
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) == 0;
}

int status_of(const std::string &answer)
{
    // The 9 skips "HTTP/1.1 ", and atoi stops at the space after the number. Any other protocol
    // version gives 0.
    return starts_with(answer, "HTTP/1.1 ") ? std::atoi(answer.c_str() + 9) : 0;
}

std::string body_of(const std::string &answer)
{
    // The first empty line ends the headers; later ones, as in a table answer, belong to the body.
    const auto end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

} // namespace server_test
