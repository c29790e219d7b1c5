/*
 * Relays connections between a unix socket it listens on and a target socket, and can hold all
 * traffic back on request. One background thread polls the listener and both ends of each pair and
 * copies bytes either way. Other threads only set a flag and write a byte to the wake pipe, which
 * interrupts the poll so that the flag is looked at again. The pairs belong to the thread until
 * the destructor has joined it.
 */
#include "tests/support/stalling_proxy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace server_test {

namespace {

int unix_socket(const std::string &path, bool listen_there)
{
    sockaddr_un address{};
    // The path has to fit with its terminating NUL, so a length equal to the array size is refused
    // too.
    if (path.size() >= sizeof address.sun_path)
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const auto *where = reinterpret_cast<const sockaddr *>(&address);
    const bool ready = listen_there ? bind(fd, where, sizeof address) == 0 && listen(fd, 64) == 0
                                    : connect(fd, where, sizeof address) == 0;
    if (!ready) {
        close(fd);
        return -1;
    }
    return fd;
}

// Everything readable on `from` written to `to`; false when either end is gone.
bool pass_on(int from, int to)
{
    char buffer[65536];
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got <= 0)
        return false;
    // A write may take only part of the buffer, so it repeats until all bytes read are passed on.
    for (ssize_t sent = 0; sent < got;) {
        const ssize_t wrote = write(to, buffer + sent, static_cast<std::size_t>(got - sent));
        if (wrote <= 0)
            return false;
        sent += wrote;
    }
    return true;
}

} // namespace

StallingProxy::StallingProxy(std::string target, const std::string &path) : target_(std::move(target))
{
    // A socket file left at this path would make bind fail.
    unlink(path.c_str());
    if (pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    listener_ = unix_socket(path, true);
    if (listener_ >= 0)
        thread_ = std::thread([this] { run(); });
}

StallingProxy::~StallingProxy()
{
    // The flag is set before the wake-up, so the thread finds it when poll returns.
    stopping_ = true;
    wake();
    if (thread_.joinable())
        thread_.join();
    for (const Pair &pair : pairs_) {
        close(pair.client);
        close(pair.server);
    }
    for (const int fd : {listener_, wake_pipe_[0], wake_pipe_[1]})
        if (fd >= 0)
            close(fd);
}

void StallingProxy::stall(bool stalled)
{
    stalled_ = stalled;
    wake();
}

void StallingProxy::wake()
{
    const char byte = 0;
    // The pipe does not block. If it is full, the lost byte does not matter, because the pipe is
    // already readable.
    if (wake_pipe_[1] >= 0)
        (void)!write(wake_pipe_[1], &byte, 1);
}

void StallingProxy::run()
{
    while (!stopping_) {
        // Stalled, only the wake-up is watched: whatever the clients send
        // waits in the sockets, and new connections in the listen queue.
        const bool stalled = stalled_;
        std::vector<pollfd> watched{{wake_pipe_[0], POLLIN, 0}};
        if (!stalled) {
            watched.push_back({listener_, POLLIN, 0});
            for (const Pair &pair : pairs_) {
                watched.push_back({pair.client, POLLIN, 0});
                watched.push_back({pair.server, POLLIN, 0});
            }
        }
        if (poll(watched.data(), watched.size(), -1) < 0)
            continue;
        if (watched[0].revents != 0) {
            char drained[64];
            // Emptying the pipe keeps the next poll from returning at once. When stalled, this is
            // the only entry, so the code below runs only with the full list.
            while (read(wake_pipe_[0], drained, sizeof drained) > 0) {
            }
            continue; // the state may have changed: look again
        }
        if (watched[1].revents != 0) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int server = unix_socket(target_, false);
                if (server < 0)
                    close(client);
                else
                    pairs_.push_back({client, server});
                // Counts accepted clients, including those whose target could not be reached.
                ++accepted_;
            }
        }
        // Goes by the polled list, not by pairs_, which may just have grown: 8 entries mean 3
        // pairs.
        for (std::size_t i = 0; i < (watched.size() - 2) / 2; ++i) {
            const pollfd &client = watched[2 + 2 * i];
            const pollfd &server = watched[3 + 2 * i];
            Pair &pair = pairs_[i];
            bool alive = true;
            if (client.revents != 0)
                alive = pass_on(pair.client, pair.server);
            if (alive && server.revents != 0)
                alive = pass_on(pair.server, pair.client);
            if (!alive) {
                close(pair.client);
                close(pair.server);
                // Marked here and erased after the loop, so that indexes keep matching the polled
                // list.
                pair.client = pair.server = -1;
            }
        }
        std::erase_if(pairs_, [](const Pair &pair) { return pair.client < 0; });
    }
}

} // namespace server_test
