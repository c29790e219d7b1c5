// Threads that run posted work off the I/O threads: the transport's workers,
// where requests that may wait on the database are answered.
//
// Usage: create_worker_pool(threads, priority), then boost::asio::post work
// to worker_pool_executor(pool); the work runs on one of the pool's threads,
// several at once. destroy_worker_pool drops the work still queued, waits for
// the work running, and joins the threads; it accepts null. Queued work is
// destroyed there, so anything it holds must outlive the pool.
//
// A background pool's threads run at a lower CPU priority, where the system
// allows it: however much work waits there, the process's other threads keep
// their cores.
#pragma once

#include <boost/asio/any_io_executor.hpp>

namespace leaderboard {

enum class WorkerPriority { normal, background };

struct WorkerPool;

// Life cycle
WorkerPool *create_worker_pool(int threads, WorkerPriority priority); // null when the threads cannot start
void destroy_worker_pool(WorkerPool *pool);                           // null is accepted

// Work
boost::asio::any_io_executor worker_pool_executor(WorkerPool *pool); // post work here

} // namespace leaderboard
