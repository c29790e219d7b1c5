// Fuzz target for the leaderboard server's first contact with a client's
// bytes: a request read by the transport's parser under its default limits,
// then its target decoded into the path and arguments the routes see. A
// request is either refused or comes out within every limit.
//
// Input: the bytes a client sends on a fresh connection.
#include "server/http_message.h"
#include "server/http_server.h"
#include "server/request_parser.h"
#include "tests/fuzz/support.h"

#include <boost/asio/buffer.hpp>

#include <string>
#include <string_view>

namespace {
using vantle_fuzz::require;
namespace http = boost::beast::http;

// Reads the input as the transport does: all of it offered at once, the
// parser taking what it can until the request is complete or refused. True
// when a whole request was read.
bool read_request(std::string_view bytes, leaderboard::RequestParser &parser, boost::beast::error_code &ec)
{
    while (!parser.is_done() && !bytes.empty()) {
        const std::size_t used = parser.put(boost::asio::buffer(bytes.data(), bytes.size()), ec);
        bytes.remove_prefix(used);
        if (ec == http::error::need_more)
            ec = {};
        else if (ec)
            return false;
        if (used == 0)
            break; // the rest is not a whole piece the parser can take
    }
    if (!parser.is_done() && parser.got_some())
        parser.put_eof(ec); // the client closed its side here
    return !ec && parser.is_done();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace leaderboard;
    const HttpLimits limits;
    RequestParser parser(limits.max_url_bytes);
    parser.header_limit(static_cast<std::uint32_t>(limits.max_header_bytes));
    parser.body_limit(limits.max_body_bytes);
    boost::beast::error_code ec;
    if (!read_request(vantle_fuzz::as_text(data, size), parser, ec)) {
        // A URL over its limit is always refused, never read.
        require(!parser.url_too_long || ec);
        return 0;
    }
    require(parser.target.size() <= limits.max_url_bytes);
    require(parser.request.headers.size() <= max_header_lines);

    HttpRequest request = std::move(parser.request);
    if (!decode_target(parser.target, &request)) {
        require(request.path.empty() && request.raw_path.empty() && request.arguments.empty());
        return 0;
    }
    require(request.arguments.size() <= max_request_arguments);
    require(parser.target.compare(0, request.raw_path.size(), request.raw_path) == 0);
    // Decoding never lengthens: "%41" becomes one byte, '+' stays one.
    require(request.path.size() <= request.raw_path.size());
    std::size_t argument_bytes = 0;
    for (const auto &[name, value] : request.arguments)
        argument_bytes += name.size() + value.size();
    require(argument_bytes <= parser.target.size());
    (void)request.header("Host");
    (void)request.header("X-Real-IP");
    return 0;
}
