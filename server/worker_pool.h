// Threads that run posted work off the I/O threads: the transport's workers,
// where requests that may wait on the database are answered.
//
// Usage: create_worker_pool(threads, priority), then worker_pool_post work
// for a client (whom it counts as); the work runs on one of the pool's threads,
// several at once. destroy_worker_pool drops the work still queued, waits for
// the work running, and joins the threads; it accepts null. Queued work is
// destroyed there, so anything it holds must outlive the pool.
//
// Clients take turns: a free thread takes the next client's oldest work, not
// the oldest work of all, so a client with many requests queued makes
// another's wait one turn each, not until all of its own are done.
//
// A background pool's threads run at a lower CPU priority, where the system
// allows it: however much work waits there, the process's other threads keep
// their cores.
#pragma once

#include <functional>
#include <string_view>

namespace leaderboard {

enum class WorkerPriority { normal, background };

struct WorkerPool;

using WorkerTask = std::function<void()>;

// Life cycle
WorkerPool *create_worker_pool(int threads, WorkerPriority priority); // null when the threads cannot start
void destroy_worker_pool(WorkerPool *pool);                           // null is accepted

// Work
void worker_pool_post(WorkerPool *pool, std::string_view client, WorkerTask work); // thread-safe

} // namespace leaderboard
