// The HTTP service: routes, answers, rate limiting and the request log. The
// connections themselves are the transport's (http_server.h); the routes see
// only its transport-neutral requests and answers.
//
// Usage: create_service(store, config), service_bind(...) to open the
// listening socket (port 0 picks a free one and reports it), then
// service_run(...) blocks serving requests until service_stop is called from
// another thread. destroy_service accepts null. The store must outlive the
// service. Routes run on the transport's worker threads, several at once;
// a query or page whose kept answer is still current is answered without a
// worker: on the I/O thread that read it when the database's version is a
// local read (SQLite), on the store's version thread once its shared read
// comes in otherwise (PostgreSQL).
//
// Routes (GET):
//   /r7net2/leaderboards/query.php   the top rows of a board, as a table; an
//                                    answer is reused while the database's
//                                    version (store_version) stays the same
//   /r7net2/leaderboards/insert.php  stores one score, answers "ack"
//   /health                          "ok vantle-server <version>" while the database answers
//   /, /board, /style.css, /api/...  the web pages and the JSON API (web.h);
//                                    their answers are reused as the queries'
// Refused requests get a 4xx status and an "Error: ..." text; storage
// failures a 503 and an "Error: ..." text.
#pragma once

#include <cstddef>
#include <string>

#include "server/http_server.h"
#include "server/protocol.h"
#include "server/store.h"

namespace leaderboard {

struct Service;

// Room for the encoded answers of recent queries: at the game's 10 rows an
// answer is well under a kilobyte, so this holds thousands of boards.
constexpr std::size_t default_query_cache_bytes = 8u << 20;
// Room for the web pages and the API's answers, kept apart from the game's
// so that a crawler walking every page cannot push the game's answers out.
// A board's page of 100 rows is some 20 kB.
constexpr std::size_t default_web_cache_bytes = 8u << 20;

struct ServiceConfig {
    Limits limits;
    unsigned inserts_per_minute = 30; // per client; 0 turns the rate limit off
    bool behind_proxy = false;        // take the client address from X-Real-IP
    int threads = 16;                 // requests served at once (the transport's workers), besides the web's
    std::size_t query_cache_bytes = default_query_cache_bytes; // answers kept (answer_cache.h); 0 = none
    std::size_t web_cache_bytes = default_web_cache_bytes;     // pages kept (web.h); 0 = none
    HttpLimits http; // connection limits; its worker counts are `threads` and service_web_threads
};

// The web pages and the API run on workers of their own, at a lower CPU
// priority, so that a flood of pages (deep ones cost the database most, and
// every distinct page misses the cache) never holds up the game: a quarter as
// many as `threads`, at least one. The store needs a connection for each
// worker of either kind.
int service_web_threads(int threads);

// Life cycle
Service *create_service(Store *store, const ServiceConfig &config); // null when memory runs out
void destroy_service(Service *service);                             // null is accepted

// Serving
bool service_bind(Service *service, const std::string &host, int port, int *bound_port,
                  std::string *error); // opens the listening socket
bool service_run(Service *service);    // serves until stopped; false when listening failed
void service_stop(Service *service);   // thread-safe; makes service_run return

} // namespace leaderboard
