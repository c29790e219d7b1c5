// One database connection of a store, as each backend implements it.
//
// Usage: only store.cpp uses this. A connection is used by one thread at a
// time; the store pools them. No function throws: database errors come back
// as false with *error set, and a connection that lost its database says so
// through broken() so the pool replaces it.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "server/deadline_watch.h"
#include "server/protocol.h"
#include "server/store.h"

namespace leaderboard {

class Connection {
public:
    virtual ~Connection() = default;
    virtual bool create_schema(std::string *error) = 0; // idempotent; run once per store
    virtual bool prepare(std::string *error) = 0;       // prepares the statements below
    virtual bool insert(const InsertRequest &request, std::string *error) = 0;
    // Stores every row in one transaction, in order: all committed, or none.
    virtual bool insert_batch(const std::vector<const InsertRequest *> &requests, std::string *error) = 0;
    virtual bool query(const QueryRequest &request, std::vector<Row> *rows, std::string *error) = 0;
    virtual bool list_boards(std::size_t max_boards, std::vector<BoardSummary> *boards,
                             std::string *error) = 0; // up to max_boards, by name
    virtual bool page(const QueryRequest &request, std::uint64_t offset, int rows,
                      std::vector<PlacedRow> *out, std::string *error) = 0; // up to rows rows
    // One token from the client's bucket in the database; only backends that
    // several processes share keep one.
    virtual bool take_token(const std::string &client, unsigned per_minute, bool *allowed, std::string *error)
    {
        (void)client;
        (void)per_minute;
        (void)error;
        *allowed = true;
        return true;
    }
    // A text that changes whenever anything is committed to the database,
    // by this or any other process: equal texts from two calls mean nothing
    // was committed between them. Only comparable between calls on the same
    // connection.
    virtual bool version(std::string *out, std::string *error) = 0;
    virtual bool ping(std::string *error) = 0;
    virtual bool check(std::string *error) = 0;
    virtual bool broken() const = 0; // the connection cannot be used again
    // The last call failed because the connection was lost before anything
    // was committed, so the same call may be made again on a new connection.
    virtual bool retry_safe() const { return false; }
};

// Schema version this server writes; a database marked with a newer one is
// refused rather than misread, an older one is brought up to date on start.
// 2: PostgreSQL keeps the rate limit's buckets (table rate_limits).
constexpr int schema_version = 2;

std::unique_ptr<Connection> connect_sqlite(const std::string &path, std::string *error);
// Every call but create_schema waits at most `timeout` for the database (0:
// as long as it takes), watched by `watch`, which outlives the connection.
// prepare() must come before any other call but create_schema.
std::unique_ptr<Connection> connect_postgres(const std::string &uri, DeadlineWatch *watch,
                                             std::chrono::seconds timeout, std::string *error);
// What connect_postgres gives libpq: the URI as libpq reads it, with
// connect_timeout set to `timeout` unless the URI sets it (0: the URI as it
// is). Without one, opening a connection to a database that does not
// answer waits as long as the network does. A URI libpq cannot read comes
// back unchanged, for libpq to refuse with its own reason.
std::string postgres_connection_text(const std::string &uri, std::chrono::seconds timeout);

} // namespace leaderboard
