/* SQLite's own floor for one durable insert at a time: how many single-row
 * transactions a second the library commits into the given database when
 * nothing stands between it and the file, with the server's settings (WAL,
 * synchronous=FULL) and its insert statement. A server that answers one
 * insert at a time over HTTP cannot beat this rate.
 *
 *   sqlite_probe DATABASE SECONDS   prints "SQLITE <inserts per second>"
 *
 * The rows it adds go to a board of their own, so the benchmark's boards
 * keep their contents.
 */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int fail(sqlite3 *db, const char *what)
{
    fprintf(stderr, "sqlite_probe: %s: %s\n", what, sqlite3_errmsg(db));
    sqlite3_close(db);
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: sqlite_probe DATABASE SECONDS\n");
        return 2;
    }
    const double seconds = atof(argv[2]);
    sqlite3 *db = NULL;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, NULL) != SQLITE_OK)
        return fail(db, "open");
    sqlite3_busy_timeout(db, 10000);
    if (sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", NULL, NULL, NULL) !=
        SQLITE_OK)
        return fail(db, "configure");
    sqlite3_stmt *insert = NULL;
    if (sqlite3_prepare_v2(db,
                           "INSERT INTO scores (game, version, mode, option, name, score, extra)"
                           " VALUES ('vantle', '1.2', 'probe', '0', ?1, abs(random()) % 100000, '')",
                           -1, &insert, NULL) != SQLITE_OK)
        return fail(db, "prepare");
    long rounds = 0;
    const double start = now();
    double elapsed = 0;
    char name[32];
    while (elapsed < seconds) {
        snprintf(name, sizeof name, "probe%ld", rounds);
        sqlite3_bind_text(insert, 1, name, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            return fail(db, "insert");
        sqlite3_reset(insert);
        ++rounds;
        elapsed = now() - start;
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    printf("SQLITE %.0f\n", (double)rounds / elapsed);
    return 0;
}
