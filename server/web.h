// The leaderboard on the web: the HTML pages and the JSON API, answered
// from the store, independent of the HTTP transport.
//
// Usage: the transport sends every request whose decoded path web_serves
// accepts to web_answer, with the path as it came on the wire (still
// percent-encoded, without the query) and the decoded query arguments, then
// sends back the status, the headers and the body (none for HEAD).
// web_answer may be called from many threads at once.
//
// Given a cache (answer_cache.h), whole answers (200) are kept and given
// again while nothing at all is committed to the database, as the game's
// queries are: a page that a crowd of browsers or a crawler asks for over and
// over costs the database once per change, not once per request. They are
// kept by what the request asks for once read (board, order, offset, rows),
// so arguments the pages ignore do not make new entries. Such an answer also
// names the database's version in an ETag; a browser that asks again with
// that tag in If-None-Match, while nothing has been written, gets 304 and no
// body instead of the same page again.
//
// Paths:
//   /                          every board, with its number of scores and best score
//   /board?game=&version=&mode=&option=[&offset=N]   a board's ranking, 100 rows a page
//   /style.css                 the pages' stylesheet
//   /api/v1/boards             every board, as JSON
//   /api/v1/boards/G/V/M/O[?offset=N][&limit=N][&ascend=true]
//                              a board's rows as JSON, ranked as the game's query;
//                              limit as in the game's query (10 when absent, at most 100)
// Unknown paths and bad arguments get a 4xx answer (HTML for pages, JSON for
// the API); a database failure gets 503. No page runs or loads any script,
// and the headers say so (Content-Security-Policy).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/protocol.h"
#include "server/store.h"

namespace leaderboard {

// True for the paths web_answer serves (and refuses with its own 404 under
// /api): /, /style.css, /board, /api and below.
bool web_serves(std::string_view path);
// Rows on one page of a board.
constexpr int kWebPageRows = 100;

struct WebRequest {
    std::string method;        // "GET" or "HEAD"; others are refused with 405
    std::string path;          // raw path, percent-encoded as received, no query
    Arguments arguments;       // decoded query arguments
    std::string if_none_match; // the If-None-Match header; empty when absent
};

struct WebAnswer {
    int status = 200;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers; // besides Content-Type
    std::string body;
    std::string note; // for the request log: why it was refused, or that its answer was reused
};

struct AnswerCache;

// kept: the cache of recent answers; null keeps none.
WebAnswer web_answer(Store *store, const Limits &limits, const WebRequest &request, AnswerCache *kept);
// For a server's I/O thread, which must not wait on the database: calls
// done once with the answer when it needs no database read (the stylesheet,
// a refusal of the request itself, a kept answer still current, or 503 when
// the database left the version read unanswered), or with none when only
// web_answer can answer it. The version is read at once where that
// is quick (SQLite); otherwise done comes on the store's version thread once
// the shared version read is in (store_version_later), so it must neither
// block long nor throw.
using WebDone = std::function<void(std::optional<WebAnswer> answer)>;
void web_answer_quick(Store *store, const Limits &limits, const WebRequest &request, AnswerCache *kept,
                      const WebDone &done);

} // namespace leaderboard
