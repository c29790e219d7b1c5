// Fuzz target for the leaderboard server's request validation: any decoded
// query arguments either fill a request within the limits or give a printable
// reason, and a score that is accepted comes back unchanged through the
// answer format and the game's own answer parser.
//
// Input: "name=value" pairs separated by '&', taken as already decoded bytes.
#include "server/protocol.h"
#include "r7net/r7net.h"
#include "tests/fuzz/support.h"

#include <cstdlib>
#include <string>

namespace {
using vantle_fuzz::require;

leaderboard::Arguments arguments_of(std::string_view text)
{
    leaderboard::Arguments arguments;
    while (!text.empty()) {
        std::size_t end = text.find('&');
        std::string_view pair = text.substr(0, end);
        std::size_t equals = pair.find('=');
        std::string name(pair.substr(0, equals));
        std::string value(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
        arguments.emplace(std::move(name), std::move(value));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return arguments;
}

void require_board(const leaderboard::Board &board, const leaderboard::Limits &limits)
{
    for (const std::string *text : {&board.game, &board.version, &board.mode, &board.option}) {
        require(!text->empty() && text->size() <= limits.max_board_text);
        require(leaderboard::is_valid_utf8(*text) && !leaderboard::has_control_character(*text));
    }
}

// What the game reads back from a table holding this one row.
void require_round_trip(const leaderboard::InsertRequest &insert)
{
    std::string table = leaderboard::format_table({{insert.name, insert.score, insert.extra}});
    R7NET_DATA *data = r7net_get_data_from_string(table.c_str());
    require(data != nullptr && data->entries == 1);
    const char *name = r7net_get_data_entry_field(data, 0, "name");
    const char *score = r7net_get_data_entry_field(data, 0, "score");
    const char *extra = r7net_get_data_entry_field(data, 0, "extra");
    require(name && insert.name == name);
    require(score && std::strtoull(score, nullptr, 10) == insert.score);
    require(extra && insert.extra == extra);
    r7net_destroy_data(data);
}

void require_printable(const std::string &text)
{
    for (unsigned char c : text) {
        require(c >= 0x20 && c < 0x7f);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const leaderboard::Arguments arguments = arguments_of(vantle_fuzz::as_text(data, size));
    const leaderboard::Limits limits;
    std::string reason;

    leaderboard::QueryRequest query;
    if (leaderboard::parse_query_request(arguments, limits, &query, &reason)) {
        require_board(query.board, limits);
        require(query.limit >= 1 && query.limit <= limits.max_rows);
    } else {
        require(!reason.empty());
        require_printable(leaderboard::format_error(reason));
    }

    leaderboard::InsertRequest insert;
    reason.clear();
    if (leaderboard::parse_insert_request(arguments, limits, &insert, &reason)) {
        require_board(insert.board, limits);
        require(!insert.name.empty() && insert.name.size() <= limits.max_name);
        require(insert.extra.size() <= limits.max_extra);
        require(insert.score <= limits.max_score);
        for (const std::string *text : {&insert.name, &insert.extra}) {
            require(leaderboard::is_valid_utf8(*text) && !leaderboard::has_control_character(*text));
        }
        require_round_trip(insert);
    } else {
        require(!reason.empty());
        require_printable(leaderboard::format_error(reason));
    }
    return 0;
}
