// Cuts off calls on a socket that get no answer in time.
//
// A call to a database over a socket waits as long as the other end lets
// it: a database that froze, or a network that went quiet, would hold the
// caller, and every caller after it, for good. A DeadlineWatch runs one
// thread (started with the first call) that watches every call in progress.
//
// Usage: keep the watch alive longer than every socket it watches. Around
// each blocking call:
//     DeadlineWatch::Call call(watch, socket, limit);
//     ... the blocking call ...
//     if (call.end()) ...  // it was cut
// When the call still runs once its limit has passed, the watch shuts the
// socket down in both directions: the blocked read or write returns at once
// with an error. end() (or the destructor) stops the watching; from then on
// the socket is left alone, and end() tells whether it was cut, which can
// also happen just after the call itself returned. The watch holds a
// duplicate of the socket's descriptor for the call, and shuts the socket
// down through it: the owner may close its own descriptor during the call
// (libpq does, on a lost connection), and another socket that then gets the
// same number is never touched. A watch that cannot start its thread, or a
// call whose descriptor cannot be duplicated, goes unwatched: it waits as it
// would without the watch.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace leaderboard {

class DeadlineWatch {
public:
    using Clock = std::chrono::steady_clock;

    DeadlineWatch() = default;
    ~DeadlineWatch(); // stops the thread; every Call must have ended
    DeadlineWatch(const DeadlineWatch &) = delete;
    DeadlineWatch &operator=(const DeadlineWatch &) = delete;

    class Call {
    public:
        Call(DeadlineWatch &watch, int socket, Clock::duration limit);
        ~Call() { end(); }
        Call(const Call &) = delete;
        Call &operator=(const Call &) = delete;

        bool end(); // stops watching; true when the socket was cut

    private:
        friend class DeadlineWatch;
        DeadlineWatch &watch_;
        int socket_ = -1; // the watch's own duplicate, closed by end()
        std::multimap<Clock::time_point, Call *>::iterator place_;
        bool watched_ = false; // in the watch's list (until end or the cut)
        bool cut_ = false;
    };

private:
    void run();
    bool start(); // with mutex_ held

    std::mutex mutex_;
    std::condition_variable changed_;
    std::multimap<Clock::time_point, Call *> calls_; // by deadline
    std::thread thread_;
    bool stopping_ = false;
};

} // namespace leaderboard
