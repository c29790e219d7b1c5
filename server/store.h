// Score storage: SQLite (one database file) or PostgreSQL, same schema and
// same answers.
//
// Usage: open_store(database, connections, &error) picks the backend from the
// database text — "postgresql://..." or "postgres://..." is a libpq
// connection URI, anything else is the path of an SQLite file (created when
// missing). The store keeps up to `connections` database connections and
// hands one to each concurrent call, so every function below may be called
// from many threads at once; store_version reads on one more connection of
// its own. close_store accepts null.
//
// store_insert returns true only once the row is committed: an acknowledged
// score survives a crash of this process. Inserts made at the same time are
// committed together (one transaction, one sync) in the order they came, and
// each is answered after that commit. The commits run on the store's own
// committing threads (one on SQLite, which has one writer; a few on
// PostgreSQL), started on the first insert. Scores are kept as signed 64-bit
// integers, so callers pass at most max_stored_score. Every row keeps the time
// it was stored, taken from the database's clock.
//
// Several server processes may share one PostgreSQL database: they see one
// ranking, and store_take_token keeps the rate limit's buckets in the
// database so that the limit holds across them. An SQLite file is served by
// one process, whose rate limit stays in memory (store_shares_rate_limit).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "server/protocol.h"

namespace leaderboard {

struct Store;

// Largest score the schema holds (both databases keep a signed 64-bit integer).
constexpr std::uint64_t max_stored_score = 9223372036854775807ull;

// Most boards store_list_boards answers, and the deepest row a page may start
// at: each bounds the work one web request can ask of the database.
constexpr std::size_t max_listed_boards = 1000;
constexpr std::uint64_t max_page_offset = 100000;

// One board as the web listing shows it.
struct BoardSummary {
    Board board;
    std::uint64_t scores = 0; // rows stored
    std::uint64_t best = 0;   // highest score
};

// One row of a page of a board's ranking.
struct PlacedRow {
    std::uint64_t rank = 0; // 1 for the best row; ties keep submission order
    Row row;
    std::int64_t set_at = 0; // when it was stored, seconds since 1970-01-01 UTC
};

// How long a call waits for PostgreSQL by default; open_store's timeout.
constexpr std::chrono::seconds default_database_timeout{5};

// Opening and closing. On PostgreSQL every call fails once the database has
// not answered it within `timeout` (0: no limit), rather than holding its
// caller for as long as the database or the network between them stalls:
// the statement is stopped, or its connection cut, and the next call opens a
// new one. An SQLite file answers from this machine, with no such limit.
Store *open_store(const std::string &database, int connections, std::string *error,
                  std::chrono::seconds timeout = default_database_timeout);
void close_store(Store *store);                // closes every connection; null is accepted
const char *store_backend(const Store *store); // "sqlite" or "postgresql"

// Scores
bool store_insert(Store *store, const InsertRequest &request, std::string *error); // true once committed
// The same without waiting: done(ok, error) is called once, after the commit
// that holds the score, on one of the store's committing threads, or at once
// on the caller's when the score cannot be queued (out of range, the store
// closing). done must neither block long nor throw. close_store commits the
// scores still queued before it returns.
using InsertDone = std::function<void(bool ok, const std::string &error)>;
void store_insert_later(Store *store, InsertRequest request, InsertDone done);
bool store_query(Store *store, const QueryRequest &request, std::vector<Row> *rows,
                 std::string *error); // ranked rows: best first, ties by submission order
// A text that changes whenever anything is committed to the database, by
// this process or another: if two reads give equal texts, nothing was
// committed between them.
struct VersionRead {
    bool ok = false;
    std::string text; // the version; when !ok, why there is none
    // The read failed only once the store's time-out had passed without an
    // answer (PostgreSQL): asking the database anything more now would most
    // likely keep the caller waiting as long again.
    bool unanswered = false;
};
// Reads the version afresh (after every commit acknowledged before the
// call). On PostgreSQL callers at the same moment share one read, a round
// trip, and a caller that waited through a read left unanswered gets that
// read's failure rather than waiting through another; on SQLite each call is
// a quick local read under a lock.
VersionRead store_version(Store *store);
// True when store_version never waits on the network or on another caller's
// read (SQLite): it may then be called where blocking is not allowed.
bool store_version_is_quick(const Store *store);
// Where store_version is not quick (PostgreSQL): asks for the version without
// waiting and returns at once; done is called once, on the store's own
// version thread, with a read that began after this call, and shared by
// every caller waiting then. done must neither block long nor throw. False
// (done never called) when the store reads quickly instead.
using VersionDone = std::function<void(const VersionRead &read)>;
bool store_version_later(Store *store, VersionDone done);

// The web pages and the API
bool store_list_boards(Store *store, std::vector<BoardSummary> *boards, bool *truncated,
                       std::string *error); // every board (up to max_listed_boards), by name
// request.limit rows from rank offset + 1; *more: a next page follows that
// may be asked for (it starts no deeper than max_page_offset).
bool store_page(Store *store, const QueryRequest &request, std::uint64_t offset, std::vector<PlacedRow> *rows,
                bool *more, std::string *error);

// The rate limit shared through the database
bool store_shares_rate_limit(const Store *store); // true: use store_take_token, not an in-memory limiter
bool store_take_token(Store *store, const std::string &client, unsigned per_minute, bool *allowed,
                      std::string *error); // token bucket of per_minute (> 0), bursts of per_minute

// Health
bool store_ping(Store *store, std::string *error);  // the database answers a trivial query
bool store_check(Store *store, std::string *error); // full integrity check (SQLite); ping elsewhere

} // namespace leaderboard
