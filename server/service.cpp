#include "server/service.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <variant>

#include "server/answer_cache.h"
#include "server/client_group.h"
#include "server/log.h"
#include "server/rate_limit.h"
#include "server/web.h"
#include "vantle_version.h"

namespace leaderboard {

struct Service {
    Store *store = nullptr;
    ServiceConfig config;
    std::unique_ptr<RateLimiter, void (*)(RateLimiter *)> limiter{nullptr, destroy_rate_limiter};
    std::unique_ptr<HttpServer, void (*)(HttpServer *)> http{nullptr, destroy_http_server};
    std::unique_ptr<AnswerCache, void (*)(AnswerCache *)> answers{nullptr, destroy_answer_cache};
    std::unique_ptr<AnswerCache, void (*)(AnswerCache *)> pages{nullptr, destroy_answer_cache};
};

namespace {

constexpr const char *kQueryPath = "/r7net2/leaderboards/query.php";
constexpr const char *kInsertPath = "/r7net2/leaderboards/insert.php";
constexpr const char *kHealthPath = "/health";
constexpr std::size_t kMaxAddress = 64;

// Where a request is being served. The transport's I/O thread offers it
// first and takes only an answer that needs no waiting (a kept answer whose
// version is read locally, a refusal; look_up_later, web_later and
// insert_later below wait for a version read or a commit without blocking);
// a worker serves everything.
enum class Pass { quick, full };

HttpAnswer answer(int status, const std::string &body)
{
    HttpAnswer res;
    res.status = status;
    res.headers.emplace_back("Cache-Control", "no-store");
    res.body = body;
    return res;
}

// A refusal; the reason also goes to the request log.
HttpAnswer refuse(int status, const std::string &reason, std::string *note)
{
    *note = reason;
    return answer(status, format_error(reason));
}

// The client a request is counted against. Behind a reverse proxy every
// request comes from the proxy; the proxy passes the real address on.
std::string client_address(const Service &service, const HttpRequest &req)
{
    if (service.config.behind_proxy) {
        const std::string_view forwarded = req.header("X-Real-IP");
        if (!forwarded.empty() && forwarded.size() <= kMaxAddress)
            return std::string(forwarded);
    }
    return req.client;
}

// Whom the request counts as for the limits kept per client.
std::string client_counted_as(const Service &service, const HttpRequest &req)
{
    return client_group(client_address(service, req));
}

// A query whose version read the database left unanswered: asking it for
// the rows now would keep the client waiting as long again.
HttpAnswer unanswered(const VersionRead &version, std::string *note)
{
    log_line(LogLevel::error, "query failed: " + version.text);
    return refuse(503, leaderboard_unavailable, note);
}

std::optional<HttpAnswer> handle_query(Service &service, const HttpRequest &req, std::string *note, Pass pass)
{
    QueryRequest request;
    std::string reason;
    if (!parse_query_request(req.arguments, service.config.limits, &request, &reason))
        return refuse(400, reason, note);
    // Reading the version is a network round trip on PostgreSQL: there even
    // a kept answer is looked up on a worker.
    if (pass == Pass::quick && (!service.answers || !store_version_is_quick(service.store)))
        return std::nullopt;
    // The version is read before the rows: rows committed in between only
    // make the kept answer stale sooner. Without a version the query simply
    // goes to the database.
    const VersionRead version = service.answers ? store_version(service.store) : VersionRead{};
    if (service.answers && !version.ok)
        log_line(LogLevel::debug, "no database version, query not cached: " + version.text);
    if (version.unanswered)
        return unanswered(version, note);
    const std::string key = version.ok ? answer_cache_key(request) : std::string();
    if (version.ok) {
        if (const std::shared_ptr<const std::string> kept =
                answer_cache_find(service.answers.get(), key, version.text)) {
            *note = "from cache";
            return answer(200, *kept);
        }
    }
    if (pass == Pass::quick)
        return std::nullopt; // the database is asked on a worker
    std::vector<Row> rows;
    std::string error;
    if (!store_query(service.store, request, &rows, &error)) {
        log_line(LogLevel::error, "query failed: " + error);
        return refuse(503, leaderboard_unavailable, note);
    }
    HttpAnswer res = answer(200, format_table(rows));
    if (version.ok)
        answer_cache_keep(service.answers.get(), key, version.text, res.body);
    return res;
}

// Takes one of the client's submission tokens: from the database when other
// servers share it (so the limit holds across them), otherwise in memory.
bool admit_score(Service &service, const std::string &client, bool *allowed, std::string *error)
{
    if (!store_shares_rate_limit(service.store)) {
        *allowed = rate_limit_allow(service.limiter.get(), client, Clock::now());
        return true;
    }
    return store_take_token(service.store, client, service.config.inserts_per_minute, allowed, error);
}

// A submission that may be stored, or the refusal that answers it.
using Admission = std::variant<InsertRequest, HttpAnswer>;

Admission admit_insert(Service &service, const HttpRequest &req, std::string *note)
{
    bool allowed = true;
    std::string failure;
    if (!admit_score(service, client_counted_as(service, req), &allowed, &failure)) {
        log_line(LogLevel::error, "rate limit failed: " + failure);
        return refuse(503, "the score could not be stored, try again later", note);
    }
    if (!allowed) {
        const unsigned per_minute = service.config.inserts_per_minute;
        HttpAnswer res = refuse(429, "too many scores sent, try again later", note);
        res.headers.emplace_back("Retry-After",
                                 std::to_string(per_minute > 0 ? (59 + per_minute) / per_minute : 1));
        return res;
    }
    InsertRequest request;
    std::string reason;
    if (!parse_insert_request(req.arguments, service.config.limits, &request, &reason))
        return refuse(400, reason, note);
    return request;
}

// The answer to a submission once its commit is done.
HttpAnswer insert_answer(bool stored, const std::string &error, std::string *note)
{
    if (!stored) {
        log_line(LogLevel::error, "insert failed: " + error);
        return refuse(503, "the score could not be stored, try again later", note);
    }
    return answer(200, format_ack());
}

HttpAnswer handle_insert(Service &service, const HttpRequest &req, std::string *note)
{
    Admission admitted = admit_insert(service, req, note);
    if (HttpAnswer *refusal = std::get_if<HttpAnswer>(&admitted))
        return std::move(*refusal);
    std::string error;
    const bool stored = store_insert(service.store, std::get<InsertRequest>(admitted), &error);
    return insert_answer(stored, error, note);
}

HttpAnswer handle_health(Service &service, std::string *note)
{
    std::string error;
    if (!store_ping(service.store, &error)) {
        log_line(LogLevel::error, "health check failed: " + error);
        return refuse(503, "the database is unavailable", note);
    }
    // The version lets a deployment check which release answers.
    return answer(200, "ok vantle-server " VANTLE_VERSION);
}

// The pages and the API take the path as it came on the wire, so that an
// encoded '/' inside a board's name does not split it.
WebRequest web_request(const HttpRequest &req)
{
    return WebRequest{req.method, req.raw_path, req.arguments, std::string(req.header("If-None-Match"))};
}

HttpAnswer from_web(WebAnswer web, std::string *note)
{
    HttpAnswer res;
    res.status = web.status;
    res.content_type = std::move(web.content_type);
    res.headers = std::move(web.headers);
    res.body = std::move(web.body);
    *note = std::move(web.note);
    return res;
}

HttpAnswer serve_web(Service &service, const HttpRequest &req, std::string *note)
{
    return from_web(web_answer(service.store, service.config.limits, web_request(req), service.pages.get()),
                    note);
}

// Every route answers GET, and HEAD with the same headers and no body,
// except where a HEAD would change something. In the quick pass a route that
// would wait on the database answers nothing.
std::optional<HttpAnswer> route(Service &service, const HttpRequest &req, std::string *note, Pass pass)
{
    const bool is_query = req.path == kQueryPath;
    const bool is_insert = req.path == kInsertPath;
    const bool is_health = req.path == kHealthPath;
    if (!is_query && !is_insert && !is_health) {
        if (web_serves(req.path)) {
            if (pass == Pass::quick)
                return std::nullopt; // web_later has tried
            return serve_web(service, req, note);
        }
        return refuse(404, "not found", note);
    }
    // A HEAD must never store a score: clients and proxies treat it as a
    // safe probe.
    const bool allowed = req.method == "GET" || (req.method == "HEAD" && !is_insert);
    if (!allowed) {
        HttpAnswer res = refuse(405, "method not allowed", note);
        res.headers.emplace_back("Allow", "GET");
        return res;
    }
    if (is_query)
        return handle_query(service, req, note, pass);
    if (pass == Pass::quick)
        return std::nullopt;
    if (is_insert)
        return handle_insert(service, req, note);
    return handle_health(service, note);
}

void log_request(const Service &service, const HttpRequest &req, const HttpAnswer &res, double ms,
                 const std::string &note)
{
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.2fms", ms);
    std::string line = printable(client_address(service, req), kMaxAddress) + " " +
                       printable(req.method, 16) + " " + printable(req.path) + " " +
                       std::to_string(res.status) + " " + std::to_string(res.body.size()) + "B " + elapsed;
    if (!note.empty())
        line += " (" + printable(note) + ")";
    log_line(LogLevel::info, line);
}

double elapsed_ms(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The request's answer, logged; none when the quick pass leaves it to a
// worker (which then logs it).
std::optional<HttpAnswer> serve(Service &service, const HttpRequest &req, Pass pass)
{
    const auto start = std::chrono::steady_clock::now();
    std::string note; // for the log only: why a request was refused, or that its answer was reused
    std::optional<HttpAnswer> res = route(service, req, &note, pass);
    if (res && log_enabled(LogLevel::info))
        log_request(service, req, *res, elapsed_ms(start), note);
    return res;
}

// Where the version is a round trip (PostgreSQL), a query is looked up in the
// kept answers once the store's shared version read comes in, without a
// worker waiting for it; only a miss goes on to a worker, which asks the
// database.
bool look_up_later(Service &service, const std::shared_ptr<const HttpRequest> &req, const HttpReply &reply)
{
    if (!service.answers || store_version_is_quick(service.store) || req->path != kQueryPath ||
        (req->method != "GET" && req->method != "HEAD"))
        return false;
    QueryRequest request;
    std::string reason;
    if (!parse_query_request(req->arguments, service.config.limits, &request, &reason))
        return false; // refused in the quick pass
    const auto start = std::chrono::steady_clock::now();
    return store_version_later(service.store, [&service, req, reply, start,
                                               key = answer_cache_key(request)](const VersionRead &version) {
        std::string note;
        std::optional<HttpAnswer> res;
        if (version.unanswered) {
            res = unanswered(version, &note);
        } else if (const std::shared_ptr<const std::string> kept =
                       version.ok ? answer_cache_find(service.answers.get(), key, version.text) : nullptr) {
            res = answer(200, *kept);
            note = "from cache";
        }
        if (res && log_enabled(LogLevel::info))
            log_request(service, *req, *res, elapsed_ms(start), note);
        reply(std::move(res));
    });
}

// A submission is admitted on the I/O thread when its rate limit is kept in
// memory, and its answer is written once the store's committer has
// committed it: no worker waits through the commit, and every submission
// waiting then shares it. Where the limit is kept in the database, a worker
// serves it.
bool insert_later(Service &service, const std::shared_ptr<const HttpRequest> &req, const HttpReply &reply)
{
    const bool limit_in_database =
        store_shares_rate_limit(service.store) && service.config.inserts_per_minute > 0;
    if (req->path != kInsertPath || req->method != "GET" || limit_in_database)
        return false;
    const auto start = std::chrono::steady_clock::now();
    std::string note;
    Admission admitted = admit_insert(service, *req, &note);
    if (HttpAnswer *refusal = std::get_if<HttpAnswer>(&admitted)) {
        if (log_enabled(LogLevel::info))
            log_request(service, *req, *refusal, elapsed_ms(start), note);
        reply(std::move(*refusal));
        return true;
    }
    store_insert_later(service.store, std::move(std::get<InsertRequest>(admitted)),
                       [&service, req, reply, start](bool stored, const std::string &error) {
                           std::string why;
                           HttpAnswer res = insert_answer(stored, error, &why);
                           if (log_enabled(LogLevel::info))
                               log_request(service, *req, res, elapsed_ms(start), why);
                           reply(std::move(res));
                       });
    return true;
}

// A page or the API: answered without a worker when it is refused or its
// kept answer is still current (once the shared version read comes in, on
// PostgreSQL); otherwise a worker makes it.
bool web_later(Service &service, const std::shared_ptr<const HttpRequest> &req, const HttpReply &reply)
{
    if (!web_serves(req->path))
        return false;
    const auto start = std::chrono::steady_clock::now();
    web_answer_quick(service.store, service.config.limits, web_request(*req), service.pages.get(),
                     [&service, req, reply, start](std::optional<WebAnswer> web) {
                         if (!web) {
                             reply(std::nullopt);
                             return;
                         }
                         std::string note;
                         HttpAnswer res = from_web(std::move(*web), &note);
                         if (log_enabled(LogLevel::info))
                             log_request(service, *req, res, elapsed_ms(start), note);
                         reply(std::move(res));
                     });
    return true;
}

void serve_quickly(Service &service, const std::shared_ptr<const HttpRequest> &req, const HttpReply &reply)
{
    if (!look_up_later(service, req, reply) && !insert_later(service, req, reply) &&
        !web_later(service, req, reply))
        reply(serve(service, *req, Pass::quick));
}

} // namespace

Service *create_service(Store *store, const ServiceConfig &config)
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
    if (config.query_cache_bytes > 0) {
        service->answers.reset(create_answer_cache(config.query_cache_bytes));
        if (!service->answers)
            return nullptr;
    }
    if (config.web_cache_bytes > 0) {
        service->pages.reset(create_answer_cache(config.web_cache_bytes));
        if (!service->pages)
            return nullptr;
    }

    HttpLimits limits = service->config.http;
    limits.workers = service->config.threads;
    limits.background_workers = service_web_threads(service->config.threads);
    // Behind a proxy every connection comes from the proxy's address, so a
    // per-address cap would cap the proxy; the proxy limits its own clients.
    if (service->config.behind_proxy)
        limits.max_client_connections = 0;
    Service *s = service.get();
    service->http.reset(create_http_server(
        limits, [s](const HttpRequest &req) { return *serve(*s, req, Pass::full); },
        [](std::string_view reason) { return format_error(reason); },
        [s](const std::shared_ptr<const HttpRequest> &req, HttpReply reply) {
            serve_quickly(*s, req, reply);
        },
        // The transport counts each peer already; only a proxy's clients
        // need naming.
        [s](const HttpRequest &req) {
            return HttpQueuing{.background = web_serves(req.path),
                               .client = s->config.behind_proxy ? client_counted_as(*s, req) : std::string()};
        }));
    if (!service->http)
        return nullptr;
    return service.release();
}

int service_web_threads(int threads)
{
    return std::max(1, threads / 4);
}

void destroy_service(Service *service)
{
    delete service;
}

bool service_bind(Service *service, const std::string &host, int port, int *bound_port, std::string *error)
{
    return http_server_bind(service->http.get(), host, port, bound_port, error);
}

bool service_run(Service *service)
{
    return http_server_run(service->http.get());
}

void service_stop(Service *service)
{
    if (service != nullptr)
        http_server_stop(service->http.get());
}

} // namespace leaderboard
