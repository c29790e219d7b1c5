#include "server/deadline_watch.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <exception>

namespace leaderboard {

DeadlineWatch::~DeadlineWatch()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
}

bool DeadlineWatch::start()
{
    if (thread_.joinable())
        return true;
    try {
        thread_ = std::thread(&DeadlineWatch::run, this);
        return true;
    } catch (const std::exception &) {
        return false; // no thread: calls go unwatched, as they would without a watch
    }
}

void DeadlineWatch::run()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (calls_.empty()) {
            changed_.wait(lock);
            continue;
        }
        const Clock::time_point first = calls_.begin()->first;
        if (Clock::now() < first) {
            changed_.wait_until(lock, first);
            continue;
        }
        // Shut down under the lock, so that the call cannot end, and close
        // the watch's duplicate, while it is being cut.
        Call *late = calls_.begin()->second;
        calls_.erase(calls_.begin());
        late->watched_ = false;
        late->cut_ = true;
        shutdown(late->socket_, SHUT_RDWR);
    }
}

DeadlineWatch::Call::Call(DeadlineWatch &watch, int socket, Clock::duration limit) : watch_(watch)
{
    if (socket < 0)
        return;
    std::lock_guard lock(watch_.mutex_);
    if (watch_.stopping_ || !watch_.start())
        return;
    socket_ = fcntl(socket, F_DUPFD_CLOEXEC, 0);
    if (socket_ < 0)
        return;
    try {
        place_ = watch_.calls_.emplace(Clock::now() + limit, this);
    } catch (const std::exception &) {
        close(socket_);
        socket_ = -1;
        return;
    }
    watched_ = true;
    // Only a call that is now the first to fall due changes the thread's wait.
    if (place_ == watch_.calls_.begin())
        watch_.changed_.notify_one();
}

bool DeadlineWatch::Call::end()
{
    std::lock_guard lock(watch_.mutex_);
    if (watched_) {
        watch_.calls_.erase(place_);
        watched_ = false;
    }
    if (socket_ >= 0) {
        close(socket_);
        socket_ = -1;
    }
    return cut_;
}

} // namespace leaderboard
