// Reads one HTTP request off the wire into the routes' record, under the
// transport's limits: Boost.Beast parses, this keeps what the routes take.
//
// Usage: the transport makes a RequestParser for each request with the
// longest URL it takes, sets Beast's header and body limits on it, and reads
// into it with http::async_read. Once the read completes, `request` holds
// the method and the headers and `target` the request target, ready for
// decode_target (http_message.h); url_too_long tells a read that failed on
// the URL from one that failed on the headers.
#pragma once

#include <boost/beast/http.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#include "server/http_message.h"

namespace leaderboard {

// Header lines in one request; real clients send a dozen or so.
constexpr std::size_t max_header_lines = 100;

// The request line and the headers are kept once, as the routes take them,
// and a body (which no route reads) is counted against its limit and
// dropped. Beyond Beast's byte limits it caps the number of header lines, so
// that a header of many tiny lines cannot cost much more memory than its
// size.
class RequestParser : public boost::beast::http::basic_parser<true> {
public:
    explicit RequestParser(std::size_t max_url_bytes) : max_url_bytes_(max_url_bytes) {}

    HttpRequest request; // method and headers
    std::string target;
    boost::beast::http::verb method = boost::beast::http::verb::unknown;
    int version = 11;
    bool url_too_long = false;

private:
    void on_request_impl(boost::beast::http::verb verb, boost::beast::string_view method_text,
                         boost::beast::string_view target_text, int http_version,
                         boost::beast::error_code &ec) override;
    void on_response_impl(int, boost::beast::string_view, int, boost::beast::error_code &ec) override;
    void on_field_impl(boost::beast::http::field, boost::beast::string_view name,
                       boost::beast::string_view value, boost::beast::error_code &ec) override;
    void on_header_impl(boost::beast::error_code &) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t> &, boost::beast::error_code &) override {}
    std::size_t on_body_impl(boost::beast::string_view body, boost::beast::error_code &) override
    {
        return body.size();
    }
    void on_chunk_header_impl(std::uint64_t, boost::beast::string_view, boost::beast::error_code &) override
    {}
    std::size_t on_chunk_body_impl(std::uint64_t, boost::beast::string_view body,
                                   boost::beast::error_code &) override
    {
        return body.size();
    }
    void on_finish_impl(boost::beast::error_code &) override {}

    std::size_t max_url_bytes_;
};

} // namespace leaderboard
