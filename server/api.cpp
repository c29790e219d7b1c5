/*
 * Turns boards, rows and error reasons the caller already holds into JSON text, keeping no state
 * between calls. The list and page builders collect one object per item in an array, wrap it in an
 * outer object and serialize it through dump. Keys come out alphabetically, whatever order they
 * are assigned in, because nlohmann's default object type sorts them.
 */
#include "server/api.h"

#include <nlohmann/json.hpp>

#include "server/web_text.h"

namespace leaderboard {

namespace {

using Json = nlohmann::json;

// Never throws on bad UTF-8: such bytes become U+FFFD.
std::string dump(const Json &document)
{
    return document.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

void put_board(Json &object, const Board &board)
{
    object["game"] = board.game;
    object["version"] = board.version;
    object["mode"] = board.mode;
    object["option"] = board.option;
}

} // namespace

std::string api_board_path(const Board &board)
{
    // Each text is encoded before joining, so the separating slashes themselves stay literal.
    return std::string(kApiBoardsPath) + "/" + percent_encode(board.game) + "/" +
           percent_encode(board.version) + "/" + percent_encode(board.mode) + "/" +
           percent_encode(board.option);
}

std::string api_board_list(const std::vector<BoardSummary> &boards, bool truncated)
{
    // Starting from an explicit array makes an empty result come out as [] and not null.
    Json list = Json::array();
    for (const BoardSummary &summary : boards) {
        Json item = Json::object();
        put_board(item, summary.board);
        item["scores"] = summary.scores;
        item["best"] = summary.best;
        if (board_encodes_scores(summary.board))
            item["best_points"] = shown_score(summary.board, summary.best);
        item["url"] = api_board_path(summary.board);
        list.push_back(std::move(item));
    }
    Json document = Json::object();
    document["boards"] = std::move(list);
    document["truncated"] = truncated;
    return dump(document);
}

std::string api_board_page(const QueryRequest &request, std::uint64_t offset,
                           const std::vector<PlacedRow> &rows, bool more)
{
    const bool encoded = board_encodes_scores(request.board);
    Json list = Json::array();
    for (const PlacedRow &placed : rows) {
        Json item = Json::object();
        item["rank"] = placed.rank;
        item["name"] = placed.row.name;
        item["score"] = placed.row.score;
        item["extra"] = placed.row.extra;
        item["set_at"] = format_iso_time(placed.set_at);
        if (encoded)
            item["points"] = shown_score(request.board, placed.row.score);
        list.push_back(std::move(item));
    }
    Json document = Json::object();
    put_board(document, request.board);
    document["ascend"] = request.ascend;
    document["offset"] = offset;
    document["limit"] = request.limit;
    document["rows"] = std::move(list);
    // Counts the rows really returned, not the limit: offset 100 with 30 rows gives 130.
    document["next_offset"] = more ? Json(offset + rows.size()) : Json(nullptr);
    return dump(document);
}

std::string api_error(std::string_view reason)
{
    Json document = Json::object();
    document["error"] = std::string(reason);
    return dump(document);
}

} // namespace leaderboard
