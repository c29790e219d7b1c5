#include "server/store.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <new>
#include <thread>

#include "server/store_backend.h"

namespace leaderboard {

// One score waiting for the group commit that stores it.
struct PendingInsert {
    InsertRequest request;
    InsertDone done;
};

// A caller of store_version_later, and where the reads stood when it asked.
struct VersionWaiter {
    std::uint64_t reads_started = 0; // reads begun by then
    bool reading = false;            // the last of them still under way
    VersionDone done;
};

struct Store {
    std::string database;
    bool postgres = false;
    std::chrono::seconds timeout{0};
    // Cuts PostgreSQL calls that overrun the time-out; declared before every
    // connection, so that it outlives them.
    DeadlineWatch watch;
    int capacity = 1;
    std::mutex mutex;
    std::condition_variable returned;
    std::vector<std::unique_ptr<Connection>> idle;
    int open = 0; // connections that exist, idle or lent out

    // Group commit: inserts wait here while the commits in flight run, and
    // the next free committer takes every one waiting into one transaction.
    std::mutex batch_mutex;
    std::condition_variable inserts_waiting;
    std::deque<PendingInsert> pending;
    std::atomic<std::size_t> queued{0};  // pending.size(), read without the lock
    std::vector<std::thread> committers; // started on the first insert
    int max_committing = 1;              // committers, so batches committed at once
    bool committers_closing = false;

    // The database's version (store_version), read on a connection of its
    // own: on PostgreSQL by one caller at a time for every caller waiting
    // then, on SQLite by each caller in turn under the mutex.
    std::mutex version_mutex;
    std::condition_variable version_read;
    std::unique_ptr<Connection> version_connection; // used only by the caller reading
    unsigned version_connection_number = 0;         // bumped for every new connection
    std::uint64_t version_reads_started = 0;
    std::uint64_t version_reads_finished = 0;
    bool version_reading = false;
    VersionRead version_last; // the outcome of the last read
    // Callers of store_version_later, served by the version thread (started
    // on first use) in the same turns as store_version's callers.
    std::vector<VersionWaiter> version_waiters;
    std::thread version_thread;
    bool version_closing = false;
};

namespace {

bool is_postgres_uri(const std::string &database)
{
    return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Connection> open_connection(Store &store, std::string *error)
{
    return store.postgres ? connect_postgres(store.database, &store.watch, store.timeout, error)
                          : connect_sqlite(store.database, error);
}

std::unique_ptr<Connection> connect(Store &store, std::string *error)
{
    std::unique_ptr<Connection> connection = open_connection(store, error);
    if (connection && !connection->prepare(error))
        connection.reset();
    return connection;
}

// Lends one connection to the caller for the duration of one call, opening a
// new one while fewer than the capacity exist, otherwise waiting for one to
// come back. A connection that broke is dropped on return, so the next call
// reconnects (a restarted PostgreSQL heals without restarting this server).
class Lease {
public:
    explicit Lease(Store &store) : store_(store) {}
    Lease(const Lease &) = delete;
    Lease &operator=(const Lease &) = delete;

    ~Lease()
    {
        if (!connection_)
            return;
        std::lock_guard lock(store_.mutex);
        if (connection_->broken()) {
            // One lost connection usually means the database went away and
            // came back: the idle ones are stale too.
            store_.open -= 1 + static_cast<int>(store_.idle.size());
            store_.idle.clear();
            connection_.reset();
        } else {
            store_.idle.push_back(std::move(connection_));
        }
        store_.returned.notify_all();
    }

    Connection *get(std::string *error)
    {
        {
            std::unique_lock lock(store_.mutex);
            store_.returned.wait(lock, [&] { return !store_.idle.empty() || store_.open < store_.capacity; });
            if (!store_.idle.empty()) {
                connection_ = std::move(store_.idle.back());
                store_.idle.pop_back();
                return connection_.get();
            }
            ++store_.open;
        }
        connection_ = connect(store_, error);
        if (!connection_) {
            std::lock_guard lock(store_.mutex);
            --store_.open;
            store_.returned.notify_one();
        }
        return connection_.get();
    }

private:
    Store &store_;
    std::unique_ptr<Connection> connection_;
};

// Runs one call on a lent connection. A call that failed because the
// connection was lost before anything was committed runs once more on a fresh
// connection, so a database restart costs no failed request.
template <typename Call>
bool with_connection(Store &store, std::string *error, Call call)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        Lease lease(store);
        Connection *connection = lease.get(error);
        if (connection == nullptr)
            return false;
        if (call(*connection))
            return true;
        if (!connection->broken() || !connection->retry_safe())
            return false;
    }
    return false;
}

// Tells a caller the outcome, on one of the store's own threads. Callbacks
// must not throw; one that does anyway loses its own answer, never the
// thread that serves every other caller.
template <typename Done, typename... Outcome>
void tell(Done &done, const Outcome &...outcome) noexcept
{
    try {
        done(outcome...);
    } catch (...) {
    }
}

// Bounds one transaction, so a flood of inserts cannot make one commit
// (and every insert waiting on it) arbitrarily long.
constexpr std::size_t kMaxBatch = 256;
// SQLite has one writer, so a second batch in flight would only wait for the
// first and then sync on its own. PostgreSQL flushes its log once for all the
// commits that wait on it, so a second batch is sent while the first waits
// for its flush; more than two measured no faster, since each batch is one
// statement that leaves nothing else to overlap.
constexpr int kPostgresBatchesInFlight = 2;
// How long a free committer watches the queue before it sleeps: about one
// loopback round trip of a client sending its next score.
constexpr std::chrono::microseconds kCommitterWatch{300};

// Stores a batch in one transaction, and tells every insert in it the
// outcome: the batch commits or fails as a whole.
void commit_batch(Store &store, std::vector<PendingInsert> &batch)
{
    std::vector<const InsertRequest *> requests;
    requests.reserve(batch.size());
    for (const PendingInsert &pending : batch)
        requests.push_back(&pending.request);
    std::string error;
    const bool ok = with_connection(store, &error, [&](Connection &c) {
        return requests.size() == 1 ? c.insert(*requests.front(), &error) : c.insert_batch(requests, &error);
    });
    for (PendingInsert &pending : batch)
        tell(pending.done, ok, error);
}

// Waits, with batch_mutex held by the lock, until an insert is queued or
// the store closes. On SQLite the committer first watches the queue awake for
// a moment: a client that sends its scores one after another has the next one
// in by then, and finds the committer running. Waking a sleeping thread costs
// a tenth of a millisecond on a virtual machine's idle core, as much as a
// commit on a fast disk. Not on PostgreSQL: there the database's own
// processes need the core that a watching committer would hold, and one
// client's inserts measured slower.
void wait_for_inserts(Store &store, std::unique_lock<std::mutex> &lock)
{
    if (!store.postgres && store.pending.empty() && !store.committers_closing) {
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + kCommitterWatch;
        while (store.queued.load() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        lock.lock();
    }
    store.inserts_waiting.wait(lock, [&] { return store.committers_closing || !store.pending.empty(); });
}

// A committer: takes every insert waiting (up to a batch) whenever it is
// free, so that inserts arriving during a commit share the next one. When
// the store closes it first commits what is still waiting.
void run_committer(Store &store)
{
    std::unique_lock lock(store.batch_mutex);
    for (;;) {
        wait_for_inserts(store, lock);
        if (store.pending.empty())
            return; // closing, and nothing left
        const std::size_t taken = std::min(store.pending.size(), kMaxBatch);
        std::vector<PendingInsert> batch(
            std::make_move_iterator(store.pending.begin()),
            std::make_move_iterator(store.pending.begin() + static_cast<long>(taken)));
        store.pending.erase(store.pending.begin(), store.pending.begin() + static_cast<long>(taken));
        store.queued = store.pending.size();
        lock.unlock();
        commit_batch(store, batch);
        batch.clear(); // the callers' callbacks go before the lock is taken again
        lock.lock();
    }
}

// One read of the version on the store's own version connection, opened on
// first use and opened again when it broke. The connection's number goes
// into the text: a version is only comparable with one read on the same
// connection (SQLite counts commits per connection).
bool read_version(Store &store, std::string *version, std::string *error)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!store.version_connection) {
            store.version_connection = connect(store, error);
            if (!store.version_connection)
                return false;
            ++store.version_connection_number;
        }
        std::string text;
        if (store.version_connection->version(&text, error)) {
            *version = std::to_string(store.version_connection_number) + "/" + text;
            return true;
        }
        // Read again on a new connection only after a loss that a new one
        // heals, as with_connection does.
        const bool again = store.version_connection->broken() && store.version_connection->retry_safe();
        if (store.version_connection->broken())
            store.version_connection.reset();
        if (!again)
            return false;
    }
    return false;
}

// A read, told whether it failed for want of an answer: whatever the
// database was asked (to open a connection, or the version), it had the
// whole time-out and did not answer within it.
VersionRead timed_read(Store &store)
{
    VersionRead read;
    const auto start = std::chrono::steady_clock::now();
    std::string failure;
    read.ok = read_version(store, &read.text, &failure);
    if (!read.ok) {
        read.text = std::move(failure);
        read.unanswered = store.postgres && store.timeout.count() > 0 &&
                          std::chrono::steady_clock::now() - start >= store.timeout;
    }
    return read;
}

// Takes the next turn at the version connection (as store_version does),
// reads, and publishes the outcome. Called with the lock held; the read
// itself runs without it. The waiters moved out are those that asked before
// the read began.
void take_version_turn(Store &store, std::unique_lock<std::mutex> &lock, std::vector<VersionWaiter> *waiters)
{
    store.version_reading = true;
    const std::uint64_t number = ++store.version_reads_started;
    if (waiters != nullptr)
        waiters->swap(store.version_waiters);
    lock.unlock();
    VersionRead read = timed_read(store);
    lock.lock();
    store.version_reading = false;
    store.version_reads_finished = number;
    store.version_last = std::move(read);
    store.version_read.notify_all();
}

// Whether the last read finished answers a caller, by the rule store_version
// follows: a read that began after the caller asked, or one already under
// way then that went unanswered. Called with the lock held.
bool last_read_answers(const Store &store, const VersionWaiter &waiter)
{
    const std::uint64_t last = store.version_reads_finished;
    return last > waiter.reads_started ||
           (last == waiter.reads_started && waiter.reading && store.version_last.unanswered);
}

// Moves the callers that the last read answers into *told; false when there
// are none, or no memory to move them (they then wait for the next read).
bool take_answered(Store &store, std::vector<VersionWaiter> *told)
{
    const auto answered = std::partition(store.version_waiters.begin(), store.version_waiters.end(),
                                         [&](const VersionWaiter &w) { return last_read_answers(store, w); });
    if (answered == store.version_waiters.begin())
        return false;
    try {
        told->assign(std::make_move_iterator(store.version_waiters.begin()),
                     std::make_move_iterator(answered));
    } catch (const std::exception &) {
        return false;
    }
    store.version_waiters.erase(store.version_waiters.begin(), answered);
    return true;
}

// The version thread, until the store closes: tells every store_version_later
// caller the outcome of the read that answers it, whoever took that read,
// and takes a new one for those that no read has answered yet.
void serve_version_waiters(Store &store)
{
    std::unique_lock lock(store.version_mutex);
    // Swapped with the store's list at each turn and emptied after it, so
    // the two lists keep their room and a busy turn allocates nothing.
    std::vector<VersionWaiter> waiters;
    for (;;) {
        store.version_read.wait(lock, [&] {
            return store.version_closing || (!store.version_waiters.empty() && !store.version_reading);
        });
        if (store.version_closing)
            break;
        if (!take_answered(store, &waiters))
            take_version_turn(store, lock, &waiters);
        const VersionRead read = store.version_last;
        lock.unlock();
        for (VersionWaiter &waiter : waiters)
            tell(waiter.done, read);
        waiters.clear(); // before the lock: a waiter may hold up a server's shutdown
        lock.lock();
    }
    std::vector<VersionWaiter> left;
    left.swap(store.version_waiters);
    lock.unlock();
    const VersionRead closing{false, "the store is closing", false};
    for (VersionWaiter &waiter : left)
        tell(waiter.done, closing);
}

// Starts the committers the store is still short of, all on the first
// insert (a server that only answers queries never starts them); false when
// none runs. Called with batch_mutex held.
bool start_committers(Store &store)
{
    try {
        while (static_cast<int>(store.committers.size()) < store.max_committing)
            store.committers.emplace_back(run_committer, std::ref(store));
    } catch (const std::exception &) {
        // No thread or no memory: the ones running carry on alone.
    }
    return !store.committers.empty();
}

} // namespace

Store *open_store(const std::string &database, int connections, std::string *error,
                  std::chrono::seconds timeout)
{
    if (database.empty()) {
        *error = "no database given";
        return nullptr;
    }
    auto store = std::unique_ptr<Store>(new (std::nothrow) Store);
    if (!store) {
        *error = "out of memory";
        return nullptr;
    }
    store->database = database;
    store->postgres = is_postgres_uri(database);
    store->timeout = std::max(timeout, std::chrono::seconds(0));
    store->capacity = connections < 1 ? 1 : connections;
    store->max_committing = store->postgres ? std::min(kPostgresBatchesInFlight, store->capacity) : 1;

    // The first connection creates the schema before any statement is
    // prepared against it, and proves the database can be opened at all: a
    // server that cannot store must fail at start-up, not on the first score.
    std::unique_ptr<Connection> first = open_connection(*store, error);
    if (!first || !first->create_schema(error) || !first->prepare(error))
        return nullptr;
    store->idle.push_back(std::move(first));
    store->open = 1;
    // SQLite's version is read on the I/O threads: its connection is opened
    // here, so that they never wait for a file to be opened.
    if (!store->postgres) {
        store->version_connection = connect(*store, error);
        if (!store->version_connection)
            return nullptr;
        store->version_connection_number = 1;
    }
    return store.release();
}

void close_store(Store *store)
{
    if (store == nullptr)
        return;
    {
        std::lock_guard lock(store->batch_mutex);
        store->committers_closing = true;
        store->inserts_waiting.notify_all();
    }
    for (std::thread &committer : store->committers)
        committer.join();
    if (store->version_thread.joinable()) {
        {
            std::lock_guard lock(store->version_mutex);
            store->version_closing = true;
            store->version_read.notify_all();
        }
        store->version_thread.join();
    }
    delete store;
}

const char *store_backend(const Store *store)
{
    return store != nullptr && store->postgres ? "postgresql" : "sqlite";
}

void store_insert_later(Store *store, InsertRequest request, InsertDone done)
{
    if (request.score > max_stored_score) {
        done(false, "score out of range");
        return;
    }
    PendingInsert insert{std::move(request), std::move(done)};
    const char *refusal = "the store is closing";
    {
        std::lock_guard lock(store->batch_mutex);
        if (!store->committers_closing) {
            refusal = "out of memory";
            try {
                if (start_committers(*store)) {
                    store->pending.push_back(std::move(insert)); // untouched if this throws
                    store->queued = store->pending.size();
                    store->inserts_waiting.notify_one();
                    return;
                }
            } catch (const std::exception &) {
            }
        }
    }
    insert.done(false, refusal);
}

bool store_insert(Store *store, const InsertRequest &request, std::string *error)
{
    struct Outcome {
        std::mutex mutex;
        std::condition_variable decided;
        bool done = false;
        bool ok = false;
        std::string error;
    };
    auto outcome = std::make_shared<Outcome>();
    store_insert_later(store, request, [outcome](bool ok, const std::string &failure) {
        std::lock_guard lock(outcome->mutex);
        outcome->done = true;
        outcome->ok = ok;
        if (!ok)
            outcome->error = failure;
        outcome->decided.notify_one();
    });
    std::unique_lock lock(outcome->mutex);
    outcome->decided.wait(lock, [&] { return outcome->done; });
    if (!outcome->ok)
        *error = outcome->error;
    return outcome->ok;
}

bool store_query(Store *store, const QueryRequest &request, std::vector<Row> *rows, std::string *error)
{
    return with_connection(*store, error, [&](Connection &c) { return c.query(request, rows, error); });
}

VersionRead store_version(Store *store)
{
    // SQLite's version is a pragma on a local file, a microsecond or two:
    // sharing reads would cost more than it saves, and the callers include
    // the transport's I/O threads, which must not wait for someone else's
    // read. The connection was opened with the store, so nothing here waits
    // on more than that one step (unless the connection broke).
    if (!store->postgres) {
        std::lock_guard lock(store->version_mutex);
        return timed_read(*store);
    }
    // Many callers at once share one read, but each only takes a read that
    // began after it called: a commit acknowledged before the call is then
    // always in the version it gets. A read already under way that goes
    // unanswered ends the wait as well: the database has just had the whole
    // time-out, and the caller has waited through it.
    std::unique_lock lock(store->version_mutex);
    const std::uint64_t finished_before = store->version_reads_finished;
    const std::uint64_t wanted = store->version_reads_started + 1;
    while (store->version_reads_finished < wanted) {
        if (store->version_reads_finished > finished_before && store->version_last.unanswered)
            break;
        if (store->version_reading) {
            store->version_read.wait(lock);
            continue;
        }
        take_version_turn(*store, lock, nullptr);
    }
    return store->version_last;
}

bool store_version_is_quick(const Store *store)
{
    return store != nullptr && !store->postgres;
}

bool store_version_later(Store *store, VersionDone done)
{
    if (store_version_is_quick(store))
        return false;
    std::lock_guard lock(store->version_mutex);
    try {
        if (!store->version_thread.joinable())
            store->version_thread = std::thread(serve_version_waiters, std::ref(*store));
        store->version_waiters.push_back(
            {store->version_reads_started, store->version_reading, std::move(done)});
    } catch (const std::exception &) {
        return false; // no thread or no memory: the caller reads the slow way
    }
    store->version_read.notify_all();
    return true;
}

bool store_list_boards(Store *store, std::vector<BoardSummary> *boards, bool *truncated, std::string *error)
{
    // One board more than listed tells whether the list was cut.
    std::vector<BoardSummary> found;
    if (!with_connection(*store, error,
                         [&](Connection &c) { return c.list_boards(max_listed_boards + 1, &found, error); }))
        return false;
    *truncated = found.size() > max_listed_boards;
    if (*truncated)
        found.resize(max_listed_boards);
    *boards = std::move(found);
    return true;
}

bool store_page(Store *store, const QueryRequest &request, std::uint64_t offset, std::vector<PlacedRow> *rows,
                bool *more, std::string *error)
{
    if (offset > max_page_offset || request.limit < 1) {
        *error = "page out of range";
        return false;
    }
    // One row more than asked tells whether a next page exists.
    std::vector<PlacedRow> found;
    if (!with_connection(*store, error, [&](Connection &c) {
            return c.page(request, offset, request.limit + 1, &found, error);
        }))
        return false;
    const auto limit = static_cast<std::size_t>(request.limit);
    const bool rows_follow = found.size() > limit;
    if (rows_follow)
        found.resize(limit);
    // The next page starts where this one ends; past the deepest offset a
    // page may start at, there is none to offer.
    *more = rows_follow && offset + limit <= max_page_offset;
    for (std::size_t i = 0; i < found.size(); ++i)
        found[i].rank = offset + i + 1;
    *rows = std::move(found);
    return true;
}

bool store_shares_rate_limit(const Store *store)
{
    return store != nullptr && store->postgres;
}

bool store_take_token(Store *store, const std::string &client, unsigned per_minute, bool *allowed,
                      std::string *error)
{
    if (per_minute == 0) {
        *allowed = true;
        return true;
    }
    return with_connection(*store, error,
                           [&](Connection &c) { return c.take_token(client, per_minute, allowed, error); });
}

bool store_ping(Store *store, std::string *error)
{
    return with_connection(*store, error, [&](Connection &c) { return c.ping(error); });
}

bool store_check(Store *store, std::string *error)
{
    return with_connection(*store, error, [&](Connection &c) { return c.check(error); });
}

} // namespace leaderboard
