#include "server/http_message.h"

// Beast's status header streams a status without including <ostream>.
#include <ostream>

#include <boost/beast/http/status.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <initializer_list>

namespace http = boost::beast::http;

namespace leaderboard {

namespace {

// Room in an answer's buffer for its status line, the fixed header names,
// the numbers and the closing blank line; ": " and the line end of a header.
constexpr std::size_t kStatusLinesRoom = 128;
constexpr std::size_t kHeaderPunctuation = 4;

bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Beast names a code it does not know "<unknown-status>".
std::string_view reason_phrase(int status)
{
    const http::status known = http::int_to_status(static_cast<unsigned>(status));
    if (known == http::status::unknown)
        return "Unknown";
    const auto phrase = http::obsolete_reason(known);
    return std::string_view(phrase.data(), phrase.size());
}

} // namespace

// out's memory is reused from the connection's last answer and the pieces
// are appended in place, so answering costs no allocation once the buffer
// has grown to fit.
void serialize_answer(const HttpAnswer &answer, bool keep_alive, bool http10, bool head, std::string *out)
{
    const auto line = [out](std::initializer_list<std::string_view> pieces) {
        for (std::string_view piece : pieces)
            out->append(piece);
        out->append("\r\n");
    };
    char status[16];
    char length[24];
    const auto status_end = std::to_chars(status, status + sizeof status, answer.status).ptr;
    const auto length_end = std::to_chars(length, length + sizeof length, answer.body.size()).ptr;
    std::size_t size = kStatusLinesRoom + answer.content_type.size() + answer.body.size();
    for (const auto &[name, value] : answer.headers)
        size += name.size() + value.size() + kHeaderPunctuation;
    out->clear();
    out->reserve(size);
    line({"HTTP/1.1 ", std::string_view(status, static_cast<std::size_t>(status_end - status)), " ",
          reason_phrase(answer.status)});
    // A 304 says the client's copy is current: it has no content, and any
    // length given would have to be that of the copy's.
    const bool no_content = answer.status == kNotModified;
    if (!no_content) {
        line({"Content-Type: ", answer.content_type});
        line({"Content-Length: ", std::string_view(length, static_cast<std::size_t>(length_end - length))});
    }
    for (const auto &[name, value] : answer.headers)
        line({name, ": ", value});
    if (!keep_alive)
        line({"Connection: close"});
    else if (http10)
        line({"Connection: keep-alive"});
    line({});
    if (!head && !no_content)
        out->append(answer.body);
}

std::string_view HttpRequest::header(std::string_view name) const
{
    for (const auto &[key, value] : headers)
        if (same_name(key, name))
            return value;
    return {};
}

std::string percent_decode(std::string_view text, bool plus_is_space)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
            hex_digit_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
            i += 2;
        } else if (c == '+' && plus_is_space) {
            out += ' ';
        } else {
            // A '%' without two hexadecimal digits stands for itself.
            out += c;
        }
    }
    return out;
}

Arguments parse_query_string(std::string_view query)
{
    Arguments arguments;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty())
            continue;
        const auto equals = pair.find('=');
        arguments.emplace(percent_decode(pair.substr(0, equals), true),
                          equals == std::string_view::npos ? std::string()
                                                           : percent_decode(pair.substr(equals + 1), true));
    }
    return arguments;
}

bool decode_target(std::string_view target, HttpRequest *request)
{
    const auto question = target.find('?');
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    // Counted before anything is decoded: each '&' may start one more argument.
    if (static_cast<std::size_t>(std::count(query.begin(), query.end(), '&')) >= max_request_arguments)
        return false;
    request->raw_path = std::string(target.substr(0, question));
    request->path = percent_decode(request->raw_path, false);
    request->arguments = parse_query_string(query);
    return true;
}

} // namespace leaderboard
