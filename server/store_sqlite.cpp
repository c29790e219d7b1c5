// SQLite backend: one database file in write-ahead-log mode.
//
// Durability: an INSERT outside an explicit transaction commits when
// sqlite3_step returns SQLITE_DONE; with synchronous=FULL the log is flushed
// to disk before that, so an acknowledged row survives a crash of the process
// and of the machine. Readers never wait for the writer in WAL mode; writers
// queue behind each other through the busy timeout.
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "r7f/owned.h"
#include "server/store_backend.h"

namespace leaderboard {

namespace {

constexpr int kBusyTimeoutMs = 10000;

// SQLite takes one writer at a time. Writers of this process queue on this
// mutex instead of polling the file lock through the busy handler, whose
// growing sleeps give some inserts long, unfair waits under load. The busy
// timeout still covers writers in other processes.
std::mutex writer_mutex;

const char *const kSchema = "CREATE TABLE IF NOT EXISTS scores ("
                            " id INTEGER PRIMARY KEY,"
                            " game TEXT NOT NULL,"
                            " version TEXT NOT NULL,"
                            " mode TEXT NOT NULL,"
                            " option TEXT NOT NULL,"
                            " name TEXT NOT NULL,"
                            " score INTEGER NOT NULL,"
                            " extra TEXT NOT NULL,"
                            " created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER)));"
                            // Serves the top-N query: one board's rows in ranking order, ties by id
                            // (submission order). Ascending queries walk it backwards.
                            "CREATE INDEX IF NOT EXISTS scores_rank"
                            " ON scores (game, version, mode, option, score DESC, id);";

const char *const kInsert = "INSERT INTO scores (game, version, mode, option, name, score, extra)"
                            " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";

const char *const kQueryDescending = "SELECT name, score, extra FROM scores"
                                     " WHERE game = ?1 AND version = ?2 AND mode = ?3 AND option = ?4"
                                     " ORDER BY score DESC, id ASC LIMIT ?5";

const char *const kQueryAscending = "SELECT name, score, extra FROM scores"
                                    " WHERE game = ?1 AND version = ?2 AND mode = ?3 AND option = ?4"
                                    " ORDER BY score ASC, id ASC LIMIT ?5";

// The web pages: a slice of a board's ranking, with the time each row was
// stored, and every board with its size and best score. The ranking is the
// one of the two queries above.
const char *const kPageDescending = "SELECT name, score, extra, created_at FROM scores"
                                    " WHERE game = ?1 AND version = ?2 AND mode = ?3 AND option = ?4"
                                    " ORDER BY score DESC, id ASC LIMIT ?5 OFFSET ?6";

const char *const kPageAscending = "SELECT name, score, extra, created_at FROM scores"
                                   " WHERE game = ?1 AND version = ?2 AND mode = ?3 AND option = ?4"
                                   " ORDER BY score ASC, id ASC LIMIT ?5 OFFSET ?6";

// Counts the commits made through every other connection to the file, in
// this process or another, since this connection opened.
const char *const kDataVersion = "PRAGMA data_version";

const char *const kListBoards = "SELECT game, version, mode, option, count(*), max(score) FROM scores"
                                " GROUP BY game, version, mode, option"
                                " ORDER BY game, version, mode, option LIMIT ?1";

using Database = r7f_owned<sqlite3, sqlite3_close_v2>;
using Statement = r7f_owned<sqlite3_stmt, sqlite3_finalize>;

// Resets a statement when a call is done with it, whatever path it leaves by,
// so no read transaction stays open and pins the log.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt *statement) : statement_(statement) {}
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;
    ~StatementUse()
    {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }

private:
    sqlite3_stmt *statement_;
};

class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(Database db) : db_(std::move(db)) {}

    bool create_schema(std::string *error) override
    {
        int version = 0;
        if (!read_int("PRAGMA user_version", &version, error))
            return false;
        if (version > schema_version) {
            *error = "the database was made by a newer server (schema " + std::to_string(version) + ")";
            return false;
        }
        return exec(kSchema, error) &&
               exec(("PRAGMA user_version = " + std::to_string(schema_version)).c_str(), error);
    }

    bool prepare(std::string *error) override
    {
        return prepare_one(kInsert, &insert_, error) && prepare_one(kQueryDescending, &descending_, error) &&
               prepare_one(kQueryAscending, &ascending_, error) &&
               prepare_one(kPageDescending, &page_descending_, error) &&
               prepare_one(kPageAscending, &page_ascending_, error) &&
               prepare_one(kListBoards, &list_boards_, error) &&
               prepare_one(kDataVersion, &data_version_, error);
    }

    bool insert(const InsertRequest &request, std::string *error) override
    {
        std::lock_guard writer(writer_mutex);
        return file_in_place(error) && insert_row(request, error);
    }

    // One commit, and so one sync of the log, for the whole batch.
    bool insert_batch(const std::vector<const InsertRequest *> &requests, std::string *error) override
    {
        std::lock_guard writer(writer_mutex);
        if (!file_in_place(error) || !exec("BEGIN IMMEDIATE", error))
            return false;
        for (const InsertRequest *request : requests) {
            if (!insert_row(*request, error)) {
                std::string ignored;
                exec("ROLLBACK", &ignored);
                return false;
            }
        }
        if (exec("COMMIT", error))
            return true;
        std::string ignored;
        exec("ROLLBACK", &ignored);
        return false;
    }

    bool query(const QueryRequest &request, std::vector<Row> *rows, std::string *error) override
    {
        sqlite3_stmt *statement = request.ascend ? ascending_.get() : descending_.get();
        StatementUse use(statement);
        if (!bind_board(statement, request.board, error) ||
            !succeeded(sqlite3_bind_int(statement, 5, request.limit), error))
            return false;
        return collect(statement, rows, error, [](sqlite3_stmt *s, Row *row) { read_row(s, row); });
    }

    bool list_boards(std::size_t max_boards, std::vector<BoardSummary> *boards, std::string *error) override
    {
        sqlite3_stmt *statement = list_boards_.get();
        StatementUse use(statement);
        if (!succeeded(sqlite3_bind_int64(statement, 1, static_cast<sqlite3_int64>(max_boards)), error))
            return false;
        return collect(statement, boards, error, [](sqlite3_stmt *s, BoardSummary *summary) {
            summary->board =
                Board{column_text(s, 0), column_text(s, 1), column_text(s, 2), column_text(s, 3)};
            summary->scores = not_negative(sqlite3_column_int64(s, 4));
            summary->best = not_negative(sqlite3_column_int64(s, 5));
        });
    }

    bool page(const QueryRequest &request, std::uint64_t offset, int rows, std::vector<PlacedRow> *out,
              std::string *error) override
    {
        sqlite3_stmt *statement = request.ascend ? page_ascending_.get() : page_descending_.get();
        StatementUse use(statement);
        if (!bind_board(statement, request.board, error) ||
            !succeeded(sqlite3_bind_int(statement, 5, rows), error) ||
            !succeeded(sqlite3_bind_int64(statement, 6, static_cast<sqlite3_int64>(offset)), error))
            return false;
        return collect(statement, out, error, [](sqlite3_stmt *s, PlacedRow *placed) {
            read_row(s, &placed->row);
            placed->set_at = sqlite3_column_int64(s, 3);
        });
    }

    bool version(std::string *out, std::string *error) override
    {
        sqlite3_stmt *statement = data_version_.get();
        StatementUse use(statement);
        const int status = sqlite3_step(statement);
        if (status != SQLITE_ROW)
            return succeeded(status, error, SQLITE_ROW);
        *out = std::to_string(sqlite3_column_int64(statement, 0));
        return true;
    }

    bool ping(std::string *error) override
    {
        int value = 0;
        return file_in_place(error) && read_int("SELECT 1", &value, error);
    }

    bool check(std::string *error) override
    {
        std::string verdict;
        if (!read_text("PRAGMA integrity_check", &verdict, error))
            return false;
        if (verdict != "ok") {
            *error = "integrity check failed: " + verdict;
            return false;
        }
        return true;
    }

    bool broken() const override { return false; }

    bool configure(std::string *error)
    {
        // The journal mode is a property of the file; asking for WAL on a
        // file that is not a database is also where such a file is caught.
        std::string mode;
        if (!succeeded(sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs), error) ||
            !read_text("PRAGMA journal_mode = WAL", &mode, error))
            return false;
        if (mode != "wal") {
            *error = "cannot switch the database to WAL mode (got '" + mode + "')";
            return false;
        }
        return exec("PRAGMA synchronous = FULL", error);
    }

private:
    // A database file deleted or replaced while the server runs would go on
    // taking scores into the open, unlinked file, and they would vanish when
    // the server stops. Writes and the health check refuse instead, until
    // the file is back at its path or the server is restarted.
    bool file_in_place(std::string *error)
    {
        int moved = 0;
        if (sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK ||
            moved == 0)
            return true;
        const char *path = sqlite3_db_filename(db_.get(), "main");
        *error = std::string("the database file '") + (path != nullptr ? path : "") +
                 "' was deleted, moved or replaced while the server ran; restart the server to open it again";
        return false;
    }

    // The caller holds writer_mutex.
    bool insert_row(const InsertRequest &request, std::string *error)
    {
        sqlite3_stmt *statement = insert_.get();
        StatementUse use(statement);
        return bind_board(statement, request.board, error) && bind_text(statement, 5, request.name, error) &&
               succeeded(sqlite3_bind_int64(statement, 6, static_cast<sqlite3_int64>(request.score)),
                         error) &&
               bind_text(statement, 7, request.extra, error) &&
               succeeded(sqlite3_step(statement), error, SQLITE_DONE);
    }

    bool succeeded(int status, std::string *error, int expected = SQLITE_OK)
    {
        if (status == expected)
            return true;
        *error = std::string("sqlite: ") + sqlite3_errmsg(db_.get());
        return false;
    }

    bool exec(const char *sql, std::string *error)
    {
        char *message = nullptr;
        if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, &message) == SQLITE_OK)
            return true;
        *error = std::string("sqlite: ") + (message != nullptr ? message : "unknown error");
        sqlite3_free(message);
        return false;
    }

    bool prepare_one(const char *sql, Statement *out, std::string *error)
    {
        sqlite3_stmt *statement = nullptr;
        if (!succeeded(sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr),
                       error))
            return false;
        out->reset(statement);
        return true;
    }

    // Runs a one-row statement and returns its first column as text.
    bool read_text(const char *sql, std::string *out, std::string *error)
    {
        Statement statement;
        if (!prepare_one(sql, &statement, error))
            return false;
        const int status = sqlite3_step(statement.get());
        if (status != SQLITE_ROW)
            return succeeded(status, error, SQLITE_ROW);
        *out = column_text(statement.get(), 0);
        return true;
    }

    bool read_int(const char *sql, int *out, std::string *error)
    {
        std::string text;
        if (!read_text(sql, &text, error))
            return false;
        *out = std::atoi(text.c_str());
        return true;
    }

    bool bind_text(sqlite3_stmt *statement, int index, const std::string &text, std::string *error)
    {
        // The request outlives the statement's use, so no copy is needed.
        return succeeded(
            sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC),
            error);
    }

    bool bind_board(sqlite3_stmt *statement, const Board &board, std::string *error)
    {
        return bind_text(statement, 1, board.game, error) && bind_text(statement, 2, board.version, error) &&
               bind_text(statement, 3, board.mode, error) && bind_text(statement, 4, board.option, error);
    }

    // Steps through a statement's rows, reading each into a new element; the
    // result replaces *out only when every row was read.
    template <typename Item, typename Read>
    bool collect(sqlite3_stmt *statement, std::vector<Item> *out, std::string *error, Read read)
    {
        std::vector<Item> result;
        for (;;) {
            const int status = sqlite3_step(statement);
            if (status == SQLITE_DONE)
                break;
            if (status != SQLITE_ROW)
                return succeeded(status, error);
            read(statement, &result.emplace_back());
        }
        *out = std::move(result);
        return true;
    }

    // Columns 0-2: name, score, extra.
    static void read_row(sqlite3_stmt *statement, Row *row)
    {
        row->name = column_text(statement, 0);
        row->score = not_negative(sqlite3_column_int64(statement, 1));
        row->extra = column_text(statement, 2);
    }

    static std::uint64_t not_negative(sqlite3_int64 value)
    {
        return value < 0 ? 0 : static_cast<std::uint64_t>(value);
    }

    static std::string column_text(sqlite3_stmt *statement, int column)
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        const int length = sqlite3_column_bytes(statement, column);
        return text != nullptr && length > 0 ? std::string(text, static_cast<std::size_t>(length))
                                             : std::string();
    }

    Database db_;
    Statement insert_;
    Statement descending_;
    Statement ascending_;
    Statement page_descending_;
    Statement page_ascending_;
    Statement list_boards_;
    Statement data_version_;
};

} // namespace

std::unique_ptr<Connection> connect_sqlite(const std::string &path, std::string *error)
{
    sqlite3 *raw = nullptr;
    // NOMUTEX: the store lends a connection to one thread at a time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int status = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Database db(raw);
    if (status != SQLITE_OK) {
        *error = "cannot open SQLite database '" + path +
                 "': " + (raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(status));
        return nullptr;
    }
    sqlite3_extended_result_codes(db.get(), 1);
    auto connection = std::make_unique<SqliteConnection>(std::move(db));
    std::string reason;
    if (!connection->configure(&reason)) {
        *error = "cannot use SQLite database '" + path + "': " + reason;
        return nullptr;
    }
    return connection;
}

} // namespace leaderboard
