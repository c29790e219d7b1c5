// Text helpers of the web pages and the JSON API: escaping for HTML,
// percent-encoding for links, times and the scores as a game shows them.
//
// Usage: pure functions, thread-safe, no allocation beyond their results.
// Everything a player sent reaches a page only through escape_html; every
// board text in a link goes through percent_encode first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/protocol.h"

namespace leaderboard {

// HTML text and attribute values: & < > " ' become character references, and
// any control character (which stored texts never hold) becomes U+FFFD.
std::string escape_html(std::string_view text);

// Every byte but ASCII letters, digits and "-._~" as %XX, so the result is
// one URL path segment or query value whatever the text holds.
std::string percent_encode(std::string_view text);
// %XX back to bytes; false for a '%' not followed by two hexadecimal digits.
bool percent_decode(std::string_view text, std::string *out);

// A time in seconds since 1970-01-01 UTC: "2026-12-15T13:17:05Z" (ISO 8601)
// and "2026-12-15 13:17" (for people; the pages say UTC). Empty when the time
// cannot be shown.
std::string format_iso_time(std::int64_t seconds);
std::string format_short_time(std::int64_t seconds);

// Scores as the board's game shows them. The game "vantle" sends
// E = points * M + A and shows (E - A) / M; a score below A, which it never
// sends, shows as 0 points. Other games show their scores as stored.
bool board_encodes_scores(const Board &board);
std::uint64_t shown_score(const Board &board, std::uint64_t score);

} // namespace leaderboard
