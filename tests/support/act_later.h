// Runs an action once a while has passed, unless ended before: the bound
// that lets a test whose call would hang fail instead of hanging, by undoing
// what holds the call (a byte written to a silent socket, a stalled
// database let go).
//
// Usage: ActLater rescue(std::chrono::seconds(30), [&] { ... }); make the
// call; acted() tells whether the action had to run. The destructor ends
// the wait, or waits for the action to finish.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace r7f_test {

class ActLater {
public:
    ActLater(std::chrono::milliseconds after, std::function<void()> action)
        : thread_([this, after, action = std::move(action)] {
              std::unique_lock lock(mutex_);
              if (ended_.wait_for(lock, after, [&] { return done_; }))
                  return;
              acted_ = true;
              lock.unlock();
              action();
          })
    {}
    ~ActLater()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
            ended_.notify_all();
        }
        thread_.join();
    }
    ActLater(const ActLater &) = delete;
    ActLater &operator=(const ActLater &) = delete;

    bool acted()
    {
        std::lock_guard lock(mutex_);
        return acted_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    bool acted_ = false;
    std::thread thread_; // last: it starts once everything above is made
};

} // namespace r7f_test
