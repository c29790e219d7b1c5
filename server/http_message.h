// HTTP/1.1 messages as the routes see them, and the text rules between them
// and the bytes on the wire: the request and answer records, the decoding of
// a request target and the bytes of an answer. Nothing here touches a
// socket, so every rule is tested on its own.
//
// Usage: the transport (http_server.h) fills an HttpRequest's path and
// arguments with decode_target and writes each HttpAnswer with
// serialize_answer into a buffer it keeps between answers; the routes read
// the decoded path and arguments and look headers up with
// HttpRequest::header.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/protocol.h"

namespace leaderboard {

using Headers = std::vector<std::pair<std::string, std::string>>;

// A request as the routes see it: the path and the query arguments are
// percent-decoded ('+' in the query means a space).
struct HttpRequest {
    std::string method;                                   // "GET", "HEAD", ...
    std::string path;                                     // without the query, percent-decoded
    std::string raw_path;                                 // without the query, as it came on the wire
    Arguments arguments;                                  // decoded query arguments, in order per name
    std::string client;                                   // the peer's address
    Headers headers;                                      // as received
    std::string_view header(std::string_view name) const; // first value, case-insensitive; empty when absent
};

// The routes' answer. The transport adds Content-Length and Connection, and
// leaves the body out when answering a HEAD.
struct HttpAnswer {
    int status = 200;
    std::string content_type = "text/plain; charset=utf-8";
    Headers headers; // extra headers
    std::string body;
};

// Query arguments in one request, as many as the game's client can send: a
// URL of thousands of empty arguments would cost far more memory decoded
// than as text.
constexpr std::size_t max_request_arguments = 256;

// Fills request's raw_path, path and arguments from a request target
// ("/path?query"); false, leaving them as they were, when the query holds
// max_request_arguments or more.
bool decode_target(std::string_view target, HttpRequest *request);

// "Not Modified": the client's copy, named in If-None-Match, is current.
constexpr int kNotModified = 304;

// Writes the answer as bytes on the wire into out, replacing what out held
// but keeping its memory. A HEAD gets the headers of the full answer,
// Content-Length included, and no body; a 304 has neither content type nor
// length nor body; Connection says "close" when the
// connection ends after it, and "keep-alive" to an HTTP/1.0 client that may
// send another request.
void serialize_answer(const HttpAnswer &answer, bool keep_alive, bool http10, bool head, std::string *out);

// Pure helpers, exposed for tests
std::string percent_decode(std::string_view text, bool plus_is_space); // a lone '%' stands for itself
Arguments parse_query_string(std::string_view query);                  // "a=1&b=%20" -> {a:1, b:" "}

} // namespace leaderboard
