// A stand-in for a server's unix socket that passes every byte through to
// the real one until it is told to stall. Stalled, it passes nothing more in
// either direction and accepts no connection, yet closes none: to its
// clients it is a database that froze, or a network that went quiet.
//
// Usage: StallingProxy proxy(real_socket_path, proxy_socket_path); check
// ok(), point the client at proxy_socket_path, then stall(true) and
// stall(false) at will. Bytes held back while stalled go through once it is
// let go. The destructor closes everything.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace server_test {

class StallingProxy {
public:
    StallingProxy(std::string target, const std::string &path);
    ~StallingProxy();
    StallingProxy(const StallingProxy &) = delete;
    StallingProxy &operator=(const StallingProxy &) = delete;

    bool ok() const { return listener_ >= 0; }
    void stall(bool stalled);
    int connections_accepted() const { return accepted_.load(); }

private:
    struct Pair {
        int client;
        int server;
    };
    void run();
    void wake();

    std::string target_;
    int listener_ = -1;
    int wake_pipe_[2] = {-1, -1};
    std::atomic<bool> stalled_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::vector<Pair> pairs_; // the thread's own
    std::thread thread_;
};

} // namespace server_test
