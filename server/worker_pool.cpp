#include "server/worker_pool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <vector>

namespace net = boost::asio;

namespace leaderboard {

namespace {

// A thread 10 nice levels below another gets about a tenth of its share of
// a busy core; 19 is the lowest priority there is.
constexpr int kBackgroundNiceSteps = 10;
constexpr int kLowestNice = 19;

// Linux gives each thread its own nice value. The step is from the process's
// own (it may run under nice already). A system that refuses leaves the
// thread as it is: the pool still works, only without the lower priority.
void lower_priority()
{
    const auto thread = static_cast<id_t>(gettid());
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, thread);
    if (errno != 0)
        return;
    setpriority(PRIO_PROCESS, thread, std::min(now + kBackgroundNiceSteps, kLowestNice));
}

} // namespace

struct WorkerPool {
    net::io_context io;
    // Keeps the threads waiting for work while there is none.
    std::optional<net::executor_work_guard<net::io_context::executor_type>> idle{io.get_executor()};
    std::vector<std::thread> threads;

    explicit WorkerPool(int count) : io(count) {}

    ~WorkerPool()
    {
        idle.reset();
        io.stop();
        for (std::thread &thread : threads)
            thread.join();
    }
};

WorkerPool *create_worker_pool(int threads, WorkerPriority priority)
{
    try {
        auto pool = std::make_unique<WorkerPool>(threads);
        for (int i = 0; i < threads; ++i)
            pool->threads.emplace_back([io = &pool->io, priority] {
                if (priority == WorkerPriority::background)
                    lower_priority();
                // Work that throws ends itself, not the thread.
                for (;;) {
                    try {
                        io->run();
                        return;
                    } catch (...) {
                    }
                }
            });
        return pool.release();
    } catch (...) {
        return nullptr; // out of memory or of threads; the pool made so far is gone
    }
}

void destroy_worker_pool(WorkerPool *pool)
{
    delete pool;
}

boost::asio::any_io_executor worker_pool_executor(WorkerPool *pool)
{
    return pool->io.get_executor();
}

} // namespace leaderboard
