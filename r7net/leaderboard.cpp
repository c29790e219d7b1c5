// Leaderboard query and score upload on top of the request and answer layer.
#include "r7net/leaderboard.h"

#include "r7f/owned.h"
#include "r7net/internal.h"
#include "r7net/r7net.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using ArgumentsPtr = r7f_owned<R7NET_ARGUMENTS, r7net_destroy_arguments>;
using DataPtr = r7f_owned<R7NET_DATA, r7net_destroy_data>;

// Copies `text` into a fixed field when it fits whole; a query text cut short
// would name another leaderboard.
template <std::size_t N>
bool copy_whole(char (&field)[N], const char *text)
{
    if (!text)
        return false;
    std::size_t length = std::strlen(text);
    if (length >= N)
        return false;
    std::memcpy(field, text, length + 1);
    return true;
}

// Copies a text from the server into a fixed field, cut to fit; a cut never
// splits a UTF-8 sequence.
template <std::size_t N>
void copy_cut(char (&field)[N], const char *text)
{
    std::size_t length = std::strlen(text);
    if (length >= N) {
        length = N - 1;
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(field, text, length);
    field[length] = '\0';
}

// Reads a score as atoi would, but a number out of range gives the nearest
// int instead of undefined behaviour.
int read_score(const char *text)
{
    long value = std::strtol(text, nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// Rows allocated at creation; the row table ends with a null pointer so that
// the count survives whatever `entries` says later.
int allocated_rows(const R7NET_LEADERBOARD *leaderboard)
{
    int rows = 0;
    if (leaderboard->entry)
        while (leaderboard->entry[rows])
            ++rows;
    return rows;
}

// The four texts that name a leaderboard, in the order the server expects.
bool add_identity(R7NET_ARGUMENTS *arguments, const char *game, const char *version, const char *mode,
                  const char *option)
{
    return r7net_add_argument(arguments, "game", game) && r7net_add_argument(arguments, "version", version) &&
           r7net_add_argument(arguments, "mode", mode) && r7net_add_argument(arguments, "option", option);
}

// Sends one score; the server's answer, or null when none was parsed.
DataPtr send_score(const char *url, const char *game, const char *version, const char *mode,
                   const char *option, const char *name, unsigned long score, const char *extra)
{
    if (!url || !name)
        return nullptr;
    char score_text[32];
    std::snprintf(score_text, sizeof score_text, "%lu", score);

    ArgumentsPtr arguments(r7net_create_arguments());
    if (!arguments || !add_identity(arguments.get(), game, version, mode, option) ||
        !r7net_add_argument(arguments.get(), "name", name) ||
        !r7net_add_argument(arguments.get(), "score", score_text) ||
        (extra && !r7net_add_argument(arguments.get(), "extra", extra)))
        return nullptr;
    return DataPtr(r7net_get_data(url, arguments.get()));
}

} // namespace

R7NET_LEADERBOARD *r7net_get_leaderboard(const char *url, const char *game, const char *version,
                                         const char *mode, const char *option, int entries, bool ascend)
{
    if (entries < 0)
        return nullptr;
    r7f_owned<R7NET_LEADERBOARD, r7net_destroy_leaderboard> leaderboard(
        static_cast<R7NET_LEADERBOARD *>(std::calloc(1, sizeof(R7NET_LEADERBOARD))));
    if (!leaderboard)
        return nullptr;
    if (!copy_whole(leaderboard->url, url) || !copy_whole(leaderboard->game, game) ||
        !copy_whole(leaderboard->version, version) || !copy_whole(leaderboard->mode, mode) ||
        !copy_whole(leaderboard->option, option))
        return nullptr;
    leaderboard->ascend = ascend;

    std::size_t rows = static_cast<std::size_t>(entries);
    leaderboard->entry =
        static_cast<R7NET_LEADERBOARD_ENTRY **>(std::calloc(rows + 1, sizeof(R7NET_LEADERBOARD_ENTRY *)));
    if (!leaderboard->entry)
        return nullptr;
    for (std::size_t i = 0; i < rows; ++i) {
        R7NET_LEADERBOARD_ENTRY *row =
            static_cast<R7NET_LEADERBOARD_ENTRY *>(std::calloc(1, sizeof(R7NET_LEADERBOARD_ENTRY)));
        if (!row)
            return nullptr;
        row->score = -1;
        leaderboard->entry[i] = row;
    }
    leaderboard->entries = entries;

    if (!r7net_update_leaderboard(leaderboard.get()))
        return nullptr;
    return leaderboard.release();
}

bool r7net_update_leaderboard(R7NET_LEADERBOARD *leaderboard)
{
    if (!leaderboard)
        return false;
    int limit = std::clamp(leaderboard->entries, 0, allocated_rows(leaderboard));
    char limit_text[16];
    std::snprintf(limit_text, sizeof limit_text, "%d", limit);

    ArgumentsPtr arguments(r7net_create_arguments());
    if (!arguments ||
        !add_identity(arguments.get(), leaderboard->game, leaderboard->version, leaderboard->mode,
                      leaderboard->option) ||
        (leaderboard->ascend && !r7net_add_argument(arguments.get(), "ascend", "true")) ||
        !r7net_add_argument(arguments.get(), "limit", limit_text))
        return false;

    DataPtr data(r7net_get_data(leaderboard->url, arguments.get()));
    if (!data)
        return false;
    leaderboard->refused = r7net_internal::is_refusal(data->header);

    // Rows past the limit are not ours to keep, and there is nowhere to put them.
    int received = std::min(data->entries, limit);
    for (int j = 0; j < received; ++j) {
        R7NET_LEADERBOARD_ENTRY *row = leaderboard->entry[j];
        if (const char *name = r7net_get_data_entry_field(data.get(), j, "name"))
            copy_cut(row->name, name);
        if (const char *score = r7net_get_data_entry_field(data.get(), j, "score"))
            row->score = read_score(score);
        if (const char *extra = r7net_get_data_entry_field(data.get(), j, "extra"))
            copy_cut(row->extra, extra);
    }
    leaderboard->entries = received;
    return true;
}

void r7net_clear_leaderboard(R7NET_LEADERBOARD *leaderboard)
{
    if (leaderboard)
        leaderboard->entries = 0;
}

void r7net_destroy_leaderboard(R7NET_LEADERBOARD *leaderboard)
{
    if (!leaderboard)
        return;
    if (leaderboard->entry) {
        for (int i = 0; leaderboard->entry[i]; ++i)
            std::free(leaderboard->entry[i]);
        std::free(leaderboard->entry);
    }
    std::free(leaderboard);
}

bool r7net_upload_score(const char *url, const char *game, const char *version, const char *mode,
                        const char *option, const char *name, unsigned long score, const char *extra)
{
    return send_score(url, game, version, mode, option, name, score, extra) != nullptr;
}

bool r7net_upload_score_acknowledged(const char *url, const char *game, const char *version, const char *mode,
                                     const char *option, const char *name, unsigned long score,
                                     const char *extra)
{
    const DataPtr data = send_score(url, game, version, mode, option, name, score, extra);
    return data && r7net_internal::is_acknowledgement(data->header);
}
