#include "server/http_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "server/client_group.h"
#include "server/log.h"
#include "server/request_parser.h"
#include "server/worker_pool.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace leaderboard {

namespace {

// A refused connection is kept open this long for the client to read its
// answer; closing at once with unread input would reset the connection and
// could destroy the answer on its way.
constexpr std::chrono::milliseconds kLingerTime{1000};
constexpr std::size_t kLingerDrainBytes = 65536;
// Refused connections still hold a socket until they are closed, though they
// do not count against the caps; past this many of them new ones over a cap
// are closed without an answer.
constexpr std::size_t kRefusalHeadroom = 64;
// When the process runs out of file descriptors, accepting pauses this long
// instead of spinning on the error.
constexpr std::chrono::milliseconds kAcceptPause{50};
// Connections taken from the backlog in one go before the acceptor's context
// serves its own connections again: a few microseconds each.
constexpr std::size_t kAcceptBurst = 256;
constexpr std::size_t kMaxLoggedAddress = 64;
// The answer buffer a connection keeps between answers: a leaderboard table
// and the usual refusal fit, a web page's is given back.
constexpr std::size_t kKeptAnswerBuffer = 4096;
// What a connection between requests holds for the next one's first bytes:
// the game's requests fit whole, and a thousand idle clients hold half a
// megabyte.
constexpr std::size_t kWaitingBuffer = 512;

} // namespace

class Session;

struct HttpServer {
    HttpLimits limits;
    HttpHandler handler;
    HttpQuickHandler quick; // may be empty
    HttpQueue queue;        // may be empty
    HttpRefusalBody refusal_body;

    // Connection accounting and the live sessions, for the caps and for
    // stopping. Declared before the I/O objects: sessions still queued in
    // them when the server goes unregister themselves here.
    std::mutex mutex;
    std::size_t open = 0;     // served connections, counted against the caps
    std::size_t refusing = 0; // connections being refused, not counted against them
    std::unordered_map<std::string, std::size_t> per_client;
    std::unordered_map<Session *, std::weak_ptr<Session>> sessions;

    // One context per I/O thread, each run by that thread alone, and each
    // connection served by one of them from start to end: like a server of
    // one process per core, no two threads contend for a connection's
    // events, and none is woken for another's work. The first one also
    // accepts (accepted sockets are made on the others' contexts, so its
    // pending accept may hold one of theirs: they are declared first, to go
    // last).
    std::vector<std::unique_ptr<net::io_context>> other_io;
    net::io_context io{1};
    std::size_t next_io = 0; // where the next connection goes; the acceptor's thread only
    // Keeps the contexts running while they have no connection, until stopping.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> running;
    tcp::acceptor acceptor{io};
    net::steady_timer accept_pause{io};
    std::atomic<bool> stopping{false};
    std::unique_ptr<WorkerPool, void (*)(WorkerPool *)> workers{nullptr, destroy_worker_pool};
    std::unique_ptr<WorkerPool, void (*)(WorkerPool *)> background_workers{nullptr, destroy_worker_pool};

    explicit HttpServer(const HttpLimits &l) : limits(l)
    {
        for (int i = 1; i < l.io_threads; ++i)
            other_io.push_back(std::make_unique<net::io_context>(1));
    }

    // The context whose turn it is to take the next connection.
    net::io_context &next_context()
    {
        const std::size_t pick = next_io % (other_io.size() + 1);
        return pick == 0 ? io : *other_io[pick - 1];
    }
    // The same, taking the turn.
    net::io_context &pick_io()
    {
        net::io_context &picked = next_context();
        ++next_io;
        return picked;
    }
};

// One connection: waits for a request, reads it under the header time-out,
// hands it to a worker, writes the answer, and waits again. Everything here
// runs on the one thread of the connection's context, so it needs no lock of
// its own.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(HttpServer &server, tcp::socket socket, std::string client, std::string group, bool refused,
            bool counted_for_client)
        : server_(server), socket_(std::move(socket)), timer_(socket_.get_executor()),
          buffer_(server.limits.max_header_bytes + server.limits.max_body_bytes), client_(std::move(client)),
          group_(std::move(group)), refused_(refused), counted_for_client_(counted_for_client)
    {}

    ~Session()
    {
        std::lock_guard lock(server_.mutex);
        server_.sessions.erase(this);
        --(refused_ ? server_.refusing : server_.open);
        if (counted_for_client_) {
            auto found = server_.per_client.find(group_);
            if (found != server_.per_client.end() && --found->second == 0)
                server_.per_client.erase(found);
        }
    }

    void start() { wait_for_request(); }

    // Answers without reading a request, then closes: the connection is over
    // a cap.
    void start_refused(int status, const std::string &reason) { refuse(status, reason); }

    // The server is stopping: a connection between requests closes now; one
    // whose request is being answered closes after the answer. Any thread.
    void request_stop()
    {
        net::post(socket_.get_executor(), [self = shared_from_this()] { self->stop(); });
    }

private:
    void stop()
    {
        if (busy_) {
            keep_alive_ = false;
            return;
        }
        close();
    }

    // Every request sets a time-out three times (idle, header, write), so
    // these cost no timer operation: arm() and disarm() only move deadline_.
    // The timer waits for no later than the deadline it was set for and,
    // when it fires, waits again for whatever deadline_ is by then; it is
    // set again only for a deadline earlier than the one it waits for. A
    // busy connection's timer then fires once every few seconds instead of
    // being set and cancelled with each request.
    void arm(std::chrono::milliseconds duration)
    {
        timed_out_ = false;
        deadline_ = Clock::now() + duration;
        if (!timer_waiting_ || deadline_ < timer_.expiry())
            wait_for_deadline();
    }

    void disarm() { deadline_ = kNoDeadline; }

    void wait_for_deadline()
    {
        const unsigned generation = ++generation_;
        timer_waiting_ = true;
        timer_.expires_at(deadline_); // a wait still pending ends, its generation past
        timer_.async_wait([self = shared_from_this(), generation](const beast::error_code &ec) {
            if (ec || generation != self->generation_)
                return;
            self->timer_waiting_ = false;
            if (self->deadline_ == kNoDeadline)
                return; // nothing is timed now: the next arm() sets the timer
            if (Clock::now() < self->deadline_) {
                self->wait_for_deadline();
                return;
            }
            self->timed_out_ = true;
            beast::error_code ignored;
            self->socket_.cancel(ignored);
        });
    }

    // Lets go of the timer's hold on the session, so a closed connection is
    // gone (and off the connection caps) now rather than at its deadline.
    void stop_timer()
    {
        disarm();
        ++generation_;
        timer_waiting_ = false;
        timer_.cancel();
    }

    void wait_for_request()
    {
        if (server_.stopping) {
            close();
            return;
        }
        if (buffer_.size() > 0) { // a pipelined request is already here
            read_request();
            return;
        }
        // A connection between requests holds only a small buffer, so
        // thousands of idle clients cost little memory. Reading into it,
        // rather than waiting for the socket to become readable, costs the
        // kernel nothing until the bytes come: a wait re-registers the socket
        // with epoll on every request.
        buffer_.shrink_to_fit();
        arm(first_ ? std::min(server_.limits.idle_timeout, server_.limits.header_timeout)
                   : server_.limits.idle_timeout);
        socket_.async_read_some(buffer_.prepare(std::min(kWaitingBuffer, buffer_.max_size())),
                                [self = shared_from_this()](const beast::error_code &ec, std::size_t n) {
                                    self->buffer_.commit(n);
                                    if (ec || self->timed_out_ || self->server_.stopping) {
                                        self->close(); // idle too long, or gone: no request to answer
                                        return;
                                    }
                                    self->read_request();
                                });
    }

    void read_request()
    {
        parser_.emplace(server_.limits.max_url_bytes);
        parser_->header_limit(static_cast<std::uint32_t>(server_.limits.max_header_bytes));
        parser_->body_limit(server_.limits.max_body_bytes);
        // The whole request must arrive within the header time-out, counted
        // from its first byte: a client dripping a byte at a time is cut off.
        arm(server_.limits.header_timeout);
        http::async_read(
            socket_, buffer_, *parser_,
            [self = shared_from_this()](const beast::error_code &ec, std::size_t) { self->on_read(ec); });
    }

    void on_read(const beast::error_code &ec)
    {
        disarm();
        first_ = false;
        if (timed_out_) {
            refuse(408, "request timed out");
            return;
        }
        if (ec == http::error::end_of_stream || ec == net::error::operation_aborted ||
            ec == net::error::connection_reset || ec == net::error::eof) {
            close();
            return;
        }
        if (parser_->url_too_long) {
            refuse(414, "request too large");
            return;
        }
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
            refuse(431, "request too large");
            return;
        }
        if (ec == http::error::body_limit) {
            refuse(413, "request too large");
            return;
        }
        if (ec) {
            refuse(400, "bad request");
            return;
        }
        auto request = std::make_shared<HttpRequest>(std::move(parser_->request));
        if (!decode_target(parser_->target, request.get())) {
            refuse(414, "request too large");
            return;
        }
        request->client = client_;
        keep_alive_ = parser_->keep_alive() && !server_.stopping;
        http10_ = parser_->version == 10;
        head_ = parser_->method == http::verb::head;
        parser_.reset();
        busy_ = true;
        if (server_.quick)
            answer_quickly(std::move(request));
        else
            dispatch(std::move(request));
    }

    // A request the quick routes took, until they answer it or hand it on.
    // The work guard keeps the I/O threads running meanwhile; it is declared
    // first so that it goes last, after the session, when the reply is
    // dropped on another thread.
    struct QuickTurn {
        QuickTurn(const net::any_io_executor &executor, std::shared_ptr<Session> s,
                  std::shared_ptr<HttpRequest> r)
            : guard(executor), session(std::move(s)), request(std::move(r))
        {}
        net::executor_work_guard<net::any_io_executor> guard;
        std::shared_ptr<Session> session;
        std::shared_ptr<HttpRequest> request;
        std::atomic<bool> replied{false};
    };

    // What needs no waiting is answered right here on the I/O thread; what
    // the quick routes answer later comes back to this connection's thread.
    void answer_quickly(std::shared_ptr<HttpRequest> request)
    {
        auto turn =
            std::make_shared<QuickTurn>(socket_.get_executor(), shared_from_this(), std::move(request));
        HttpReply reply = [turn](std::optional<HttpAnswer> answer) {
            if (turn->replied.exchange(true))
                return;
            net::dispatch(
                turn->session->socket_.get_executor(),
                [session = turn->session, request = turn->request, answer = std::move(answer)]() mutable {
                    if (answer)
                        session->write(*answer);
                    else
                        session->dispatch(std::move(request)); // a worker answers 500 if it fails too
                });
        };
        try {
            server_.quick(turn->request, reply);
        } catch (...) {
            reply(std::nullopt);
        }
    }

    // The handler may wait on the database: it runs on a worker, and the
    // answer comes back to this connection's context. The work guard keeps
    // the I/O threads running until it has.
    void dispatch(std::shared_ptr<HttpRequest> request)
    {
        HttpQueuing queuing;
        try {
            if (server_.queue)
                queuing = server_.queue(*request);
        } catch (...) {
            queuing = {};
        }
        WorkerPool *pool = queuing.background ? server_.background_workers.get() : server_.workers.get();
        worker_pool_post(pool, queuing.client.empty() ? group_ : queuing.client,
                         [self = shared_from_this(), request = std::move(request),
                          guard = net::make_work_guard(socket_.get_executor())]() mutable {
                             auto answer = std::make_shared<HttpAnswer>();
                             try {
                                 *answer = self->server_.handler(*request);
                             } catch (...) {
                                 *answer = self->refusal(500, "internal error");
                             }
                             net::post(self->socket_.get_executor(),
                                       [self, answer, guard = std::move(guard)] { self->write(*answer); });
                         });
    }

    HttpAnswer refusal(int status, const std::string &reason) const
    {
        HttpAnswer answer;
        answer.status = status;
        answer.headers.emplace_back("Cache-Control", "no-store");
        answer.body = server_.refusal_body ? server_.refusal_body(reason) : reason;
        return answer;
    }

    void write(const HttpAnswer &answer)
    {
        serialize_answer(answer, keep_alive_, http10_, head_, &out_);
        arm(server_.limits.write_timeout);
        net::async_write(socket_, net::buffer(out_),
                         [self = shared_from_this()](const beast::error_code &ec, std::size_t) {
                             self->disarm();
                             self->busy_ = false;
                             // A buffer the size of a usual answer is kept for the
                             // next one; a large page's is given back, so that an
                             // idle connection holds little.
                             self->out_.clear();
                             if (self->out_.capacity() > kKeptAnswerBuffer)
                                 self->out_.shrink_to_fit();
                             if (ec || self->timed_out_)
                                 self->close();
                             else if (!self->keep_alive_ || self->server_.stopping)
                                 self->linger();
                             else
                                 self->wait_for_request();
                         });
    }

    void refuse(int status, const std::string &reason)
    {
        if (log_enabled(LogLevel::info))
            log_line(LogLevel::info, printable(client_, kMaxLoggedAddress) + " - - " +
                                         std::to_string(status) + " (" + reason + ")");
        keep_alive_ = false;
        head_ = false;
        busy_ = true;
        write(refusal(status, reason));
    }

    // Half-closes, then reads and drops what the client still sends (up to
    // a bound and a time) before closing, so the answer is not lost to a
    // reset.
    void linger()
    {
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        arm(kLingerTime);
        drain_ = std::make_unique<char[]>(kDrainChunk);
        drain();
    }

    void drain()
    {
        socket_.async_read_some(net::buffer(drain_.get(), kDrainChunk),
                                [self = shared_from_this()](const beast::error_code &ec, std::size_t n) {
                                    self->drained_ += n;
                                    if (ec || self->timed_out_ || self->drained_ > kLingerDrainBytes ||
                                        self->server_.stopping) {
                                        self->close();
                                        return;
                                    }
                                    self->drain();
                                });
    }

    void close()
    {
        stop_timer();
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

    using Clock = net::steady_timer::clock_type;
    static constexpr Clock::time_point kNoDeadline = Clock::time_point::max();
    static constexpr std::size_t kDrainChunk = 4096;

    HttpServer &server_;
    tcp::socket socket_;
    net::steady_timer timer_;
    beast::flat_buffer buffer_;
    std::optional<RequestParser> parser_;
    std::string out_;
    std::unique_ptr<char[]> drain_;
    std::size_t drained_ = 0;
    std::string client_; // the peer's address
    std::string group_;  // whom it counts as (client_group.h)
    bool refused_ = false;
    bool counted_for_client_ = false;
    Clock::time_point deadline_ = kNoDeadline;
    unsigned generation_ = 0; // of the timer's wait, so a wait that was replaced does nothing
    bool timer_waiting_ = false;
    bool timed_out_ = false;
    bool first_ = true;
    bool busy_ = false;
    bool keep_alive_ = true;
    bool http10_ = false;
    bool head_ = false;
};

namespace {

void accept_next(HttpServer &server);

// Counts a new connection against the caps and starts its session: served,
// refused with a 503, or (far over the cap) closed at once.
void admit(HttpServer &server, tcp::socket socket)
{
    beast::error_code ec;
    const tcp::endpoint peer = socket.remote_endpoint(ec);
    if (ec)
        return; // gone already
    socket.set_option(tcp::no_delay(true), ec);
    std::string client = peer.address().to_string();
    std::string group = client_group(client);

    const HttpLimits &limits = server.limits;
    std::string refusal;
    bool counted_for_client = false;
    std::unique_lock lock(server.mutex);
    const auto found = server.per_client.find(group);
    const std::size_t from_client = found == server.per_client.end() ? 0 : found->second;
    if (server.open >= limits.max_connections) {
        refusal = "the server is busy, try again later";
    } else if (limits.max_client_connections > 0 && from_client >= limits.max_client_connections) {
        refusal = "too many connections from your address";
    } else if (limits.max_client_connections > 0) {
        server.per_client[group] = from_client + 1;
        counted_for_client = true;
    }
    if (!refusal.empty() && server.refusing >= kRefusalHeadroom)
        return; // the socket closes as it goes out of scope
    ++(refusal.empty() ? server.open : server.refusing);
    auto session = std::make_shared<Session>(server, std::move(socket), std::move(client), std::move(group),
                                             !refusal.empty(), counted_for_client);
    server.sessions.emplace(session.get(), session);
    lock.unlock();
    if (refusal.empty())
        session->start();
    else
        session->start_refused(503, refusal);
}

// Starts a new connection's session on its own context.
void hand_over(HttpServer &server, tcp::socket socket)
{
    const auto strand = socket.get_executor();
    net::post(strand, [&server, socket = std::move(socket)]() mutable { admit(server, std::move(socket)); });
}

// Takes the connections already waiting in the backlog, up to a burst, at
// once. Each asynchronous accept's completion queues behind every other
// handler on the acceptor's busy context, so a burst of clients accepted one
// by one would wait a whole round of other connections' requests each: the
// last of 256 waited a quarter of a second for its first answer.
void accept_waiting(HttpServer &server)
{
    for (std::size_t taken = 0; taken < kAcceptBurst; ++taken) {
        beast::error_code ec;
        tcp::socket socket = server.acceptor.accept(server.next_context(), ec);
        // would_block ends the burst; any other failure is met by the next
        // asynchronous accept, which reports it and pauses. Only a taken
        // connection takes a context's turn, so that clients arriving one by
        // one still go to each context in turn.
        if (ec)
            return;
        ++server.next_io;
        hand_over(server, std::move(socket));
    }
}

void accept_next(HttpServer &server)
{
    server.acceptor.async_accept(
        server.pick_io(), [&server](const beast::error_code &ec, tcp::socket socket) {
            if (ec == net::error::operation_aborted || server.stopping || !server.acceptor.is_open())
                return;
            if (ec) {
                // Out of file descriptors, or a connection reset before it was
                // taken: pause briefly and go on accepting.
                log_line(LogLevel::warn, "cannot accept a connection: " + ec.message());
                server.accept_pause.expires_after(kAcceptPause);
                server.accept_pause.async_wait([&server](const beast::error_code &wait_error) {
                    if (!wait_error && !server.stopping)
                        accept_next(server);
                });
                return;
            }
            hand_over(server, std::move(socket));
            accept_waiting(server);
            accept_next(server);
        });
}

// Runs on the acceptor's thread: no new connections, idle ones close, answers in
// progress are finished.
void stop_serving(HttpServer &server)
{
    beast::error_code ignored;
    server.acceptor.close(ignored);
    server.accept_pause.cancel();
    std::vector<std::shared_ptr<Session>> live;
    {
        std::lock_guard lock(server.mutex);
        for (auto &[key, weak] : server.sessions)
            if (auto session = weak.lock())
                live.push_back(std::move(session));
    }
    for (auto &session : live)
        session->request_stop();
    // Each context now returns once its last connection is done.
    server.running.clear();
}

} // namespace

HttpServer *create_http_server(const HttpLimits &limits, HttpHandler handler, HttpRefusalBody refusal_body,
                               HttpQuickHandler quick, HttpQueue queue)
{
    // One event loop per core, as an event-driven server runs best: more
    // loops only wake each other, fewer leave cores idle.
    HttpLimits settled = limits;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    settled.io_threads = limits.io_threads > 0 ? limits.io_threads : std::max(1, cores);
    settled.workers = std::max(1, limits.workers);
    settled.background_workers = std::max(1, limits.background_workers);
    auto server = std::unique_ptr<HttpServer>(new (std::nothrow) HttpServer(settled));
    if (!server)
        return nullptr;
    server->handler = std::move(handler);
    server->quick = std::move(quick);
    server->refusal_body = std::move(refusal_body);
    server->queue = std::move(queue);
    server->workers.reset(create_worker_pool(server->limits.workers, WorkerPriority::normal));
    if (server->queue)
        server->background_workers.reset(
            create_worker_pool(server->limits.background_workers, WorkerPriority::background));
    if (!server->workers || (server->queue && !server->background_workers))
        return nullptr;
    return server.release();
}

void destroy_http_server(HttpServer *server)
{
    if (server == nullptr)
        return;
    // Workers first: a task still queued there holds a session.
    server->workers.reset();
    server->background_workers.reset();
    delete server;
}

bool http_server_bind(HttpServer *server, const std::string &host, int port, int *bound_port,
                      std::string *error)
{
    const std::string where = "cannot listen on " + host + ":" + std::to_string(port) + ": ";
    if (port < 0 || port > 65535) {
        *error = "port " + std::to_string(port) + " is out of range";
        return false;
    }
    beast::error_code ec;
    tcp::resolver resolver(server->io);
    const auto found = resolver.resolve(host, std::to_string(port),
                                        tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec || found.empty()) {
        *error = where + (ec ? ec.message() : std::string("the address cannot be used"));
        return false;
    }
    const tcp::endpoint endpoint = found.begin()->endpoint();
    tcp::acceptor &acceptor = server->acceptor;
    // SO_REUSEADDR only: SO_REUSEPORT would let a second server share a port
    // that is already taken instead of failing.
    if (acceptor.open(endpoint.protocol(), ec) ||
        acceptor.set_option(tcp::acceptor::reuse_address(true), ec) || acceptor.bind(endpoint, ec) ||
        acceptor.listen(net::socket_base::max_listen_connections, ec) ||
        acceptor.non_blocking(true, ec)) { // for taking a burst of waiting connections at once
        *error = where + ec.message();
        beast::error_code ignored;
        acceptor.close(ignored);
        return false;
    }
    if (bound_port != nullptr)
        *bound_port = acceptor.local_endpoint(ec).port();
    return true;
}

bool http_server_run(HttpServer *server)
{
    if (!server->acceptor.is_open())
        return false;
    net::post(server->acceptor.get_executor(), [server] {
        if (!server->stopping)
            accept_next(*server);
    });
    for (auto &context : server->other_io)
        server->running.push_back(net::make_work_guard(*context));
    std::vector<std::thread> extra;
    for (auto &context : server->other_io)
        extra.emplace_back([&context] { context->run(); });
    server->io.run();
    for (std::thread &thread : extra)
        thread.join();
    return true;
}

void http_server_stop(HttpServer *server)
{
    if (server == nullptr || server->stopping.exchange(true))
        return;
    net::post(server->acceptor.get_executor(), [server] { stop_serving(*server); });
}

std::size_t http_server_connections(HttpServer *server)
{
    std::lock_guard lock(server->mutex);
    return server->open + server->refusing;
}

} // namespace leaderboard
