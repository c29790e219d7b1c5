// R7Net leaderboards: download the top rows of one global leaderboard into a
// local record, and upload one score.
//
// Usage:
//   R7NET_LEADERBOARD *board = r7net_get_leaderboard(
//       "http://127.0.0.1:8787" R7NET_LEADERBOARD_QUERY_PATH,
//       "vantle", "1.2", "normal", "0", 10, false);
//   if (board) { for (int i = 0; i < board->entries; ++i) ... board->entry[i]->name ...; }
//   r7net_destroy_leaderboard(board);
//   r7net_upload_score("http://127.0.0.1:8787" R7NET_LEADERBOARD_INSERT_PATH,
//                      "vantle", "1.2", "normal", "0", "Ann", 1234, NULL);
//
// - A leaderboard is named by four short texts: game, version, mode, option.
// - Every call is one blocking HTTP GET (up to the 10-second time-out).
// - The caller owns the record and releases it with r7net_destroy_leaderboard
//   (null accepted). Failures come back as null or false; nothing is printed.
// - `entries` is the number of rows asked for at creation and the number of
//   rows received after each update; an update never asks for more rows than
//   the record was created with, and never keeps more than it asked for.
#ifndef R7NET_LEADERBOARD_H
#define R7NET_LEADERBOARD_H

#include <stdbool.h>

// Paths on the leaderboard server, appended to its base address.
#define R7NET_LEADERBOARD_QUERY_PATH "/r7net2/leaderboards/query.php"
#define R7NET_LEADERBOARD_INSERT_PATH "/r7net2/leaderboards/insert.php"

// One row: texts longer than their fields are cut to fit.
typedef struct R7NET_LEADERBOARD_ENTRY {
    char name[256];  // empty until the server fills it
    int score;       // -1 until the server fills it
    char extra[256]; // empty until the server fills it
} R7NET_LEADERBOARD_ENTRY;

// A downloaded leaderboard and the query that fills it.
typedef struct R7NET_LEADERBOARD {
    char url[1024]; // full query URL: base address and query path
    char game[64];
    char version[64];
    char mode[64];
    char option[64];
    int ascend;                      // true: ask for the lowest scores first
    R7NET_LEADERBOARD_ENTRY **entry; // the rows, best first as the server sends them
    int entries;                     // rows asked for at creation; rows received after an update
    bool refused;                    // the last update was answered "Error": the server refused it (0 rows)
} R7NET_LEADERBOARD;

// Leaderboards
R7NET_LEADERBOARD *
r7net_get_leaderboard(const char *url, const char *game, const char *version, const char *mode,
                      const char *option, int entries,
                      bool ascend); // create with `entries` rows and download them, or null
bool r7net_update_leaderboard(
    R7NET_LEADERBOARD *leaderboard); // download the rows again; false leaves them unchanged
void r7net_clear_leaderboard(R7NET_LEADERBOARD *leaderboard);   // set the row count to 0
void r7net_destroy_leaderboard(R7NET_LEADERBOARD *leaderboard); // release every row and the record

// Scores
bool r7net_upload_score(
    const char *url, const char *game, const char *version, const char *mode, const char *option,
    const char *name, unsigned long score,
    const char *extra); // send one score (extra may be null); true when an answer was parsed
// The same, true only when the server acknowledged the score ("ack"): false
// also when it answered but refused it ("Error", for instance a name it does
// not take, or too many scores sent).
bool r7net_upload_score_acknowledged(const char *url, const char *game, const char *version, const char *mode,
                                     const char *option, const char *name, unsigned long score,
                                     const char *extra);

#endif
