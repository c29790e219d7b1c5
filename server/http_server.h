// The HTTP/1.1 transport: an event-driven server on Boost.Beast and Asio that
// turns connections into transport-neutral requests and writes back answers.
//
// Usage: create_http_server(limits, handler), http_server_bind(...) to open
// the listening socket (port 0 picks a free one and reports it), then
// http_server_run(...) blocks serving until http_server_stop is called from
// any thread. destroy_http_server accepts null.
//
// Threads: a few I/O threads wait on every connection at once, so an idle or
// slow client costs memory but no thread; each connection stays with one I/O
// thread, which alone runs its events. The handler runs on a separate pool
// of `workers` threads, so database work never stalls the I/O threads; it may
// be called from several workers at once and must not throw. Requests that
// an optional queue function marks as background (say, pages that a crowd
// or a crawler may flood) run on a pool of `background_workers` threads of
// their own, at a lower CPU priority: however many of them wait, the others
// still find a worker and a core. In each pool the clients take turns (as
// client_group.h counts them, or as the queue function names them), so a
// client with a request on every connection it may open delays another's by
// one request each, not by all of them.
//
// An optional quick handler is offered each request first, on the I/O thread
// that read it: it answers what needs no waiting (an answer kept in memory, a
// refusal) and passes the rest on to the workers, saving two thread switches
// a request; it may also answer later from another thread, once something it
// asked for without waiting comes in. It must never block, may run on several
// I/O threads at once and must not throw.
//
// Limits: every connection is bounded in header size (and 100 header lines),
// URL size (and 256 query arguments), the time it may take to send its
// headers, the time it may sit idle between requests and the time it may
// take to read an answer; the number of connections is capped per client (an
// address, or an IPv6 /64: client_group.h) and in total. A client over a
// limit gets a short "Error: ..." answer (408, 414, 431, 413, 400 or 503) and
// the connection is closed; one that cannot be answered (idle, or not
// reading) is just closed.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/http_message.h"

namespace leaderboard {

struct HttpLimits {
    std::size_t max_header_bytes = 8192;             // request line and headers together
    std::size_t max_url_bytes = 4096;                // the request target
    std::size_t max_body_bytes = 4096;               // a GET has none; anything larger is refused
    std::chrono::milliseconds header_timeout{10000}; // from a request's first byte to its last
    std::chrono::milliseconds idle_timeout{5000};    // waiting for the next request on a connection
    std::chrono::milliseconds write_timeout{10000};  // for the client to take one answer
    std::size_t max_connections = 4096;              // open at once, all clients together
    std::size_t max_client_connections = 64;         // open at once from one client; 0 = no cap
    int io_threads = 0; // threads waiting on the sockets, each with its own connections; 0 = one per core
    int workers = 16;   // threads running the handler
    int background_workers = 1; // threads running it for the background requests
};

// The routes: called once per request on a worker thread.
using HttpHandler = std::function<HttpAnswer(const HttpRequest &)>;
// Finishes a request taken by the quick routes: with its answer, or with none
// to hand it to the handler on a worker. Called once, now or later, from any
// thread.
using HttpReply = std::function<void(std::optional<HttpAnswer> answer)>;
// The quick routes: called on an I/O thread, and must call reply.
using HttpQuickHandler =
    std::function<void(const std::shared_ptr<const HttpRequest> &request, HttpReply reply)>;
// Where a request waits for a worker: in the background pool or not, and
// whose turn it takes there.
struct HttpQueuing {
    bool background = false;
    std::string client; // whom it counts as; empty for the peer's group (client_group.h)
};
using HttpQueue = std::function<HttpQueuing(const HttpRequest &request)>;
// Builds the body of an answer the transport makes itself (a refusal).
using HttpRefusalBody = std::function<std::string(std::string_view reason)>;

struct HttpServer;

// Life cycle
HttpServer *create_http_server(const HttpLimits &limits, HttpHandler handler, HttpRefusalBody refusal_body,
                               HttpQuickHandler quick = nullptr,
                               HttpQueue queue = nullptr); // null when memory or threads run out
void destroy_http_server(HttpServer *server);              // null is accepted

// Serving
bool http_server_bind(HttpServer *server, const std::string &host, int port, int *bound_port,
                      std::string *error); // opens the listening socket
bool http_server_run(HttpServer *server);  // serves until stopped; false when listening failed
void http_server_stop(HttpServer *server); // thread-safe; answers the requests in progress, then returns

// Observation
std::size_t http_server_connections(HttpServer *server); // connections open now

} // namespace leaderboard
