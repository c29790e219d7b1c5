// leaderboard_fetch.h - the game's one way to talk to the leaderboard server:
// an optional score upload followed by the table query, run on a worker thread
// so the window keeps ticking, drawing and closing while the server is slow.
//
// Usage (main thread only):
//   if(quib_leaderboard_fetch_start("Ann", 25)) ...   // or (nullptr, 0): query only
//   each tick: QUIB_LEADERBOARD_FETCH_RESULT r = quib_leaderboard_fetch_poll();
//   when r.status == QUIB_LEADERBOARD_FETCH_DONE: quib_leaderboard holds the new
//   table (or null when the query failed) and r.score_sent tells about the upload.
// One fetch runs at a time: a start while one is in flight is refused, which is
// how a second click on a menu item is ignored. The worker works on its own
// copies of the addresses and the name and touches no global of the game, so
// it never needs a lock; a fetch that is abandoned (or still running when the
// program ends) is simply not waited for; its worker frees what it made.
#pragma once

#include <stdbool.h>

// Where a fetch stands, as quib_leaderboard_fetch_poll reports it.
#define QUIB_LEADERBOARD_FETCH_IDLE 0    // none was started, or its answer was taken
#define QUIB_LEADERBOARD_FETCH_WAITING 1 // the worker still waits for the server
#define QUIB_LEADERBOARD_FETCH_DONE 2    // the answer is in; reported once

typedef struct QUIB_LEADERBOARD_FETCH_RESULT {
    int status;        // QUIB_LEADERBOARD_FETCH_*
    bool upload_asked; // the fetch began with an upload
    bool score_sent;   // the server acknowledged the upload
    bool table_loaded; // quib_leaderboard holds the downloaded table
} QUIB_LEADERBOARD_FETCH_RESULT;

// Starts a fetch: with a name, the score (as played, not encoded) is uploaded
// first; then the table is queried. False when one is already in flight or the
// server address is too long for a request.
bool quib_leaderboard_fetch_start(const char *upload_name, int score);
QUIB_LEADERBOARD_FETCH_RESULT
quib_leaderboard_fetch_poll(void);         // once per tick; DONE replaces quib_leaderboard
bool quib_leaderboard_fetch_waiting(void); // a started fetch has not yet been reported DONE
void quib_leaderboard_fetch_abandon(void); // forget the fetch in flight; its answer is dropped when it comes
bool quib_leaderboard_fetch_workers_busy(
    void); // some worker (also an abandoned one) is still talking to the server
