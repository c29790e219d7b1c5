#include "server/web.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <random>
#include <string_view>

#include "server/answer_cache.h"
#include "server/api.h"
#include "server/log.h"
#include "server/pages.h"
#include "server/web_text.h"

namespace leaderboard {

namespace {

constexpr const char *kHtmlType = "text/html; charset=utf-8";
constexpr const char *kCssType = "text/css; charset=utf-8";
constexpr const char *kJsonType = "application/json";

// Nothing but the stylesheet may load, nothing may run, and no page may be
// framed: a name that slipped through escaping still could not act.
constexpr const char *kPagePolicy =
    "default-src 'none'; style-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
constexpr const char *kDataPolicy = "default-src 'none'; frame-ancestors 'none'";
// Rankings change with every score; the stylesheet only with the server.
constexpr const char *kFreshOnly = "no-cache";
constexpr const char *kStylesheetCache = "public, max-age=3600";

constexpr std::string_view kApiRoot = "/api";

enum class Kind { page, api };

// A version is only ever compared with versions read by this same process
// (SQLite's counts per connection, from wherever it starts), so the tags
// carry a number drawn at start-up: a tag from before a restart, or from
// another server behind the same proxy, never matches by chance.
std::uint64_t process_epoch()
{
    static const std::uint64_t epoch = [] {
        try {
            std::random_device device;
            return (std::uint64_t{device()} << 32) ^ device();
        } catch (...) {
            return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        }
    }();
    return epoch;
}

// The tag of every answer kept under this version: equal versions mean that
// nothing was written in between, so the same answer. A PostgreSQL version
// (a snapshot) holds commas and may be long; its hash is a token that fits
// in a tag.
std::string entity_tag(const std::string &version)
{
    const std::uint64_t hash = std::hash<std::string>{}(version) ^ process_epoch();
    char digits[17];
    const auto end = std::to_chars(digits, digits + sizeof digits, hash, 16).ptr;
    return "\"" + std::string(digits, end) + "\"";
}

// If-None-Match: "*", or a list of tags, each maybe weak ("W/..."); a weak
// match is enough to answer 304.
bool names_tag(std::string_view header, std::string_view tag)
{
    constexpr std::string_view kSpace = " \t";
    while (!header.empty()) {
        const std::size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        const std::size_t first = item.find_first_not_of(kSpace);
        if (first == std::string_view::npos)
            continue;
        item = item.substr(first, item.find_last_not_of(kSpace) - first + 1);
        if (item.starts_with("W/"))
            item.remove_prefix(2);
        if (item == "*" || item == tag)
            return true;
    }
    return false;
}

// A whole answer gets the version's tag, and becomes a 304 without a body
// when the client's copy has that tag already.
WebAnswer tagged(WebAnswer answer, const std::string &version, const std::string &if_none_match)
{
    if (answer.status != 200)
        return answer;
    std::string tag = entity_tag(version);
    if (!if_none_match.empty() && names_tag(if_none_match, tag)) {
        answer.status = 304;
        answer.body.clear();
        answer.note += answer.note.empty() ? "not modified" : ", not modified";
    }
    answer.headers.emplace_back("ETag", std::move(tag));
    return answer;
}

WebAnswer make_answer(int status, const char *content_type, std::string body, const char *policy,
                      const char *cache)
{
    WebAnswer answer;
    answer.status = status;
    answer.content_type = content_type;
    answer.body = std::move(body);
    answer.headers = {{"Content-Security-Policy", policy},
                      {"X-Content-Type-Options", "nosniff"},
                      {"Referrer-Policy", "no-referrer"},
                      {"Cache-Control", cache}};
    return answer;
}

WebAnswer page(int status, std::string body)
{
    return make_answer(status, kHtmlType, std::move(body), kPagePolicy, kFreshOnly);
}

WebAnswer data(int status, std::string body)
{
    return make_answer(status, kJsonType, std::move(body), kDataPolicy, kFreshOnly);
}

WebAnswer refuse(Kind kind, int status, const std::string &reason)
{
    WebAnswer answer =
        kind == Kind::api ? data(status, api_error(reason)) : page(status, render_error_page(status, reason));
    answer.note = reason;
    return answer;
}

WebAnswer unavailable(Kind kind, const std::string &error)
{
    log_line(LogLevel::error, "web query failed: " + error);
    return refuse(kind, 503, leaderboard_unavailable);
}

// "offset": absent means 0; otherwise once, digits only, up to the deepest
// page the store serves.
bool read_offset(const Arguments &arguments, std::uint64_t *offset, std::string *reason)
{
    *offset = 0;
    const auto count = arguments.count("offset");
    if (count == 0)
        return true;
    if (count > 1) {
        *reason = "argument 'offset' is given more than once";
        return false;
    }
    if (!parse_score(arguments.find("offset")->second, offset) || *offset > max_page_offset) {
        *reason = "offset must be a whole number from 0 to " + std::to_string(max_page_offset);
        return false;
    }
    return true;
}

// Copies the named arguments, every occurrence, so that the protocol's own
// checks (and its refusal of repeated arguments) apply unchanged.
void copy_arguments(const Arguments &from, std::initializer_list<const char *> names, Arguments *to)
{
    for (const char *name : names) {
        const auto [first, last] = from.equal_range(name);
        for (auto it = first; it != last; ++it)
            to->emplace(it->first, it->second);
    }
}

// /api/v1/boards/G/V/M/O: exactly four percent-encoded segments.
bool read_board_path(std::string_view rest, Arguments *arguments)
{
    static constexpr const char *kNames[] = {"game", "version", "mode", "option"};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t slash = rest.find('/');
        if ((slash == std::string_view::npos) != (i == 3))
            return false;
        std::string text;
        if (!percent_decode(rest.substr(0, slash), &text))
            return false;
        arguments->emplace(kNames[i], std::move(text));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    return true;
}

// What a request asks for once read: an answer made at once (a refusal, the
// stylesheet), or one that the database's content alone decides, with the
// key it is kept under and how to make it.
struct Plan {
    std::optional<WebAnswer> made;
    Kind kind = Kind::page;
    std::string key; // the kind of answer, then what it shows
    std::function<WebAnswer()> make;
};

Plan answered(WebAnswer answer)
{
    Plan plan;
    plan.made = std::move(answer);
    return plan;
}

std::string board_key(Kind kind, const QueryRequest &request, std::uint64_t offset)
{
    return std::string(kind == Kind::api ? "api board\n" : "page board\n") + answer_cache_key(request) +
           '\n' + std::to_string(offset);
}

Plan board_list(Store *store, Kind kind)
{
    return Plan{std::nullopt, kind, kind == Kind::api ? "api boards" : "page boards", [store, kind] {
                    std::vector<BoardSummary> boards;
                    bool truncated = false;
                    std::string error;
                    if (!store_list_boards(store, &boards, &truncated, &error))
                        return unavailable(kind, error);
                    return kind == Kind::api ? data(200, api_board_list(boards, truncated))
                                             : page(200, render_board_list(boards, truncated));
                }};
}

Plan board_page(Store *store, const Limits &limits, const Arguments &arguments)
{
    Arguments board_arguments;
    copy_arguments(arguments, {"game", "version", "mode", "option"}, &board_arguments);
    board_arguments.emplace("limit", std::to_string(kWebPageRows));
    QueryRequest request;
    std::uint64_t offset = 0;
    std::string reason;
    if (!parse_query_request(board_arguments, limits, &request, &reason) ||
        !read_offset(arguments, &offset, &reason))
        return answered(refuse(Kind::page, 400, reason));
    request.limit = kWebPageRows;
    return Plan{std::nullopt, Kind::page, board_key(Kind::page, request, offset), [store, request, offset] {
                    BoardPage shown;
                    shown.offset = offset;
                    std::string error;
                    if (!store_page(store, request, shown.offset, &shown.rows, &shown.more, &error))
                        return unavailable(Kind::page, error);
                    if (shown.rows.empty())
                        return refuse(Kind::page, 404,
                                      offset == 0 ? "no scores on this board" : "no scores this far down");
                    shown.board = request.board;
                    shown.page_rows = kWebPageRows;
                    return page(200, render_board_page(shown));
                }};
}

Plan api_board(Store *store, const Limits &limits, std::string_view rest, const Arguments &arguments)
{
    Arguments query_arguments;
    if (!read_board_path(rest, &query_arguments))
        return answered(refuse(Kind::api, 404, "not found"));
    copy_arguments(arguments, {"limit", "ascend"}, &query_arguments);
    QueryRequest request;
    std::uint64_t offset = 0;
    std::string reason;
    if (!parse_query_request(query_arguments, limits, &request, &reason) ||
        !read_offset(arguments, &offset, &reason))
        return answered(refuse(Kind::api, 400, reason));
    return Plan{std::nullopt, Kind::api, board_key(Kind::api, request, offset), [store, request, offset] {
                    std::vector<PlacedRow> rows;
                    bool more = false;
                    std::string error;
                    if (!store_page(store, request, offset, &rows, &more, &error))
                        return unavailable(Kind::api, error);
                    return data(200, api_board_page(request, offset, rows, more));
                }};
}

Plan plan(Store *store, const Limits &limits, const WebRequest &request)
{
    const std::string_view path = request.path;
    const Kind kind = path.starts_with(kApiRoot) ? Kind::api : Kind::page;
    if (request.method != "GET" && request.method != "HEAD") {
        WebAnswer answer = refuse(kind, 405, "method not allowed");
        answer.headers.emplace_back("Allow", "GET, HEAD");
        return answered(std::move(answer));
    }
    if (path == "/")
        return board_list(store, Kind::page);
    if (path == kStylesheetPath)
        return answered(make_answer(200, kCssType, stylesheet(), kDataPolicy, kStylesheetCache));
    if (path == kBoardPagePath)
        return board_page(store, limits, request.arguments);
    const std::string_view boards = kApiBoardsPath;
    if (path == boards)
        return board_list(store, Kind::api);
    if (path.size() > boards.size() && path.substr(0, boards.size()) == boards && path[boards.size()] == '/')
        return api_board(store, limits, path.substr(boards.size() + 1), request.arguments);
    return answered(refuse(kind, 404, "not found"));
}

// The answer kept under key for this version of the database, as it is
// sent; none when the version could not be read. A version read the database
// left unanswered refuses the request at once: making the answer would wait
// as long again.
std::optional<WebAnswer> kept_answer(AnswerCache *kept, Kind kind, const std::string &key,
                                     const VersionRead &version, const std::string &if_none_match)
{
    if (!version.ok)
        return version.unanswered ? std::optional(unavailable(kind, version.text)) : std::nullopt;
    const std::shared_ptr<const std::string> body = answer_cache_find(kept, key, version.text);
    if (!body)
        return std::nullopt;
    WebAnswer answer = kind == Kind::api ? data(200, *body) : page(200, *body);
    answer.note = "from cache";
    return tagged(std::move(answer), version.text, if_none_match);
}

} // namespace

bool web_serves(std::string_view path)
{
    const bool api =
        path.starts_with(kApiRoot) && (path.size() == kApiRoot.size() || path[kApiRoot.size()] == '/');
    return path == "/" || path == kStylesheetPath || path == kBoardPagePath || api;
}

// The version is read before the database is asked, so a row committed in
// between only makes the kept answer stale sooner, never wrong. Only whole
// answers are kept: refusals and failures are made anew.
WebAnswer web_answer(Store *store, const Limits &limits, const WebRequest &request, AnswerCache *kept)
{
    Plan planned = plan(store, limits, request);
    if (planned.made)
        return std::move(*planned.made);
    const VersionRead version = kept != nullptr ? store_version(store) : VersionRead{};
    if (kept != nullptr && !version.ok)
        log_line(LogLevel::debug, "no database version, page not cached: " + version.text);
    if (kept != nullptr) {
        if (std::optional<WebAnswer> answer =
                kept_answer(kept, planned.kind, planned.key, version, request.if_none_match))
            return std::move(*answer);
    }
    WebAnswer answer = planned.make();
    if (!version.ok || answer.status != 200)
        return answer;
    answer_cache_keep(kept, planned.key, version.text, answer.body);
    return tagged(std::move(answer), version.text, request.if_none_match);
}

void web_answer_quick(Store *store, const Limits &limits, const WebRequest &request, AnswerCache *kept,
                      const WebDone &done)
{
    Plan planned = plan(store, limits, request);
    if (planned.made || kept == nullptr) {
        done(std::move(planned.made));
        return;
    }
    if (store_version_is_quick(store)) {
        done(kept_answer(kept, planned.kind, planned.key, store_version(store), request.if_none_match));
        return;
    }
    const bool waiting = store_version_later(
        store, [kept, kind = planned.kind, key = planned.key, tags = request.if_none_match,
                done](const VersionRead &version) { done(kept_answer(kept, kind, key, version, tags)); });
    if (!waiting)
        done(std::nullopt);
}

} // namespace leaderboard
