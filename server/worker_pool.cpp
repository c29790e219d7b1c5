#include "server/worker_pool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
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

// The work waiting, by client, and the order in which the clients take their
// turns. A client is in the order once while it has work waiting.
struct Turns {
    std::mutex lock;
    std::unordered_map<std::string, std::deque<WorkerTask>> waiting;
    std::deque<std::string> order;

    void add(std::string_view client, WorkerTask work)
    {
        std::lock_guard hold(lock);
        auto [found, added] = waiting.try_emplace(std::string(client));
        if (added)
            order.emplace_back(client);
        found->second.push_back(std::move(work));
    }

    // The next client's oldest work; that client goes to the back of the
    // order if it has more.
    WorkerTask next()
    {
        std::lock_guard hold(lock);
        if (order.empty())
            return {};
        std::string client = std::move(order.front());
        order.pop_front();
        const auto found = waiting.find(client);
        WorkerTask work = std::move(found->second.front());
        found->second.pop_front();
        if (found->second.empty())
            waiting.erase(found);
        else
            order.push_back(std::move(client));
        return work;
    }
};

} // namespace

struct WorkerPool {
    Turns turns;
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

// Each piece of work posts one turn; the turn runs whichever client's work
// is next, so every piece runs once however the turns interleave.
void worker_pool_post(WorkerPool *pool, std::string_view client, WorkerTask work)
{
    pool->turns.add(client, std::move(work));
    net::post(pool->io, [pool] {
        if (WorkerTask next = pool->turns.next())
            next();
    });
}

} // namespace leaderboard
