// The leaderboard protocol: request validation and the plain-text answers.
//
// Usage: the HTTP layer hands the decoded query arguments of a request to
// parse_query_request or parse_insert_request. They either fill the request
// record or return false with a short, printable reason; nothing that fails
// here may reach storage. Answers are built with format_table, format_ack and
// format_error. Everything here is pure and thread-safe; it never touches the
// network or a database, so it is tested on its own.
//
// Answer text format (lines end with CR LF):
//   a table:  header line, empty line, then per row the field lines
//             " name: <name>", " score: <score>", " extra: <extra>" and an
//             empty line. Readers skip the first character of a field line and
//             the one character after the ':'.
//   an ack:   "ack"
//   an error: "Error: <reason>"; readers take the reason from the 8th
//             character on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace leaderboard {

// Decoded query-string arguments, as the HTTP layer delivers them.
using Arguments = std::multimap<std::string, std::string>;

// Bounds on accepted input. The defaults fit the game's client: it copies
// names and extra texts into 256-byte fields and board texts into 64-byte
// fields, and reads scores with atoi.
struct Limits {
    std::size_t max_board_text = 63;      // game, version, mode, option: 1..63 bytes
    std::size_t max_name = 255;           // name: 1..255 bytes
    std::size_t max_extra = 255;          // extra: 0..255 bytes
    std::uint64_t max_score = 2147483647; // highest accepted score (INT_MAX by default)
    int default_rows = 10;                // rows answered when "limit" is absent
    int max_rows = 100;                   // larger limits are answered with this many rows
};

// The identity of one leaderboard.
struct Board {
    std::string game;
    std::string version;
    std::string mode;
    std::string option;
};

// A validated request for the top rows of a board.
struct QueryRequest {
    Board board;
    bool ascend = false; // true: lowest score first
    int limit = 10;      // 1..Limits::max_rows
};

// A validated score submission.
struct InsertRequest {
    Board board;
    std::string name;
    std::uint64_t score = 0;
    std::string extra;
};

// One answered row.
struct Row {
    std::string name;
    std::uint64_t score = 0;
    std::string extra;
};

// Text checks
bool is_valid_utf8(std::string_view text);         // well-formed UTF-8, no overlongs or surrogates
bool has_control_character(std::string_view text); // C0, DEL or UTF-8-encoded C1 control
bool parse_score(std::string_view text, std::uint64_t *score); // plain decimal digits that fit 64 bits

// Request validation: true and the record filled, or false and *reason set.
bool parse_query_request(const Arguments &arguments, const Limits &limits, QueryRequest *request,
                         std::string *reason);
bool parse_insert_request(const Arguments &arguments, const Limits &limits, InsertRequest *request,
                          std::string *reason);

// Answers
std::string format_table(const std::vector<Row> &rows); // header, empty line, one entry per row
std::string format_ack();                               // the insert acknowledgement
std::string format_error(std::string_view reason);      // "Error: " + reason (made printable)
// The reason given when the database cannot answer a read, in the game's
// answers and on the web pages alike.
constexpr const char *leaderboard_unavailable = "the leaderboard is unavailable, try again later";

// The value of a hexadecimal digit of a percent escape, or -1 for any other byte.
int hex_digit_value(char c);

// Log helper: the text with every byte outside printable ASCII as \xNN,
// cut to max_length bytes of input.
std::string printable(std::string_view text, std::size_t max_length = 200);

} // namespace leaderboard
