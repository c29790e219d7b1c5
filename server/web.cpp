#include "server/web.h"

#include <initializer_list>
#include <memory>
#include <optional>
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
constexpr const char *kUnavailable = "the leaderboard is unavailable, try again later";

enum class Kind { page, api };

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
    return refuse(kind, 503, kUnavailable);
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

// Where an answer comes from: the database, the protocol's limits and the
// kept answers (null: none kept); with kept_only, nothing that waits: a kept
// answer whose version is a local read, or a refusal.
struct Source {
    Store *store;
    const Limits &limits;
    AnswerCache *kept;
    bool kept_only;
};

// An answer that the database's content alone decides, given again while
// nothing is committed. The version is read before the database is asked, so
// a row committed in between only makes the kept answer stale sooner, never
// wrong. Only whole answers are kept: refusals and failures are made anew.
// None when the source is kept_only and the answer is not kept.
template <typename Make>
std::optional<WebAnswer> reuse_or_make(const Source &source, Kind kind, const std::string &key, Make make)
{
    if (source.kept_only && (source.kept == nullptr || !store_version_is_quick(source.store)))
        return std::nullopt;
    std::string version;
    std::string error;
    const bool versioned = source.kept != nullptr && store_version(source.store, &version, &error);
    if (source.kept != nullptr && !versioned)
        log_line(LogLevel::debug, "no database version, page not cached: " + error);
    if (versioned) {
        if (const std::shared_ptr<const std::string> body = answer_cache_find(source.kept, key, version)) {
            WebAnswer answer = kind == Kind::api ? data(200, *body) : page(200, *body);
            answer.note = "from cache";
            return answer;
        }
    }
    if (source.kept_only)
        return std::nullopt;
    WebAnswer answer = make();
    if (versioned && answer.status == 200)
        answer_cache_keep(source.kept, key, version, answer.body);
    return answer;
}

// The keys of the kept answers: the kind of answer, then what it shows.
std::string listing_key(Kind kind)
{
    return kind == Kind::api ? "api boards" : "page boards";
}

std::string board_key(Kind kind, const QueryRequest &request, std::uint64_t offset)
{
    return std::string(kind == Kind::api ? "api board\n" : "page board\n") + answer_cache_key(request) +
           '\n' + std::to_string(offset);
}

std::optional<WebAnswer> board_list(const Source &source, Kind kind)
{
    return reuse_or_make(source, kind, listing_key(kind), [&] {
        std::vector<BoardSummary> boards;
        bool truncated = false;
        std::string error;
        if (!store_list_boards(source.store, &boards, &truncated, &error))
            return unavailable(kind, error);
        return kind == Kind::api ? data(200, api_board_list(boards, truncated))
                                 : page(200, render_board_list(boards, truncated));
    });
}

std::optional<WebAnswer> board_page(const Source &source, const Arguments &arguments)
{
    Arguments board_arguments;
    copy_arguments(arguments, {"game", "version", "mode", "option"}, &board_arguments);
    board_arguments.emplace("limit", std::to_string(kWebPageRows));
    QueryRequest request;
    std::uint64_t offset = 0;
    std::string reason;
    if (!parse_query_request(board_arguments, source.limits, &request, &reason) ||
        !read_offset(arguments, &offset, &reason))
        return refuse(Kind::page, 400, reason);
    request.limit = kWebPageRows;
    return reuse_or_make(source, Kind::page, board_key(Kind::page, request, offset), [&] {
        BoardPage shown;
        shown.offset = offset;
        std::string error;
        if (!store_page(source.store, request, shown.offset, &shown.rows, &shown.more, &error))
            return unavailable(Kind::page, error);
        if (shown.rows.empty())
            return refuse(Kind::page, 404,
                          offset == 0 ? "no scores on this board" : "no scores this far down");
        shown.board = request.board;
        shown.page_rows = kWebPageRows;
        return page(200, render_board_page(shown));
    });
}

std::optional<WebAnswer> api_board(const Source &source, std::string_view rest, const Arguments &arguments)
{
    Arguments query_arguments;
    if (!read_board_path(rest, &query_arguments))
        return refuse(Kind::api, 404, "not found");
    copy_arguments(arguments, {"limit", "ascend"}, &query_arguments);
    QueryRequest request;
    std::uint64_t offset = 0;
    std::string reason;
    if (!parse_query_request(query_arguments, source.limits, &request, &reason) ||
        !read_offset(arguments, &offset, &reason))
        return refuse(Kind::api, 400, reason);
    return reuse_or_make(source, Kind::api, board_key(Kind::api, request, offset), [&] {
        std::vector<PlacedRow> rows;
        bool more = false;
        std::string error;
        if (!store_page(source.store, request, offset, &rows, &more, &error))
            return unavailable(Kind::api, error);
        return data(200, api_board_page(request, offset, rows, more));
    });
}

std::optional<WebAnswer> answer(const Source &source, const WebRequest &request)
{
    const std::string_view path = request.path;
    const Kind kind = path.rfind("/api", 0) == 0 ? Kind::api : Kind::page;
    if (request.method != "GET" && request.method != "HEAD") {
        WebAnswer answer = refuse(kind, 405, "method not allowed");
        answer.headers.emplace_back("Allow", "GET, HEAD");
        return answer;
    }
    if (path == "/")
        return board_list(source, Kind::page);
    if (path == kStylesheetPath)
        return make_answer(200, kCssType, stylesheet(), kDataPolicy, kStylesheetCache);
    if (path == kBoardPagePath)
        return board_page(source, request.arguments);
    const std::string_view boards = kApiBoardsPath;
    if (path == boards)
        return board_list(source, Kind::api);
    if (path.size() > boards.size() && path.substr(0, boards.size()) == boards && path[boards.size()] == '/')
        return api_board(source, path.substr(boards.size() + 1), request.arguments);
    return refuse(kind, 404, "not found");
}

} // namespace

WebAnswer web_answer(Store *store, const Limits &limits, const WebRequest &request, AnswerCache *kept)
{
    return *answer(Source{store, limits, kept, false}, request);
}

std::optional<WebAnswer> web_answer_quick(Store *store, const Limits &limits, const WebRequest &request,
                                          AnswerCache *kept)
{
    return answer(Source{store, limits, kept, true}, request);
}

} // namespace leaderboard
