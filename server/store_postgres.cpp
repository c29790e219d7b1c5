// PostgreSQL backend through libpqxx: the same table, index and ranking as
// the SQLite backend.
//
// Durability: an insert is acknowledged after its transaction committed,
// which with the default synchronous_commit means the commit record is on
// disk. A batch of rows is a single INSERT on its own, which PostgreSQL
// commits (and syncs) as its own transaction before it answers: one round
// trip instead of one per row and two more for BEGIN and COMMIT. Reads are single
// statements on their own too, each seeing one snapshot.
// libpqxx reports every failure by exception; they are all caught here and
// turned into false with a reason.
//
// Time limits: each statement waits for the database at most the store's time-out.
// PostgreSQL stops a statement that runs longer itself (statement_timeout),
// which leaves the connection usable; a database that does not answer at all
// (frozen, or behind a network gone quiet) has the connection cut by the
// store's DeadlineWatch a moment later, and the call fails as a lost
// connection. libpq's connect_timeout bounds opening a connection
// (postgres_connection_text).
#include <libpq-fe.h>
#include <poll.h>
#include <pqxx/pqxx>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/deadline_watch.h"
#include "server/store_backend.h"

namespace leaderboard {

namespace {

// Two servers starting against one empty database would race to create the
// table; the advisory lock (an arbitrary number owned by this schema) makes
// the second wait for the first.
const char *const kSchemaLock = "SELECT pg_advisory_xact_lock(7487012)";

const char *const kSchema = "CREATE TABLE IF NOT EXISTS scores ("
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
                            // The rate limit's token buckets, shared by every server on this
                            // database. Losing them in a crash only forgives a minute of submissions,
                            // so the table skips the write-ahead log and its updates wait for no
                            // disk flush.
                            "CREATE UNLOGGED TABLE IF NOT EXISTS rate_limits ("
                            " client TEXT PRIMARY KEY,"
                            " tokens DOUBLE PRECISION NOT NULL,"
                            " updated DOUBLE PRECISION NOT NULL);";

const char *const kInsertOne = "INSERT INTO scores (game, version, mode, option, name, score, extra)"
                               " VALUES ($1, $2, $3, $4, $5, $6::bigint, $7)";
// A batch: one array per column, read back row by row in the order listed,
// so ties keep submission order. One statement for every batch size, parsed
// and planned once per connection.
const char *const kInsertBatch =
    "INSERT INTO scores (game, version, mode, option, name, score, extra)"
    " SELECT g, v, m, o, n, s, e FROM unnest($1::text[], $2::text[], $3::text[], $4::text[], $5::text[],"
    " $6::bigint[], $7::text[]) WITH ORDINALITY AS batch(g, v, m, o, n, s, e, i) ORDER BY i";

// One column of a batch as an array's text form. Every element is quoted,
// and inside quotes only a quote and a backslash need a backslash before
// them: any text, braces, commas and "NULL" included, comes through as it is.
class ArrayText {
public:
    void add(std::string_view element)
    {
        text_ += text_.empty() ? "{\"" : ",\"";
        for (const char c : element) {
            if (c == '"' || c == '\\')
                text_ += '\\';
            text_ += c;
        }
        text_ += '"';
    }
    std::string done() { return text_.empty() ? "{}" : std::move(text_) + "}"; }

private:
    std::string text_;
};

const char *const kQueryDescending = "SELECT name, score, extra FROM scores"
                                     " WHERE game = $1 AND version = $2 AND mode = $3 AND option = $4"
                                     " ORDER BY score DESC, id ASC LIMIT $5";

const char *const kQueryAscending = "SELECT name, score, extra FROM scores"
                                    " WHERE game = $1 AND version = $2 AND mode = $3 AND option = $4"
                                    " ORDER BY score ASC, id ASC LIMIT $5";

// The web pages: a slice of a board's ranking, with the time each row was
// stored, and every board with its size and best score. Board names sort
// byte by byte, as in SQLite, whatever the database's collation.
const char *const kPageDescending =
    "SELECT name, score, extra, floor(extract(epoch FROM created_at))::BIGINT FROM scores"
    " WHERE game = $1 AND version = $2 AND mode = $3 AND option = $4"
    " ORDER BY score DESC, id ASC LIMIT $5 OFFSET $6";

const char *const kPageAscending =
    "SELECT name, score, extra, floor(extract(epoch FROM created_at))::BIGINT FROM scores"
    " WHERE game = $1 AND version = $2 AND mode = $3 AND option = $4"
    " ORDER BY score ASC, id ASC LIMIT $5 OFFSET $6";

const char *const kListBoards =
    "SELECT game, version, mode, option, count(*), max(score) FROM scores"
    " GROUP BY game, version, mode, option"
    " ORDER BY game COLLATE \"C\", version COLLATE \"C\", mode COLLATE \"C\", option COLLATE \"C\""
    " LIMIT $1";

// One token from a client's bucket ($2 tokens, refilled at $2 a minute), on
// the database's clock so that every server agrees on the time. The row lock
// of the upsert orders concurrent takers from any number of servers. No row
// comes back when the bucket is empty; the bucket is then left as it was,
// since its refill is computed from the last token taken.
const char *const kTakeToken =
    "INSERT INTO rate_limits AS r (client, tokens, updated)"
    " VALUES ($1, $2::DOUBLE PRECISION - 1, extract(epoch FROM clock_timestamp()))"
    " ON CONFLICT (client) DO UPDATE"
    " SET tokens = least($2, r.tokens + greatest(0, excluded.updated - r.updated) * $2 / 60.0) - 1,"
    " updated = greatest(r.updated, excluded.updated)"
    " WHERE least($2, r.tokens + greatest(0, excluded.updated - r.updated) * $2 / 60.0) >= 1"
    " RETURNING tokens";

// The snapshot of the whole cluster: which transactions have committed. It
// stays the same exactly as long as nothing is committed anywhere (a
// transaction that only reads gets no transaction id and leaves it alone).
const char *const kSnapshot = "SELECT pg_current_snapshot()::text";

// Every prepared statement, by name.
struct Statement {
    const char *name;
    const char *definition;
};
const Statement kStatements[] = {
    {"insert_score", kInsertOne},         {"insert_batch", kInsertBatch},
    {"top_descending", kQueryDescending}, {"top_ascending", kQueryAscending},
    {"page_descending", kPageDescending}, {"page_ascending", kPageAscending},
    {"list_boards", kListBoards},         {"take_token", kTakeToken},
};

// A bucket untouched for a minute is full again, as good as absent.
const char *const kForgetFullBuckets =
    "DELETE FROM rate_limits WHERE updated < extract(epoch FROM clock_timestamp()) - 60";
constexpr auto kForgetInterval = std::chrono::seconds(60);
std::atomic<std::int64_t> next_forget{0}; // steady-clock seconds; shared by this process's connections

// How much longer than its time-out a statement may go unanswered before its
// connection is cut: PostgreSQL's own cancellation, which keeps the
// connection, gets there first whenever the database still answers.
constexpr std::chrono::seconds kCutAfterTimeout{1};

class PostgresConnection final : public Connection {
public:
    PostgresConnection(std::unique_ptr<pqxx::connection> connection, DeadlineWatch *watch,
                       std::chrono::seconds timeout)
        : connection_(std::move(connection)), watch_(timeout.count() > 0 ? watch : nullptr), timeout_(timeout)
    {}

    bool create_schema(std::string *error) override
    {
        // Not timed: another server bringing a large table up to date holds
        // the schema lock as long as that takes, and start-up waits for it.
        return attempt(error, Timed::no, [&] {
            pqxx::work work(*connection_);
            work.exec(kSchemaLock);
            work.exec(kSchema);
            const pqxx::result stored = work.exec("SELECT max(version) FROM schema_version");
            const int version = stored.empty() || stored[0][0].is_null() ? 0 : stored[0][0].as<int>();
            if (version > schema_version)
                throw std::runtime_error("the database was made by a newer server (schema " +
                                         std::to_string(version) + ")");
            if (version < schema_version) {
                work.exec("DELETE FROM schema_version");
                work.exec("INSERT INTO schema_version (version) VALUES (" + std::to_string(schema_version) +
                          ")");
            }
            work.commit();
        });
    }

    // One round trip at a time, each watched on its own: a time-out is the
    // bound of a single statement, the same one PostgreSQL applies. So the
    // statements are prepared here, not on their first use inside a call.
    bool prepare(std::string *error) override
    {
        // Texts are checked as UTF-8 before they get here; the database must
        // not reinterpret them in some other encoding.
        if (!attempt(error, [&] { connection_->set_client_encoding("UTF8"); }))
            return false;
        if (timeout_.count() > 0 && !attempt(error, [&] {
                connection_->set_variable("statement_timeout",
                                          std::to_string(std::chrono::milliseconds(timeout_).count()));
            }))
            return false;
        for (const Statement &statement : kStatements) {
            if (!attempt(error, [&] {
                    connection_->prepare(statement.name, statement.definition);
                    connection_->prepare_now(statement.name);
                }))
                return false;
        }
        return true;
    }

    bool insert(const InsertRequest &request, std::string *error) override
    {
        return insert_rows({&request}, error);
    }

    bool insert_batch(const std::vector<const InsertRequest *> &requests, std::string *error) override
    {
        return insert_rows(requests, error);
    }

    bool query(const QueryRequest &request, std::vector<Row> *rows, std::string *error) override
    {
        std::vector<Row> result;
        const bool ok = attempt(error, [&] {
            pqxx::nontransaction work(*connection_);
            const Board &b = request.board;
            const pqxx::result found = work.exec_prepared(request.ascend ? "top_ascending" : "top_descending",
                                                          b.game, b.version, b.mode, b.option, request.limit);
            for (const auto &record : found)
                read_row(record, &result.emplace_back());
        });
        if (ok)
            *rows = std::move(result);
        return ok;
    }

    bool list_boards(std::size_t max_boards, std::vector<BoardSummary> *boards, std::string *error) override
    {
        std::vector<BoardSummary> result;
        const bool ok = attempt(error, [&] {
            pqxx::nontransaction work(*connection_);
            const pqxx::result found = work.exec_prepared("list_boards", static_cast<long long>(max_boards));
            for (const auto &record : found) {
                BoardSummary summary;
                summary.board = Board{record[0].as<std::string>(), record[1].as<std::string>(),
                                      record[2].as<std::string>(), record[3].as<std::string>()};
                summary.scores = not_negative(record[4].as<long long>());
                summary.best = not_negative(record[5].as<long long>());
                result.push_back(std::move(summary));
            }
        });
        if (ok)
            *boards = std::move(result);
        return ok;
    }

    bool page(const QueryRequest &request, std::uint64_t offset, int rows, std::vector<PlacedRow> *out,
              std::string *error) override
    {
        std::vector<PlacedRow> result;
        const bool ok = attempt(error, [&] {
            pqxx::nontransaction work(*connection_);
            const Board &b = request.board;
            const pqxx::result found =
                work.exec_prepared(request.ascend ? "page_ascending" : "page_descending", b.game, b.version,
                                   b.mode, b.option, rows, static_cast<long long>(offset));
            for (const auto &record : found) {
                PlacedRow &placed = result.emplace_back();
                read_row(record, &placed.row);
                placed.set_at = record[3].as<long long>();
            }
        });
        if (ok)
            *out = std::move(result);
        return ok;
    }

    bool take_token(const std::string &client, unsigned per_minute, bool *allowed,
                    std::string *error) override
    {
        const bool taken = attempt(error, [&] {
            // One statement on its own: a transaction that only wrote an
            // unlogged table commits without waiting for the disk, and
            // without BEGIN and COMMIT it costs one round trip.
            pqxx::nontransaction work(*connection_);
            *allowed = !work.exec_prepared("take_token", client, static_cast<double>(per_minute)).empty();
        });
        if (!taken)
            return false;
        const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();
        std::int64_t due = next_forget.load();
        if (now >= due && next_forget.compare_exchange_strong(due, now + kForgetInterval.count())) {
            // Housekeeping in a statement of its own, with a time-out of its
            // own; when it fails the buckets are forgotten next time, and
            // the token taken stands.
            std::string ignored;
            attempt(&ignored, [&] {
                pqxx::nontransaction work(*connection_);
                work.exec(kForgetFullBuckets);
            });
        }
        return true;
    }

    bool version(std::string *out, std::string *error) override
    {
        return attempt(error, [&] {
            pqxx::nontransaction work(*connection_);
            *out = work.exec(kSnapshot)[0][0].as<std::string>();
        });
    }

    bool ping(std::string *error) override
    {
        return attempt(error, [&] {
            pqxx::nontransaction work(*connection_);
            work.exec("SELECT 1");
        });
    }

    bool check(std::string *error) override { return ping(error); }

    bool broken() const override { return broken_; }
    bool retry_safe() const override { return retry_safe_; }

private:
    // Columns 0-2: name, score, extra.
    static void read_row(const pqxx::row &record, Row *row)
    {
        row->name = record[0].as<std::string>();
        row->score = not_negative(record[1].as<long long>());
        row->extra = record[2].as<std::string>();
    }

    // Every row in one statement, which the database commits on its own
    // before it answers: the batch is stored whole or not at all, in one
    // round trip instead of one per row and two more for BEGIN and COMMIT.
    bool insert_rows(const std::vector<const InsertRequest *> &requests, std::string *error)
    {
        // Once the statement is sent, a lost connection leaves it unknown
        // whether it committed, and it must not be sent again. A pooled
        // connection that the database has meanwhile closed already has
        // its farewell (or the end of the stream) waiting to be read: such a
        // connection is given up before anything is sent, and the call made
        // again on a new one.
        if (has_input_waiting()) {
            broken_ = true;
            retry_safe_ = true;
            *error = "postgresql: connection closed by the database";
            return false;
        }
        const bool ok = attempt(error, [&] {
            pqxx::nontransaction work(*connection_);
            if (requests.size() == 1) {
                const InsertRequest &request = *requests.front();
                const Board &b = request.board;
                work.exec_prepared("insert_score", b.game, b.version, b.mode, b.option, request.name,
                                   static_cast<long long>(request.score), request.extra);
                return;
            }
            // The values travel as parameters, never as part of the statement.
            ArrayText game, version, mode, option, name, score, extra;
            for (const InsertRequest *request : requests) {
                const Board &b = request->board;
                game.add(b.game);
                version.add(b.version);
                mode.add(b.mode);
                option.add(b.option);
                name.add(request->name);
                score.add(std::to_string(request->score));
                extra.add(request->extra);
            }
            work.exec_prepared("insert_batch", game.done(), version.done(), mode.done(), option.done(),
                               name.done(), score.done(), extra.done());
        });
        if (!ok && broken_) {
            retry_safe_ = false;
            *error = "postgresql: insert in doubt: " + *error;
        }
        return ok;
    }

    // Anything readable on an idle connection: the database sends nothing
    // unasked except when it closes the connection (or a notice).
    bool has_input_waiting() const
    {
        pollfd socket{connection_->sock(), POLLIN, 0};
        return socket.fd < 0 || poll(&socket, 1, 0) != 0;
    }

    static std::uint64_t not_negative(long long value)
    {
        return value < 0 ? 0 : static_cast<std::uint64_t>(value);
    }

    enum class Timed { no, yes };

    template <typename Body>
    bool attempt(std::string *error, Body body)
    {
        return attempt(error, Timed::yes, body);
    }

    template <typename Body>
    bool attempt(std::string *error, Timed timed, Body body)
    {
        retry_safe_ = false;
        std::optional<DeadlineWatch::Call> call;
        bool ok = false;
        try {
            if (timed == Timed::yes && watch_ != nullptr)
                call.emplace(*watch_, connection_->sock(), timeout_ + kCutAfterTimeout);
            body();
            ok = true;
        } catch (const pqxx::broken_connection &e) {
            // Lost before COMMIT went out (a lost COMMIT is in_doubt_error).
            broken_ = true;
            retry_safe_ = true;
            *error = std::string("postgresql: connection lost: ") + e.what();
        } catch (const pqxx::in_doubt_error &e) {
            // The commit may or may not have happened: not acknowledged, and
            // the connection is not trusted again.
            broken_ = true;
            *error = std::string("postgresql: commit in doubt: ") + e.what();
        } catch (const std::exception &e) {
            *error = std::string("postgresql: ") + e.what();
        } catch (...) {
            *error = "postgresql: unknown error";
        }
        if (call && call->end()) {
            // Cut, maybe just after an answer came in whole: the answer
            // stands, the connection does not. A call that got no answer is
            // not made again, since a database this slow would most likely
            // keep its caller waiting as long once more.
            broken_ = true;
            retry_safe_ = false;
            if (!ok)
                *error = "postgresql: no answer from the database within " +
                         std::to_string((timeout_ + kCutAfterTimeout).count()) + " seconds";
            return ok;
        }
        if (ok)
            return true;
        // libpqxx reports most failures on a dead socket as plain SQL errors.
        try {
            if (!connection_->is_open())
                broken_ = true;
        } catch (...) {
            broken_ = true;
        }
        while (!error->empty() && (error->back() == '\n' || error->back() == ' '))
            error->pop_back();
        return false;
    }

    std::unique_ptr<pqxx::connection> connection_;
    DeadlineWatch *watch_; // null: calls wait as long as the database takes
    std::chrono::seconds timeout_;
    bool broken_ = false;
    bool retry_safe_ = false;
};

} // namespace

std::string postgres_connection_text(const std::string &uri, std::chrono::seconds timeout)
{
    if (timeout.count() <= 0)
        return uri;
    char *failure = nullptr;
    const std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption *)> options(
        PQconninfoParse(uri.c_str(), &failure), PQconninfoFree);
    PQfreemem(failure);
    if (!options)
        return uri; // libpq refuses it again on connecting, with its reason
    std::string text;
    bool has_timeout = false;
    for (const PQconninfoOption *option = options.get(); option->keyword != nullptr; ++option) {
        if (option->val == nullptr)
            continue;
        has_timeout = has_timeout || std::string_view(option->keyword) == "connect_timeout";
        text += text.empty() ? "" : " ";
        text += option->keyword;
        text += "='";
        for (const char *c = option->val; *c != '\0'; ++c) {
            if (*c == '\'' || *c == '\\')
                text += '\\';
            text += *c;
        }
        text += '\'';
    }
    if (!has_timeout)
        text += (text.empty() ? "" : " ") + std::string("connect_timeout=") + std::to_string(timeout.count());
    return text;
}

std::unique_ptr<Connection> connect_postgres(const std::string &uri, DeadlineWatch *watch,
                                             std::chrono::seconds timeout, std::string *error)
{
    try {
        auto connection = std::make_unique<pqxx::connection>(postgres_connection_text(uri, timeout));
        return std::make_unique<PostgresConnection>(std::move(connection), watch, timeout);
    } catch (const std::exception &e) {
        std::string reason = e.what();
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
            reason.pop_back();
        *error = "cannot connect to PostgreSQL: " + reason;
    } catch (...) {
        *error = "cannot connect to PostgreSQL";
    }
    return nullptr;
}

} // namespace leaderboard
