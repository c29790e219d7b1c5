#include "server/service.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "server/log.h"
#include "server/rate_limit.h"
#include "server/web.h"
#include "vantle_version.h"

namespace leaderboard {

namespace {

// cpp-httplib listens with a backlog of 5, so a burst of new connections
// waits on SYN retries; the socket is reachable here to widen it.
class HttpServer : public httplib::Server {
public:
    bool widen_backlog() { return ::listen(svr_sock_, SOMAXCONN) == 0; }
};

} // namespace

struct Service {
    Store* store = nullptr;
    ServiceConfig config;
    std::unique_ptr<RateLimiter, void (*)(RateLimiter*)> limiter{nullptr, destroy_rate_limiter};
    HttpServer http;
    // A stop may come (from a signal) before the listening loop has started,
    // which cpp-httplib alone would ignore; these two close that gap.
    std::atomic<bool> stop_requested{false};
    std::atomic<int> phase{0}; // 0 not started, 1 running, 2 finished
};

namespace {

constexpr const char* kQueryPath = R"(/r7net2/leaderboards/query\.php)";
constexpr const char* kInsertPath = R"(/r7net2/leaderboards/insert\.php)";
constexpr const char* kHealthPath = "/health";
constexpr const char* kTextType = "text/plain; charset=utf-8";
constexpr std::size_t kMaxAddress = 64;

// What the request log needs to know about the request this thread is
// serving. cpp-httplib runs a request's routing, handler and logger on one
// worker thread, so a thread-local record ties them together.
struct RequestNote {
    std::chrono::steady_clock::time_point start;
    bool started = false;
    std::string reason; // why a request was refused, for the log only
};
thread_local RequestNote note;

void answer(httplib::Response& res, int status, const std::string& body)
{
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(body, kTextType);
}

void refuse(httplib::Response& res, int status, const std::string& reason)
{
    note.reason = reason;
    answer(res, status, format_error(reason));
}

// The client a request is counted against. Behind a reverse proxy every
// request comes from the proxy; the proxy passes the real address on.
std::string client_address(const Service& service, const httplib::Request& req)
{
    if (service.config.behind_proxy) {
        const std::string forwarded = req.get_header_value("X-Real-IP");
        if (!forwarded.empty() && forwarded.size() <= kMaxAddress)
            return forwarded;
    }
    return req.remote_addr;
}

void handle_query(Service& service, const httplib::Request& req, httplib::Response& res)
{
    QueryRequest request;
    std::string reason;
    if (!parse_query_request(req.params, service.config.limits, &request, &reason)) {
        refuse(res, 400, reason);
        return;
    }
    std::vector<Row> rows;
    std::string error;
    if (!store_query(service.store, request, &rows, &error)) {
        log_line(LogLevel::error, "query failed: " + error);
        refuse(res, 503, "the leaderboard is unavailable, try again later");
        return;
    }
    answer(res, 200, format_table(rows));
}

// Takes one of the client's submission tokens: from the database when other
// servers share it (so the limit holds across them), otherwise in memory.
bool admit_score(Service& service, const std::string& client, bool* allowed, std::string* error)
{
    if (!store_shares_rate_limit(service.store)) {
        *allowed = rate_limit_allow(service.limiter.get(), client, Clock::now());
        return true;
    }
    return store_take_token(service.store, client, service.config.inserts_per_minute, allowed, error);
}

void handle_insert(Service& service, const httplib::Request& req, httplib::Response& res)
{
    bool allowed = true;
    std::string failure;
    if (!admit_score(service, client_address(service, req), &allowed, &failure)) {
        log_line(LogLevel::error, "rate limit failed: " + failure);
        refuse(res, 503, "the score could not be stored, try again later");
        return;
    }
    if (!allowed) {
        const unsigned per_minute = service.config.inserts_per_minute;
        res.set_header("Retry-After", std::to_string(per_minute > 0 ? (59 + per_minute) / per_minute : 1));
        refuse(res, 429, "too many scores sent, try again later");
        return;
    }
    InsertRequest request;
    std::string reason;
    if (!parse_insert_request(req.params, service.config.limits, &request, &reason)) {
        refuse(res, 400, reason);
        return;
    }
    std::string error;
    if (!store_insert(service.store, request, &error)) {
        log_line(LogLevel::error, "insert failed: " + error);
        refuse(res, 503, "the score could not be stored, try again later");
        return;
    }
    answer(res, 200, format_ack());
}

void handle_health(Service& service, httplib::Response& res)
{
    std::string error;
    if (!store_ping(service.store, &error)) {
        log_line(LogLevel::error, "health check failed: " + error);
        refuse(res, 503, "the database is unavailable");
        return;
    }
    // The version lets a deployment check which release answers.
    answer(res, 200, "ok vantle-server " VANTLE_VERSION);
}

// The pages and the API take the path as it came on the wire, so that an
// encoded '/' inside a board's name does not split it.
void serve_web(Service& service, const httplib::Request& req, httplib::Response& res)
{
    const std::string raw_path = req.target.empty() ? req.path : req.target.substr(0, req.target.find('?'));
    WebAnswer answer =
        web_answer(service.store, service.config.limits, WebRequest{req.method, raw_path, req.params});
    res.status = answer.status;
    for (const auto& [name, value] : answer.headers)
        res.set_header(name, value);
    res.set_content(std::move(answer.body), answer.content_type);
    note.reason = std::move(answer.reason);
}

// Answers that cpp-httplib makes itself (unknown path, malformed request,
// oversized URI) get the same "Error: ..." text as the service's own refusals.
httplib::Server::HandlerResponse fill_error(const httplib::Request&, httplib::Response& res)
{
    if (!res.body.empty())
        return httplib::Server::HandlerResponse::Unhandled;
    std::string reason;
    switch (res.status) {
    case 404: reason = "not found"; break;
    case 405: reason = "method not allowed"; break;
    case 413:
    case 414: reason = "request too large"; break;
    default: reason = res.status < 500 ? "bad request" : "internal error"; break;
    }
    if (note.reason.empty())
        note.reason = reason;
    answer(res, res.status, format_error(reason));
    return httplib::Server::HandlerResponse::Handled;
}

void log_request(const Service& service, const httplib::Request& req, const httplib::Response& res)
{
    if (log_enabled(LogLevel::info)) {
        char elapsed[32] = "-";
        if (note.started) {
            const double ms = std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - note.start)
                                  .count();
            std::snprintf(elapsed, sizeof elapsed, "%.2fms", ms);
        }
        std::string line = printable(client_address(service, req), kMaxAddress) + " " +
                           printable(req.method, 16) + " " + printable(req.path) + " " +
                           std::to_string(res.status) + " " + std::to_string(res.body.size()) +
                           "B " + elapsed;
        if (!note.reason.empty())
            line += " (" + printable(note.reason) + ")";
        log_line(LogLevel::info, line);
    }
    note = RequestNote{};
}

// cpp-httplib's default socket options include SO_REUSEPORT, which would let a
// second server share a port that is already taken instead of failing.
void socket_options(socket_t sock)
{
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

} // namespace

Service* create_service(Store* store, const ServiceConfig& config)
{
    auto service = std::unique_ptr<Service>(new (std::nothrow) Service);
    if (!service)
        return nullptr;
    service->store = store;
    service->config = config;
    if (service->config.threads < 1)
        service->config.threads = 1;
    service->limiter.reset(create_rate_limiter(config.inserts_per_minute));
    if (!service->limiter)
        return nullptr;

    Service* s = service.get();
    httplib::Server& http = s->http;
    const auto threads = static_cast<std::size_t>(s->config.threads);
    http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http.set_socket_options(socket_options);
    http.set_tcp_nodelay(true);
    http.set_read_timeout(5);
    http.set_write_timeout(5);
    http.set_keep_alive_timeout(5);
    http.set_keep_alive_max_count(1000);
    http.set_payload_max_length(4096);

    http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        note = RequestNote{};
        note.start = std::chrono::steady_clock::now();
        note.started = true;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.Get(kQueryPath, [s](const httplib::Request& req, httplib::Response& res) {
        handle_query(*s, req, res);
    });
    http.Get(kInsertPath, [s](const httplib::Request& req, httplib::Response& res) {
        // cpp-httplib routes HEAD through the GET handlers, and a HEAD must
        // never store a score.
        if (req.method == "HEAD") {
            res.set_header("Allow", "GET");
            refuse(res, 405, "method not allowed");
            return;
        }
        handle_insert(*s, req, res);
    });
    http.Get(kHealthPath, [s](const httplib::Request&, httplib::Response& res) {
        handle_health(*s, res);
    });
    http.Get(kWebPathPattern, [s](const httplib::Request& req, httplib::Response& res) {
        serve_web(*s, req, res);
    });
    http.set_error_handler(httplib::Server::HandlerWithResponse(fill_error));
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        refuse(res, 500, "internal error");
    });
    http.set_logger([s](const httplib::Request& req, const httplib::Response& res) {
        log_request(*s, req, res);
    });
    return service.release();
}

void destroy_service(Service* service)
{
    delete service;
}

bool service_bind(Service* service, const std::string& host, int port, int* bound_port,
                  std::string* error)
{
    if (port < 0 || port > 65535) {
        *error = "port " + std::to_string(port) + " is out of range";
        return false;
    }
    errno = 0;
    int bound = port;
    bool ok = true;
    if (port == 0) {
        bound = service->http.bind_to_any_port(host);
        ok = bound > 0;
    } else {
        ok = service->http.bind_to_port(host, port);
    }
    if (!ok) {
        const int saved = errno;
        *error = "cannot listen on " + host + ":" + std::to_string(port) + ": " +
                 (saved != 0 ? std::strerror(saved) : "the address cannot be used");
        return false;
    }
    if (!service->http.widen_backlog())
        log_line(LogLevel::warn, std::string("cannot widen the listen backlog: ") + std::strerror(errno));
    if (bound_port != nullptr)
        *bound_port = bound;
    return true;
}

bool service_run(Service* service)
{
    service->phase = 1;
    bool ok = true;
    if (!service->stop_requested)
        ok = service->http.listen_after_bind();
    service->phase = 2;
    return ok;
}

void service_stop(Service* service)
{
    if (service == nullptr || service->stop_requested.exchange(true))
        return;
    // Once service_run has begun, wait until the listening loop is up, since
    // stopping before that is a no-op for cpp-httplib.
    while (service->phase == 1 && !service->http.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    service->http.stop();
}

} // namespace leaderboard
