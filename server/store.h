// Score storage: SQLite (one database file) or PostgreSQL, same schema and
// same answers.
//
// Usage: open_store(database, connections, &error) picks the backend from the
// database text — "postgresql://..." or "postgres://..." is a libpq
// connection URI, anything else is the path of an SQLite file (created when
// missing). The store keeps up to `connections` database connections and
// hands one to each concurrent call, so every function below may be called
// from many threads at once. close_store accepts null.
//
// store_insert returns true only once the row is committed: an acknowledged
// score survives a crash of this process. Inserts made at the same time are
// committed together (one transaction, one sync) in the order they came, and
// each is answered after that commit. Scores are kept as signed 64-bit
// integers, so callers pass at most max_stored_score.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/protocol.h"

namespace leaderboard {

struct Store;

// Largest score the schema holds (both databases keep a signed 64-bit integer).
constexpr std::uint64_t max_stored_score = 9223372036854775807ull;

// Opening and closing
Store* open_store(const std::string& database, int connections, std::string* error);
void close_store(Store* store);                  // closes every connection; null is accepted
const char* store_backend(const Store* store);   // "sqlite" or "postgresql"

// Scores
bool store_insert(Store* store, const InsertRequest& request, std::string* error); // true once committed
bool store_query(Store* store, const QueryRequest& request, std::vector<Row>* rows,
                 std::string* error);           // ranked rows: best first, ties by submission order

// Health
bool store_ping(Store* store, std::string* error);  // the database answers a trivial query
bool store_check(Store* store, std::string* error); // full integrity check (SQLite); ping elsewhere

} // namespace leaderboard
