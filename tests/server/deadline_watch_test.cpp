// The watch that cuts off a call on a socket once its time is up: a real
// socket pair, with a blocking read standing in for a database's silence.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "server/deadline_watch.h"
#include "tests/support/act_later.h"

using leaderboard::DeadlineWatch;
using namespace std::chrono_literals;

namespace {

// Both ends of a connected socket pair, closed with the object.
struct SocketPair {
    SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0); }
    ~SocketPair()
    {
        close(ends[0]);
        close(ends[1]);
    }
    int near() const { return ends[0]; }
    int far() const { return ends[1]; }
    int ends[2] = {-1, -1};
};

// Writes one byte to `fd` after a while, unless ended first: a read the
// watch fails to cut then returns that byte instead of hanging the test.
r7f_test::ActLater byte_later(int fd)
{
    return r7f_test::ActLater(30s, [fd] { (void)!write(fd, "x", 1); });
}

// Blocks on a read from the socket; what it returned.
ssize_t blocking_read(int fd)
{
    char byte = 0;
    return read(fd, &byte, 1);
}

TEST(DeadlineWatchTest, AReadPastItsTimeIsCutAndOneInTimeIsLeftAlone)
{
    DeadlineWatch watch;
    {
        SocketPair pair;
        const auto rescue = byte_later(pair.far());
        DeadlineWatch::Call call(watch, pair.near(), 50ms);
        EXPECT_EQ(blocking_read(pair.near()), 0) << "the read was not cut: it got the rescuing byte";
        EXPECT_TRUE(call.end());
        EXPECT_TRUE(call.end()) << "end() keeps telling";
        // Shut down, not closed: the descriptor is still the owner's.
        EXPECT_EQ(fcntl(pair.near(), F_GETFD), FD_CLOEXEC);
    }
    {
        SocketPair pair;
        DeadlineWatch::Call call(watch, pair.near(), 30s);
        ASSERT_EQ(write(pair.far(), "y", 1), 1);
        EXPECT_EQ(blocking_read(pair.near()), 1);
        EXPECT_FALSE(call.end());
        // Ended calls are forgotten: the socket goes on working.
        ASSERT_EQ(write(pair.far(), "z", 1), 1);
        EXPECT_EQ(blocking_read(pair.near()), 1);
    }
}

// The owner may close its descriptor while the call runs, as libpq does on
// a lost connection, and the number can go at once to an unrelated socket:
// a cut must never reach that one.
TEST(DeadlineWatchTest, ACutNeverReachesASocketThatReusedTheCallsNumber)
{
    DeadlineWatch watch;
    int sockets[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
    DeadlineWatch::Call call(watch, sockets[0], 50ms);
    const int number = sockets[0];
    close(sockets[0]);
    close(sockets[1]);
    SocketPair unrelated;
    ASSERT_EQ(unrelated.near(), number) << "the lowest free number is taken again";
    std::this_thread::sleep_for(200ms); // past the call's time
    EXPECT_TRUE(call.end()) << "the call was cut";
    ASSERT_EQ(write(unrelated.far(), "u", 1), 1);
    EXPECT_EQ(blocking_read(unrelated.near()), 1) << "the unrelated socket was shut down";
}

// The watch sleeps until the first call falls due; a call that falls due
// sooner than every other must wake it, or it is cut only when the other
// one's time is up.
TEST(DeadlineWatchTest, ACallDueSoonerThanThoseWatchedIsCutFirst)
{
    DeadlineWatch watch;
    SocketPair slow_pair;
    SocketPair quick_pair;
    DeadlineWatch::Call slow(watch, slow_pair.near(), 120s);
    std::this_thread::sleep_for(20ms); // the watch is asleep, waiting for the slow call
    {
        const auto rescue = byte_later(quick_pair.far());
        DeadlineWatch::Call quick(watch, quick_pair.near(), 50ms);
        EXPECT_EQ(blocking_read(quick_pair.near()), 0) << "cut only when its rescuer wrote";
        EXPECT_TRUE(quick.end());
    }
    ASSERT_EQ(write(slow_pair.far(), "s", 1), 1);
    EXPECT_EQ(blocking_read(slow_pair.near()), 1);
    EXPECT_FALSE(slow.end());
}

// Many calls at once, some in time and some not, each told its own fate.
TEST(DeadlineWatchTest, ManyCallsAtOnceAreEachCutOrLeftAlone)
{
    DeadlineWatch watch;
    constexpr int kCalls = 16;
    std::vector<std::thread> threads;
    std::vector<int> outcomes(kCalls, -1); // 1: cut, 0: answered in time
    for (int i = 0; i < kCalls; ++i)
        threads.emplace_back([&, i] {
            SocketPair pair;
            const bool answered = i % 2 == 0;
            const auto rescue = byte_later(pair.far());
            DeadlineWatch::Call call(watch, pair.near(), answered ? 60s : 20ms);
            if (answered)
                (void)!write(pair.far(), "a", 1);
            const ssize_t got = blocking_read(pair.near());
            outcomes[static_cast<std::size_t>(i)] = call.end() ? 1 : 0;
            EXPECT_EQ(got, answered ? 1 : 0) << i;
        });
    for (std::thread &thread : threads)
        thread.join();
    for (int i = 0; i < kCalls; ++i)
        EXPECT_EQ(outcomes[static_cast<std::size_t>(i)], i % 2 == 0 ? 0 : 1) << i;
}

} // namespace
