#include "server/protocol.h"

#include <charconv>
#include <cstdio>
#include <iterator>

namespace leaderboard {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Looks up an argument that may appear at most once. Returns false with a
// reason when it is given twice: two values for one key would let a proxy
// and this server disagree on what was asked.
bool find_single(const Arguments &arguments, const std::string &key, const std::string **value,
                 std::string *reason)
{
    auto [first, last] = arguments.equal_range(key);
    if (first == last) {
        *value = nullptr;
        return true;
    }
    if (std::next(first) != last) {
        *reason = "argument '" + key + "' is given more than once";
        return false;
    }
    *value = &first->second;
    return true;
}

bool require(const Arguments &arguments, const std::string &key, const std::string **value,
             std::string *reason)
{
    if (!find_single(arguments, key, value, reason))
        return false;
    if (*value == nullptr) {
        *reason = "missing argument '" + key + "'";
        return false;
    }
    return true;
}

// Every stored text ends up on a line of every later answer: a CR or LF in it
// would split the line, and bytes that are not UTF-8 garble every client.
bool check_text(const std::string &key, const std::string &value, std::size_t min_length,
                std::size_t max_length, std::string *reason)
{
    if (value.size() < min_length || value.size() > max_length) {
        *reason = key + " must be " + std::to_string(min_length) + " to " + std::to_string(max_length) +
                  " bytes long";
        return false;
    }
    if (!is_valid_utf8(value)) {
        *reason = key + " is not valid UTF-8";
        return false;
    }
    if (has_control_character(value)) {
        *reason = key + " contains a control character";
        return false;
    }
    return true;
}

bool read_text(const Arguments &arguments, const std::string &key, std::size_t min_length,
               std::size_t max_length, std::string *out, std::string *reason)
{
    const std::string *value = nullptr;
    if (!require(arguments, key, &value, reason))
        return false;
    if (!check_text(key, *value, min_length, max_length, reason))
        return false;
    *out = *value;
    return true;
}

bool read_board(const Arguments &arguments, const Limits &limits, Board *board, std::string *reason)
{
    return read_text(arguments, "game", 1, limits.max_board_text, &board->game, reason) &&
           read_text(arguments, "version", 1, limits.max_board_text, &board->version, reason) &&
           read_text(arguments, "mode", 1, limits.max_board_text, &board->mode, reason) &&
           read_text(arguments, "option", 1, limits.max_board_text, &board->option, reason);
}

// Decodes one UTF-8 sequence starting at text[i]; returns its length, or 0
// when it is malformed (truncated, overlong, surrogate or above U+10FFFF).
std::size_t utf8_sequence(std::string_view text, std::size_t i, char32_t *code_point)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        *code_point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1Fu, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0Fu, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07u, minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - i < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0u) != 0x80u)
            return 0;
        value = (value << 6) | (next & 0x3Fu);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code_point = value;
    return length;
}

} // namespace

bool is_valid_utf8(std::string_view text)
{
    char32_t code_point = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8_sequence(text, i, &code_point);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

bool has_control_character(std::string_view text)
{
    char32_t c = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = utf8_sequence(text, i, &c);
        if (length == 0) {
            // Not UTF-8 (is_valid_utf8 refuses it): only ASCII bytes are
            // judged, a stray byte above 0x7F encodes no character at all.
            const auto byte = static_cast<unsigned char>(text[i]);
            c = byte < 0x80 ? byte : U'?';
            length = 1;
        }
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F))
            return true;
        i += length;
    }
    return false;
}

bool parse_score(std::string_view text, std::uint64_t *score)
{
    // Digits only: no sign, no spaces, no hex; from_chars alone would accept
    // nothing more, but the explicit check keeps the rule in one place.
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    *score = value;
    return true;
}

bool parse_query_request(const Arguments &arguments, const Limits &limits, QueryRequest *request,
                         std::string *reason)
{
    QueryRequest parsed;
    if (!read_board(arguments, limits, &parsed.board, reason))
        return false;

    const std::string *ascend = nullptr;
    if (!find_single(arguments, "ascend", &ascend, reason))
        return false;
    if (ascend != nullptr) {
        if (*ascend == "true" || *ascend == "1") {
            parsed.ascend = true;
        } else if (*ascend == "false" || *ascend == "0") {
            parsed.ascend = false;
        } else {
            *reason = "ascend must be true or false";
            return false;
        }
    }

    const std::string *limit = nullptr;
    if (!find_single(arguments, "limit", &limit, reason))
        return false;
    parsed.limit = limits.default_rows;
    if (limit != nullptr) {
        // A client allocates as many rows as it asks for, so a larger limit
        // is answered with fewer rows, never with more; zero or less makes no
        // sense and is refused.
        std::uint64_t value = 0;
        if (!parse_score(*limit, &value) || value < 1) {
            *reason = "limit must be a whole number from 1 to " + std::to_string(limits.max_rows);
            return false;
        }
        parsed.limit =
            value > static_cast<std::uint64_t>(limits.max_rows) ? limits.max_rows : static_cast<int>(value);
    }
    *request = std::move(parsed);
    return true;
}

bool parse_insert_request(const Arguments &arguments, const Limits &limits, InsertRequest *request,
                          std::string *reason)
{
    InsertRequest parsed;
    if (!read_board(arguments, limits, &parsed.board, reason) ||
        !read_text(arguments, "name", 1, limits.max_name, &parsed.name, reason))
        return false;

    const std::string *score = nullptr;
    if (!require(arguments, "score", &score, reason))
        return false;
    if (!parse_score(*score, &parsed.score) || parsed.score > limits.max_score) {
        *reason = "score must be a whole number from 0 to " + std::to_string(limits.max_score);
        return false;
    }

    const std::string *extra = nullptr;
    if (!find_single(arguments, "extra", &extra, reason))
        return false;
    if (extra != nullptr && !check_text("extra", *extra, 0, limits.max_extra, reason))
        return false;
    parsed.extra = extra != nullptr ? *extra : std::string();

    *request = std::move(parsed);
    return true;
}

std::string format_table(const std::vector<Row> &rows)
{
    std::string out;
    out.reserve(32 + rows.size() * 64);
    // The header must not begin with "ack" or "Error": readers would take the
    // table for an acknowledgement or an error.
    out += "leaderboard ";
    out += std::to_string(rows.size());
    out += kLineEnd;
    out += kLineEnd;
    for (const Row &row : rows) {
        out += " name: ";
        out += row.name;
        out += kLineEnd;
        out += " score: ";
        out += std::to_string(row.score);
        out += kLineEnd;
        out += " extra: ";
        out += row.extra;
        out += kLineEnd;
        out += kLineEnd;
    }
    return out;
}

std::string format_ack()
{
    return "ack";
}

std::string format_error(std::string_view reason)
{
    // Reasons are this server's own words, but they quote argument names: a
    // CR or LF slipping in would turn the error into a table for the reader.
    std::string out = "Error: ";
    for (char c : reason) {
        const auto byte = static_cast<unsigned char>(c);
        out += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return out;
}

int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string printable(std::string_view text, std::size_t max_length)
{
    std::string out;
    const std::size_t length = text.size() < max_length ? text.size() : max_length;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte >= 0x7F || byte == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += static_cast<char>(byte);
        }
    }
    if (text.size() > length)
        out += "...";
    return out;
}

} // namespace leaderboard
