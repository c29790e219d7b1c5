// The encoded answers of recent leaderboard queries (or web pages), kept so
// that one asked again while nothing was written is answered without the
// database. The service keeps one cache for the game's queries and one for
// the web (web.h).
//
// Usage: create_answer_cache(max_bytes); before asking the database, read
// the database's version (store_version) and look the query up with
// answer_cache_find(cache, key, version); on a miss, ask the database and
// keep the encoded answer with answer_cache_keep under the version read
// BEFORE the database was asked. An answer is only ever returned for the
// very version it was kept under, and equal versions mean that nothing was
// committed in between, so a cached answer is always what the database holds
// (rows committed after the version was read only make the entry stale
// sooner, never wrong). destroy_answer_cache accepts null.
//
// Bound: the answers, their keys and versions and a fixed allowance per entry
// for the bookkeeping add up to at most max_bytes; keeping a new answer drops the
// least recently used ones until it fits, and an answer larger than an eighth
// of max_bytes is not kept at all (one huge page must not flush the others).
// A max_bytes of 0 keeps nothing.
//
// Threads: every function may be called from many threads at once.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "server/protocol.h"

namespace leaderboard {

struct AnswerCache;

// Bytes counted for each entry on top of its texts (the key twice: in the
// entry and in the index): the list and index nodes, the string and shared
// pointer headers, the allocator's own headers and the index's bucket.
constexpr std::size_t answer_cache_entry_overhead = 320;

// Life cycle
AnswerCache *create_answer_cache(std::size_t max_bytes); // null when memory runs out
void destroy_answer_cache(AnswerCache *cache);           // null is accepted

// Lookup and storage
std::string answer_cache_key(const QueryRequest &request); // one key per board, order and row count
std::shared_ptr<const std::string> answer_cache_find(AnswerCache *cache, const std::string &key,
                                                     const std::string &version); // null: not kept for it
void answer_cache_keep(AnswerCache *cache, const std::string &key, const std::string &version,
                       std::string answer); // replaces what the key held

// Bookkeeping, for the log and the tests
std::size_t answer_cache_bytes(AnswerCache *cache);   // bytes counted against max_bytes
std::size_t answer_cache_entries(AnswerCache *cache); // answers kept

} // namespace leaderboard
