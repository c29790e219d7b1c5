// The leaderboard's JSON API for other clients and tools.
//
// Usage: pure functions from what the store answered to a JSON document
// (web.h adds the status and the headers). Thread-safe. Documents:
//   board list:  {"boards": [{"game", "version", "mode", "option", "scores",
//                "best"[, "best_points"], "url"}...], "truncated": bool}
//   board page:  {"game", "version", "mode", "option", "ascend", "offset",
//                "limit", "rows": [{"rank", "name", "score", "extra",
//                "set_at"[, "points"]}...], "next_offset": number or null}
//   error:       {"error": "<reason>"}
// "score" and "best" are stored scores, as the game's query answers them;
// "points" and "best_points" are the scores as the game shows them, on boards
// whose game encodes its scores.
// "set_at" is an ISO 8601 UTC time. Texts that are not valid UTF-8 (which
// the server never stores) come out with U+FFFD in place of the bad bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/protocol.h"
#include "server/store.h"

namespace leaderboard {

constexpr const char *kApiBoardsPath = "/api/v1/boards";

std::string api_board_path(const Board &board); // /api/v1/boards/G/V/M/O, each text percent-encoded
std::string api_board_list(const std::vector<BoardSummary> &boards, bool truncated);
std::string api_board_page(const QueryRequest &request, std::uint64_t offset,
                           const std::vector<PlacedRow> &rows, bool more);
std::string api_error(std::string_view reason);

} // namespace leaderboard
