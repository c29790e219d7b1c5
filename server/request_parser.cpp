/*
 * Copies what Beast hands over during a read, first the request line and then one header field at
 * a time, into the parser's own members; setting ec ends the read with that error.
 */
#include "server/request_parser.h"

namespace http = boost::beast::http;

namespace leaderboard {

void RequestParser::on_request_impl(http::verb verb, boost::beast::string_view method_text,
                                    boost::beast::string_view target_text, int http_version,
                                    boost::beast::error_code &ec)
{
    // A target of exactly max_url_bytes_ passes; a longer one leaves method and target at their
    // defaults.
    if (target_text.size() > max_url_bytes_) {
        url_too_long = true;
        ec = http::error::header_limit;
        return;
    }
    method = verb;
    request.method.assign(method_text.data(), method_text.size());
    target.assign(target_text.data(), target_text.size());
    version = http_version;
}

void RequestParser::on_response_impl(int, boost::beast::string_view, int, boost::beast::error_code &ec)
{
    ec = http::error::bad_method; // never called for a request parser
}

void RequestParser::on_field_impl(http::field, boost::beast::string_view name,
                                  boost::beast::string_view value, boost::beast::error_code &ec)
{
    // Checked before the append, so the 100th line is kept and the 101st fails the read.
    if (request.headers.size() >= max_header_lines) {
        ec = http::error::header_limit;
        return;
    }
    request.headers.emplace_back(std::string(name.data(), name.size()),
                                 std::string(value.data(), value.size()));
}

} // namespace leaderboard
