// PostgreSQL backend through libpqxx: the same table, index and ranking as
// the SQLite backend.
//
// Durability: an insert is acknowledged after its transaction's COMMIT
// returned, which with the default synchronous_commit means the commit record
// is on disk. libpqxx reports every failure by exception; they are all caught
// here and turned into false with a reason.
#include <pqxx/pqxx>

#include <string>

#include "server/store_backend.h"

namespace leaderboard {

namespace {

// Two servers starting against one empty database would race to create the
// table; the advisory lock (an arbitrary number owned by this schema) makes
// the second wait for the first.
const char* const kSchemaLock = "SELECT pg_advisory_xact_lock(7487012)";

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS scores ("
    " id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    " game TEXT NOT NULL,"
    " version TEXT NOT NULL,"
    " mode TEXT NOT NULL,"
    " option TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " score BIGINT NOT NULL,"
    " extra TEXT NOT NULL,"
    " created_at TIMESTAMPTZ NOT NULL DEFAULT now());"
    "CREATE INDEX IF NOT EXISTS scores_rank"
    " ON scores (game, version, mode, option, score DESC, id);"
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);";

const char* const kInsert =
    "INSERT INTO scores (game, version, mode, option, name, score, extra)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7)";

const char* const kQueryDescending =
    "SELECT name, score, extra FROM scores"
    " WHERE game = $1 AND version = $2 AND mode = $3 AND option = $4"
    " ORDER BY score DESC, id ASC LIMIT $5";

const char* const kQueryAscending =
    "SELECT name, score, extra FROM scores"
    " WHERE game = $1 AND version = $2 AND mode = $3 AND option = $4"
    " ORDER BY score ASC, id ASC LIMIT $5";

class PostgresConnection final : public Connection {
public:
    explicit PostgresConnection(std::unique_ptr<pqxx::connection> connection)
        : connection_(std::move(connection))
    {
    }

    bool create_schema(std::string* error) override
    {
        return attempt(error, [&] {
            pqxx::work work(*connection_);
            work.exec(kSchemaLock);
            work.exec(kSchema);
            const pqxx::result stored = work.exec("SELECT max(version) FROM schema_version");
            const int version = stored.empty() || stored[0][0].is_null() ? 0 : stored[0][0].as<int>();
            if (version > schema_version)
                throw std::runtime_error("the database was made by a newer server (schema " +
                                         std::to_string(version) + ")");
            if (version < schema_version) {
                work.exec("DELETE FROM schema_version");
                work.exec("INSERT INTO schema_version (version) VALUES (" +
                          std::to_string(schema_version) + ")");
            }
            work.commit();
        });
    }

    bool prepare(std::string* error) override
    {
        return attempt(error, [&] {
            connection_->prepare("insert_score", kInsert);
            connection_->prepare("top_descending", kQueryDescending);
            connection_->prepare("top_ascending", kQueryAscending);
        });
    }

    bool insert(const InsertRequest& request, std::string* error) override
    {
        return insert_batch({&request}, error);
    }

    bool insert_batch(const std::vector<const InsertRequest*>& requests, std::string* error) override
    {
        return attempt(error, [&] {
            pqxx::work work(*connection_);
            for (const InsertRequest* request : requests) {
                const Board& b = request->board;
                work.exec_prepared("insert_score", b.game, b.version, b.mode, b.option, request->name,
                                   static_cast<long long>(request->score), request->extra);
            }
            work.commit();
        });
    }

    bool query(const QueryRequest& request, std::vector<Row>* rows, std::string* error) override
    {
        std::vector<Row> result;
        const bool ok = attempt(error, [&] {
            pqxx::read_transaction work(*connection_);
            const Board& b = request.board;
            const pqxx::result found =
                work.exec_prepared(request.ascend ? "top_ascending" : "top_descending", b.game,
                                   b.version, b.mode, b.option, request.limit);
            for (const auto& record : found) {
                Row row;
                row.name = record[0].as<std::string>();
                const long long score = record[1].as<long long>();
                row.score = score < 0 ? 0 : static_cast<std::uint64_t>(score);
                row.extra = record[2].as<std::string>();
                result.push_back(std::move(row));
            }
            work.commit();
        });
        if (ok)
            *rows = std::move(result);
        return ok;
    }

    bool ping(std::string* error) override
    {
        return attempt(error, [&] {
            pqxx::nontransaction work(*connection_);
            work.exec("SELECT 1");
        });
    }

    bool check(std::string* error) override { return ping(error); }

    bool broken() const override { return broken_; }
    bool retry_safe() const override { return retry_safe_; }

private:
    template <typename Body>
    bool attempt(std::string* error, Body body)
    {
        retry_safe_ = false;
        try {
            body();
            return true;
        } catch (const pqxx::broken_connection& e) {
            // Lost before COMMIT went out (a lost COMMIT is in_doubt_error).
            broken_ = true;
            retry_safe_ = true;
            *error = std::string("postgresql: connection lost: ") + e.what();
        } catch (const pqxx::in_doubt_error& e) {
            // The commit may or may not have happened: not acknowledged, and
            // the connection is not trusted again.
            broken_ = true;
            *error = std::string("postgresql: commit in doubt: ") + e.what();
        } catch (const std::exception& e) {
            *error = std::string("postgresql: ") + e.what();
        } catch (...) {
            *error = "postgresql: unknown error";
        }
        // libpqxx reports most failures on a dead socket as plain SQL errors.
        try {
            if (!connection_->is_open())
                broken_ = true;
        } catch (...) {
            broken_ = true;
        }
        while (!error->empty() && (error->back() == '\n' || error->back() == ' '))
            error->pop_back();
        return false;
    }

    std::unique_ptr<pqxx::connection> connection_;
    bool broken_ = false;
    bool retry_safe_ = false;
};

} // namespace

std::unique_ptr<Connection> connect_postgres(const std::string& uri, std::string* error)
{
    try {
        auto connection = std::make_unique<pqxx::connection>(uri);
        // Texts are checked as UTF-8 before they get here; the database must
        // not reinterpret them in some other encoding.
        connection->set_client_encoding("UTF8");
        return std::make_unique<PostgresConnection>(std::move(connection));
    } catch (const std::exception& e) {
        std::string reason = e.what();
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
            reason.pop_back();
        *error = "cannot connect to PostgreSQL: " + reason;
    } catch (...) {
        *error = "cannot connect to PostgreSQL";
    }
    return nullptr;
}

} // namespace leaderboard
