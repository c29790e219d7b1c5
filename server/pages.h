// The leaderboard's web pages: server-rendered HTML and one stylesheet.
//
// Usage: pure functions from what the store answered to a complete HTML
// document (web.h adds the status and the headers). The pages hold no script
// and load nothing but /style.css, so the service can forbid scripts
// outright; every text a player sent is escaped. Thread-safe.
//
// Links: a board's page is /board?game=G&version=V&mode=M&option=O[&offset=N];
// board texts travel as query values because a path segment such as ".."
// would be rewritten by browsers before it reaches the server.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/protocol.h"
#include "server/store.h"

namespace leaderboard {

constexpr const char *kStylesheetPath = "/style.css";
constexpr const char *kBoardPagePath = "/board";

// One page of a board's ranking, as web.h fetched it.
struct BoardPage {
    Board board;
    std::uint64_t offset = 0;    // rank of the first row, minus one
    int page_rows = 100;         // rows per page, for the previous/next links
    std::vector<PlacedRow> rows; // best first
    bool more = false;           // rows follow this page
};

std::string board_page_link(const Board &board, std::uint64_t offset); // the page's URL (not escaped)
std::string render_board_list(const std::vector<BoardSummary> &boards, bool truncated); // GET /
std::string render_board_page(const BoardPage &page);                                   // GET /board?...
std::string render_error_page(int status, std::string_view message);                    // 4xx and 5xx pages
const std::string &stylesheet();                                                        // GET /style.css

} // namespace leaderboard
