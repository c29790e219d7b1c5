// The server's HTTP transport on its own, over real sockets on loopback:
// requests reach the routes decoded, and idle, slow, oversized and surplus
// connections are bounded without keeping anyone else waiting. Time-outs are
// shortened so the cases run in a couple of seconds; every wait is bounded.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/http_server.h"
#include "server/log.h"
#include "tests/support/server_support.h"

using namespace server_test;
using namespace std::chrono_literals;
using leaderboard::HttpAnswer;
using leaderboard::HttpLimits;
using leaderboard::HttpRequest;

namespace {

// What the handler saw, as text: method, path, client and the arguments.
std::string describe(const HttpRequest &req)
{
    std::string text = req.method + " " + req.path + " from " + req.client;
    for (const auto &[key, value] : req.arguments)
        text += " [" + key + "]=[" + value + "]";
    const std::string_view agent = req.header("user-agent");
    if (!agent.empty())
        text += " agent=" + std::string(agent);
    return text;
}

// The size of the answer to /big: more than loopback's socket buffers hold
// on both ends together, so a client that reads none of it keeps the
// server's write waiting.
constexpr std::size_t kBigAnswer = 32u << 20;

// The transport on a free loopback port, serving a handler that describes
// each request; /slow takes a while to answer, /throw throws, /hold and
// /bg-hold wait until released, /big answers kBigAnswer bytes, /nice and
// /bg-nice the worker's nice value ("nice N"). Paths from /bg on are
// background requests, and a request with an X-Client header is counted as
// that client, as a proxy's requests are. The quick handler answers
// /quick... on the I/O thread ("quick: " and the description), /later...
// from a thread of its own ("later: " and the description; /later-declined
// hands it on), and throws for /quick-throw; /quick-block holds the I/O
// thread until unblocked. The paths the quick handler saw are kept in order,
// and so are the requests the handler took. The handler answers what the
// quick one hands on.
class Transport {
public:
    explicit Transport(const HttpLimits &limits)
    {
        server_ = leaderboard::create_http_server(
            limits,
            [this](const HttpRequest &req) {
                if (req.path == "/slow") {
                    ++slow_started;
                    std::this_thread::sleep_for(300ms);
                }
                if (req.path == "/throw")
                    throw std::runtime_error("handler failed");
                {
                    std::lock_guard lock(later_mutex_);
                    handled_.push_back(req.path + " from " + req.client);
                }
                if (req.path == "/hold" || req.path == "/bg-hold") {
                    ++held;
                    for (int i = 0; i < 1000 && !release; ++i)
                        std::this_thread::sleep_for(10ms);
                }
                HttpAnswer answer;
                answer.headers.emplace_back("X-Test", "yes");
                answer.body = req.path == "/big" ? std::string(kBigAnswer, 'x') : describe(req);
                if (req.path == "/nice" || req.path == "/bg-nice")
                    answer.body =
                        "nice " + std::to_string(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
                return answer;
            },
            [](std::string_view reason) { return "Error: " + std::string(reason); },
            [this](const std::shared_ptr<const HttpRequest> &req, leaderboard::HttpReply reply) {
                {
                    std::lock_guard lock(later_mutex_);
                    quick_seen_.push_back(req->path);
                    quick_threads_.insert(std::this_thread::get_id());
                }
                if (req->path == "/quick-throw")
                    throw std::runtime_error("quick handler failed");
                if (req->path == "/quick-block") {
                    ++blocked;
                    for (int i = 0; i < 1000 && !unblock; ++i)
                        std::this_thread::sleep_for(10ms);
                }
                if (req->path.rfind("/later", 0) == 0) {
                    std::lock_guard lock(later_mutex_);
                    later_.emplace_back([req, reply] {
                        HttpAnswer answer;
                        answer.body = "later: " + describe(*req);
                        reply(req->path == "/later-declined" ? std::nullopt : std::optional(answer));
                    });
                    return;
                }
                if (req->path.rfind("/quick", 0) != 0) {
                    reply(std::nullopt);
                    return;
                }
                HttpAnswer answer;
                answer.body = "quick: " + describe(*req);
                reply(answer);
            },
            [](const HttpRequest &req) {
                return leaderboard::HttpQueuing{.background = req.path.rfind("/bg", 0) == 0,
                                                .client = std::string(req.header("x-client"))};
            });
        if (server_ == nullptr || !leaderboard::http_server_bind(server_, "127.0.0.1", 0, &port_, &error_))
            return;
        thread_ = std::thread([this] { leaderboard::http_server_run(server_); });
    }
    ~Transport()
    {
        stop();
        leaderboard::destroy_http_server(server_);
    }
    Transport(const Transport &) = delete;
    Transport &operator=(const Transport &) = delete;

    void stop()
    {
        leaderboard::http_server_stop(server_);
        if (thread_.joinable())
            thread_.join();
        std::lock_guard lock(later_mutex_);
        for (std::thread &thread : later_)
            thread.join();
        later_.clear();
    }
    int port() const { return port_; }
    const std::string &error() const { return error_; }
    std::atomic<int> slow_started{0}; // /slow requests that reached the handler
    std::atomic<int> held{0};         // /hold and /bg-hold requests that reached the handler
    std::atomic<bool> release{false}; // lets them be answered
    std::atomic<int> blocked{0};      // /quick-block requests that reached the quick handler
    std::atomic<bool> unblock{false}; // lets /quick-block requests go on
    std::vector<std::string> quick_seen()
    {
        std::lock_guard lock(later_mutex_);
        return quick_seen_;
    }
    std::vector<std::string> handled() // "path from client", in the order the handler took them
    {
        std::lock_guard lock(later_mutex_);
        return handled_;
    }
    std::size_t quick_threads() // I/O threads the quick handler ran on
    {
        std::lock_guard lock(later_mutex_);
        return quick_threads_.size();
    }
    // Waits (bounded) until the server counts this many connections.
    bool connections_become(std::size_t count)
    {
        for (int i = 0; i < 500; ++i) {
            if (leaderboard::http_server_connections(server_) == count)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

private:
    leaderboard::HttpServer *server_ = nullptr;
    std::thread thread_;
    std::mutex later_mutex_;
    std::vector<std::thread> later_; // answering /later requests
    std::vector<std::string> quick_seen_;
    std::vector<std::string> handled_;
    std::set<std::thread::id> quick_threads_;
    int port_ = 0;
    std::string error_;
};

// Waits (bounded) until one request has reached the place a counter counts.
bool reaches_one(const std::atomic<int> &counter)
{
    for (int i = 0; i < 1000 && counter == 0; ++i)
        std::this_thread::sleep_for(10ms);
    return counter == 1;
}

std::string get(const std::string &target, const std::string &extra_headers = "")
{
    return "GET " + target + " HTTP/1.1\r\nHost: test\r\n" + extra_headers + "\r\n";
}

// Sends a request one byte at a time on a thread of its own, until it is all
// sent, the connection refuses a byte, or the dripper goes.
class Dripper {
public:
    Dripper(RawConnection &connection, std::string request, std::chrono::milliseconds interval)
        : request_(std::move(request)), thread_([this, &connection, interval] {
              while (dripping_ && sent_ < request_.size() && connection.send(request_.substr(sent_, 1))) {
                  ++sent_;
                  std::this_thread::sleep_for(interval);
              }
          })
    {}
    ~Dripper()
    {
        dripping_ = false;
        thread_.join();
    }
    Dripper(const Dripper &) = delete;
    Dripper &operator=(const Dripper &) = delete;

    bool sent_all() const { return sent_ == request_.size(); }

private:
    const std::string request_;
    std::atomic<bool> dripping_{true};
    std::atomic<std::size_t> sent_{0};
    std::thread thread_; // last: it starts once the rest is ready
};

class TransportTest : public ::testing::Test {
protected:
    void SetUp() override { leaderboard::set_log_level(leaderboard::LogLevel::warn); }

    static HttpLimits quick_limits()
    {
        HttpLimits limits;
        limits.header_timeout = 1000ms;
        limits.idle_timeout = 1500ms;
        limits.write_timeout = 2000ms;
        limits.workers = 2;
        return limits;
    }

    void start(const HttpLimits &limits = quick_limits())
    {
        transport_ = std::make_unique<Transport>(limits);
        ASSERT_GT(transport_->port(), 0) << transport_->error();
    }

    std::unique_ptr<Transport> transport_;
};

TEST_F(TransportTest, RequestsReachTheHandlerAndAnswersComeBack)
{
    start();
    RawConnection client(transport_->port());
    ASSERT_TRUE(client.ok());
    // Several requests on one kept-alive connection, one of them pipelined
    // behind another.
    ASSERT_TRUE(client.send(get("/p%61th?x=%41+b&x=2", "User-Agent: tester\r\n")));
    std::string answer = client.read_answer();
    EXPECT_EQ(status_of(answer), 200) << answer;
    EXPECT_EQ(body_of(answer), "GET /path from 127.0.0.1 [x]=[A b] [x]=[2] agent=tester");
    EXPECT_NE(answer.find("\r\nX-Test: yes\r\n"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\r\nContent-Type: text/plain; charset=utf-8\r\n"), std::string::npos) << answer;

    ASSERT_TRUE(client.send(get("/one") + get("/two")));
    EXPECT_EQ(body_of(client.read_answer()), "GET /one from 127.0.0.1");
    EXPECT_EQ(body_of(client.read_answer()), "GET /two from 127.0.0.1");

    // A connection waiting for its next request first reads only a little:
    // a longer request, and pipelined ones that run across that first read,
    // still arrive whole.
    const std::string long_agent(3000, 'a');
    ASSERT_TRUE(client.send(get("/long", "User-Agent: " + long_agent + "\r\n")));
    EXPECT_EQ(body_of(client.read_answer()), "GET /long from 127.0.0.1 agent=" + long_agent);
    std::string pipelined;
    for (int i = 0; i < 8; ++i)
        pipelined += get("/n" + std::to_string(i), "X-Pad: " + std::string(100, 'p') + "\r\n");
    ASSERT_TRUE(client.send(pipelined));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(body_of(client.read_answer()), "GET /n" + std::to_string(i) + " from 127.0.0.1");

    // A HEAD gets the headers of the whole answer and no body.
    ASSERT_TRUE(client.send("HEAD /h HTTP/1.1\r\nHost: test\r\n\r\n"));
    answer = client.read_answer(10s, true);
    EXPECT_EQ(status_of(answer), 200) << answer;
    EXPECT_NE(answer.find("Content-Length: " + std::to_string(std::string("HEAD /h from 127.0.0.1").size())),
              std::string::npos)
        << answer;
    EXPECT_EQ(body_of(answer), "");

    // A handler that throws costs its client a 500, not the server.
    ASSERT_TRUE(client.send(get("/throw")));
    answer = client.read_answer();
    EXPECT_EQ(status_of(answer), 500) << answer;
    EXPECT_EQ(body_of(answer), "Error: internal error");
    ASSERT_TRUE(client.send(get("/after")));
    EXPECT_EQ(status_of(client.read_answer()), 200);

    // HTTP/1.0 closes after the answer unless it asks to keep the connection.
    RawConnection old(transport_->port());
    ASSERT_TRUE(old.send("GET /old HTTP/1.0\r\n\r\n"));
    std::string rest;
    EXPECT_TRUE(old.wait_closed(5s, &rest));
    EXPECT_EQ(status_of(rest), 200) << rest;
    EXPECT_NE(rest.find("\r\nConnection: close\r\n"), std::string::npos) << rest;
}

// What the quick handler answers comes straight from the I/O thread, even
// while every worker is busy; what it declines or fails on goes to a worker.
TEST_F(TransportTest, QuickAnswersDoNotWaitForTheWorkers)
{
    HttpLimits limits = quick_limits();
    limits.workers = 1;
    start(limits);
    RawConnection holding(transport_->port());
    ASSERT_TRUE(holding.send(get("/hold")));
    ASSERT_TRUE(reaches_one(transport_->held)); // the only worker is taken

    RawConnection client(transport_->port());
    ASSERT_TRUE(client.send(get("/quick?a=1") + get("/quick2") + get("/later")));
    EXPECT_EQ(body_of(client.read_answer()), "quick: GET /quick from 127.0.0.1 [a]=[1]");
    EXPECT_EQ(body_of(client.read_answer()), "quick: GET /quick2 from 127.0.0.1");
    EXPECT_EQ(body_of(client.read_answer()), "later: GET /later from 127.0.0.1");
    ASSERT_TRUE(client.send("HEAD /quick HTTP/1.1\r\nHost: test\r\n\r\n"));
    const std::string head = client.read_answer(10s, true);
    EXPECT_EQ(status_of(head), 200) << head;
    EXPECT_EQ(body_of(head), "");
    EXPECT_EQ(transport_->held, 1); // still held: none of these went to it

    transport_->release = true;
    EXPECT_EQ(body_of(holding.read_answer()), "GET /hold from 127.0.0.1");
    ASSERT_TRUE(client.send(get("/quick-throw") + get("/declined") + get("/later-declined")));
    EXPECT_EQ(body_of(client.read_answer()), "GET /quick-throw from 127.0.0.1");
    EXPECT_EQ(body_of(client.read_answer()), "GET /declined from 127.0.0.1");
    EXPECT_EQ(body_of(client.read_answer()), "GET /later-declined from 127.0.0.1");
}

// Background requests run on workers of their own, at a lower CPU priority:
// however many of them wait, the others still find a worker at once.
TEST_F(TransportTest, BackgroundRequestsNeverTakeTheWorkers)
{
    HttpLimits limits = quick_limits();
    limits.workers = 1;
    limits.background_workers = 1;
    // The server may run under nice already (a service manager's Nice=): the
    // background must go lower still, not back to a fixed level. Threads take
    // their nice from the thread that starts them, so the server is started
    // from a thread at nice 12 or more, leaving the test's own as it is.
    std::thread([&] {
        const auto self = static_cast<id_t>(gettid());
        setpriority(PRIO_PROCESS, self, std::min(getpriority(PRIO_PROCESS, self) + 12, 19));
        start(limits);
    }).join();
    ASSERT_TRUE(transport_);
    std::vector<std::unique_ptr<RawConnection>> background;
    for (int i = 0; i < 4; ++i) {
        background.push_back(std::make_unique<RawConnection>(transport_->port()));
        ASSERT_TRUE(background.back()->send(get("/bg-hold")));
    }
    ASSERT_TRUE(reaches_one(transport_->held)); // one runs, three wait behind it

    RawConnection client(transport_->port());
    ASSERT_TRUE(client.send(get("/nice")));
    const std::string normal = body_of(client.read_answer());
    EXPECT_EQ(transport_->held, 1) << "the background requests are still held";

    transport_->release = true;
    for (const auto &connection : background)
        EXPECT_EQ(body_of(connection->read_answer()), "GET /bg-hold from 127.0.0.1");
    ASSERT_TRUE(client.send(get("/bg-nice")));
    const std::string lowered = body_of(client.read_answer());
    ASSERT_EQ(normal.rfind("nice ", 0), 0u) << normal;
    ASSERT_EQ(lowered.rfind("nice ", 0), 0u) << lowered;
    // Lower than the process's own, unless that is the lowest already.
    const int lowest = 19;
    if (std::stoi(normal.substr(5)) < lowest) {
        EXPECT_LT(std::stoi(normal.substr(5)), std::stoi(lowered.substr(5)));
    }
}

TEST_F(TransportTest, ClientsTakeTurnsAtTheWorkers)
{
    // One client's queue of requests on every connection it may open must
    // not stand between another client and the next free worker, on either
    // pool, and behind a proxy (one address, the clients named in a header)
    // as well. The worker is held while the queue builds up.
    struct Case {
        const char *name, *prefix;
        bool proxied;
    };
    for (const Case &c : {Case{"workers", "/", false}, Case{"background workers", "/bg-", false},
                          Case{"workers behind a proxy", "/", true}}) {
        SCOPED_TRACE(c.name);
        const std::string busy_source = c.proxied ? "127.0.0.1" : "127.0.0.2";
        const std::string busy_header = c.proxied ? "X-Client: busy\r\n" : "";
        const std::string other_header = c.proxied ? "X-Client: other\r\n" : "";
        const std::string prefix = c.prefix;
        HttpLimits limits = quick_limits();
        limits.workers = 1;
        limits.background_workers = 1;
        limits.io_threads = 1; // the requests reach the pool in the order they are sent
        start(limits);
        constexpr int kQueued = 8;
        RawConnection holder(transport_->port(), busy_source);
        ASSERT_TRUE(holder.send(get(prefix + "hold", busy_header)));
        ASSERT_TRUE(reaches_one(transport_->held));
        std::vector<std::unique_ptr<RawConnection>> busy;
        for (int i = 0; i < kQueued; ++i) {
            busy.push_back(std::make_unique<RawConnection>(transport_->port(), busy_source));
            ASSERT_TRUE(busy.back()->send(get(prefix + "queued", busy_header)));
        }
        const auto seen = [&](std::size_t count) {
            for (int i = 0; i < 500 && transport_->quick_seen().size() < count; ++i)
                std::this_thread::sleep_for(10ms);
            return transport_->quick_seen().size() == count;
        };
        ASSERT_TRUE(seen(1 + kQueued)) << "the busy client's requests reached the server";
        RawConnection other(transport_->port(), "127.0.0.1");
        ASSERT_TRUE(other.send(get(prefix + "other", other_header)));
        ASSERT_TRUE(seen(2 + kQueued));
        std::this_thread::sleep_for(50ms); // from the quick handler on to the pool: a few microseconds

        transport_->release = true;
        EXPECT_EQ(status_of(other.read_answer()), 200);
        EXPECT_EQ(status_of(holder.read_answer()), 200);
        for (const auto &connection : busy)
            EXPECT_EQ(status_of(connection->read_answer()), 200);
        // The busy client had its turn, then the other one.
        const std::vector<std::string> handled = transport_->handled();
        const std::vector<std::string> first{prefix + "hold from " + busy_source,
                                             prefix + "queued from " + busy_source,
                                             prefix + "other from 127.0.0.1"};
        ASSERT_EQ(handled.size(), 2u + kQueued);
        EXPECT_EQ(std::vector(handled.begin(), handled.begin() + 3), first);
        transport_.reset();
    }
}

TEST_F(TransportTest, ManyIdleConnectionsDoNotDelayOthers)
{
    HttpLimits limits = quick_limits();
    limits.idle_timeout = 30s; // the idle connections must outlast the test
    limits.header_timeout = 30s;
    start(limits);
    // Far more idle connections than worker threads, from several client
    // addresses: some never sent anything, some finished a request and wait
    // with the connection kept alive.
    constexpr int kIdle = 300;
    constexpr int kAddresses = 10;
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < kIdle; ++i) {
        idle.push_back(std::make_unique<RawConnection>(transport_->port(),
                                                       "127.0.0." + std::to_string(2 + i % kAddresses)));
        ASSERT_TRUE(idle.back()->ok()) << "connection " << i;
        if (i % 2 == 0) {
            ASSERT_TRUE(idle.back()->send(get("/first")));
            ASSERT_EQ(status_of(idle.back()->read_answer()), 200) << "connection " << i;
        }
    }
    ASSERT_TRUE(transport_->connections_become(kIdle));

    for (int round = 0; round < 5; ++round) {
        RawConnection client(transport_->port());
        ASSERT_TRUE(client.send(get("/query")));
        const std::string answer = client.read_answer();
        EXPECT_EQ(status_of(answer), 200) << "round " << round << ": " << answer;
    }
    // Every idle connection is still open, so the answers above did not
    // wait for any of them to go, and each still works.
    for (int i = 0; i < kIdle; ++i)
        ASSERT_TRUE(idle[i]->still_open()) << "connection " << i;
    for (int i = 0; i < kIdle; i += 37) {
        ASSERT_TRUE(idle[i]->send(get("/later")));
        EXPECT_EQ(status_of(idle[i]->read_answer()), 200) << "connection " << i;
    }
}

TEST_F(TransportTest, ABurstOfNewClientsIsTakenAtOnce)
{
    // One I/O thread, held while a burst of clients connects and a busy
    // client queues many requests: then the order in which the requests are
    // served shows how the new clients were accepted. Taken one at a time,
    // each new client waits behind turns of the busy one for the clients
    // ahead of it (20 turns for these 40); on a loaded server that put a
    // quarter of a second before the last one's first answer.
    HttpLimits limits = quick_limits();
    limits.io_threads = 1;
    start(limits);
    RawConnection busy(transport_->port());
    ASSERT_TRUE(busy.send(get("/quick-block")));
    ASSERT_TRUE(reaches_one(transport_->blocked)); // the only I/O thread is held

    constexpr int kNew = 40;
    constexpr int kBusy = 200;
    std::string queued;
    for (int i = 0; i < kBusy; ++i)
        queued += get("/quick-busy");
    ASSERT_TRUE(busy.send(queued));
    std::vector<std::unique_ptr<RawConnection>> fresh;
    for (int i = 0; i < kNew; ++i) {
        fresh.push_back(std::make_unique<RawConnection>(transport_->port()));
        ASSERT_TRUE(fresh.back()->ok()) << "client " << i;
        ASSERT_TRUE(fresh.back()->send(get("/quick-new")));
    }
    transport_->unblock = true;
    for (int i = 0; i < kNew; ++i)
        EXPECT_EQ(body_of(fresh[i]->read_answer()), "quick: GET /quick-new from 127.0.0.1") << "client " << i;
    for (int i = 0; i <= kBusy; ++i)
        ASSERT_EQ(status_of(busy.read_answer()), 200) << "request " << i;

    const std::vector<std::string> seen = transport_->quick_seen();
    const auto first = std::find(seen.begin(), seen.end(), "/quick-new");
    const auto last = std::find(seen.rbegin(), seen.rend(), "/quick-new").base();
    ASSERT_NE(first, seen.end());
    const auto busy_between = std::count(first, last, "/quick-busy");
    EXPECT_LT(busy_between, kNew / 4) << "the busy client was served " << busy_between
                                      << " times between the first and the last new client";
}

// Clients that come one at a time are shared out among the I/O threads in
// turn too, not all given to one of them; by default there is one I/O thread
// per core.
TEST_F(TransportTest, ClientsArrivingOneByOneGoToEveryIOThread)
{
    constexpr int kClients = 6;
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const struct {
        const char *what;
        int io_threads;
        std::size_t expected;
    } cases[] = {
        {"two I/O threads asked for", 2, 2},
        {"the default: one per core", 0, std::min<std::size_t>(cores, kClients)},
    };
    for (const auto &c : cases) {
        HttpLimits limits = quick_limits();
        limits.io_threads = c.io_threads;
        Transport transport(limits);
        ASSERT_GT(transport.port(), 0) << c.what << ": " << transport.error();
        for (int i = 0; i < kClients; ++i) {
            RawConnection client(transport.port());
            ASSERT_TRUE(client.send(get("/quick"))) << c.what;
            ASSERT_EQ(status_of(client.read_answer()), 200) << c.what << ", client " << i;
        }
        EXPECT_EQ(transport.quick_threads(), c.expected) << c.what;
    }
}

TEST_F(TransportTest, DripFedHeadersAreCutOffAtTheHeaderTimeout)
{
    start();
    const std::string request = get("/drip?game=vantle&version=1.2&mode=normal&option=0",
                                    "User-Agent: one-byte-at-a-time\r\nAccept: */*\r\n");
    RawConnection dripper(transport_->port(), "127.0.0.2");
    ASSERT_TRUE(dripper.ok());
    // One byte every 50 ms would need several seconds for the whole request.
    auto drip = std::make_unique<Dripper>(dripper, request, 50ms);
    // Meanwhile others are served.
    int served = 0;
    for (int i = 0; i < 5; ++i) {
        RawConnection client(transport_->port());
        ASSERT_TRUE(client.send(get("/normal")));
        served += status_of(client.read_answer()) == 200;
        std::this_thread::sleep_for(50ms);
    }
    std::string received;
    const bool closed = dripper.wait_closed(10s, &received);
    const bool sent_all = drip->sent_all();
    drip.reset();
    EXPECT_EQ(served, 5);
    ASSERT_TRUE(closed) << "the dripping client was never cut off";
    EXPECT_FALSE(sent_all) << "the whole request got through";
    EXPECT_EQ(status_of(received), 408) << received;
    EXPECT_EQ(body_of(received), "Error: request timed out");

    // A connection that never sends anything is closed without an answer.
    RawConnection silent(transport_->port(), "127.0.0.3");
    received.clear();
    EXPECT_TRUE(silent.wait_closed(10s, &received));
    EXPECT_EQ(received, "");
    // So is one that waits too long after an answer.
    RawConnection kept(transport_->port(), "127.0.0.3");
    ASSERT_TRUE(kept.send(get("/once")));
    EXPECT_EQ(status_of(kept.read_answer()), 200);
    received.clear();
    EXPECT_TRUE(kept.wait_closed(10s, &received));
    EXPECT_EQ(received, "");
}

// A kept connection waits under the long idle time-out; once the next
// request starts to drip in, the much shorter header time-out must take
// over, or a client could stretch one request over the whole idle time.
TEST_F(TransportTest, ADripFedSecondRequestIsCutOffAtTheHeaderTimeoutNotTheIdleOne)
{
    HttpLimits limits = quick_limits();
    limits.idle_timeout = 60s; // beyond the wait below
    limits.header_timeout = 1000ms;
    start(limits);
    RawConnection kept(transport_->port(), "127.0.0.2");
    ASSERT_TRUE(kept.send(get("/first")));
    ASSERT_EQ(status_of(kept.read_answer()), 200);
    // Past the first request's own time-outs: the connection now waits under
    // the idle time-out alone.
    std::this_thread::sleep_for(limits.header_timeout + 500ms);
    auto drip = std::make_unique<Dripper>(kept, get("/second", "User-Agent: one-byte-at-a-time\r\n"), 200ms);
    std::string received;
    const bool closed = kept.wait_closed(20s, &received);
    const bool sent_all = drip->sent_all();
    drip.reset();
    ASSERT_TRUE(closed) << "the dripping client was held to the idle time-out";
    EXPECT_FALSE(sent_all) << "the whole request got through";
    EXPECT_EQ(status_of(received), 408) << received;
}

// A client that asks for a large answer and never reads it is dropped at
// the write time-out, so it cannot hold its connection (and the answer's
// memory) for ever.
TEST_F(TransportTest, AClientThatReadsNothingIsDroppedAtTheWriteTimeout)
{
    start();
    RawConnection stalled(transport_->port(), "127.0.0.2");
    ASSERT_TRUE(stalled.send(get("/big")));
    ASSERT_TRUE(transport_->connections_become(1));
    EXPECT_TRUE(transport_->connections_become(0)) << "still writing to a client that reads nothing";
    std::string received;
    EXPECT_TRUE(stalled.wait_closed(10s, &received));
    EXPECT_LT(received.size(), kBigAnswer);
    EXPECT_EQ(status_of(received), 200);
}

TEST_F(TransportTest, ConnectionCapsAnswer503AndFreeUp)
{
    HttpLimits limits = quick_limits();
    limits.idle_timeout = 30s;
    limits.header_timeout = 30s;
    limits.max_client_connections = 2;
    limits.max_connections = 4;
    start(limits);

    auto open_served = [&](const std::string &source) {
        auto connection = std::make_unique<RawConnection>(transport_->port(), source);
        EXPECT_TRUE(connection->send(get("/in")));
        EXPECT_EQ(status_of(connection->read_answer()), 200) << "from " << source;
        return connection;
    };
    auto expect_refused = [&](const std::string &source, const std::string &reason) {
        RawConnection connection(transport_->port(), source);
        ASSERT_TRUE(connection.ok());
        connection.send(get("/over"));
        std::string received;
        EXPECT_TRUE(connection.wait_closed(10s, &received)) << "from " << source;
        EXPECT_EQ(status_of(received), 503) << "from " << source << ": " << received;
        EXPECT_EQ(body_of(received), "Error: " + reason) << "from " << source;
    };

    std::vector<std::unique_ptr<RawConnection>> held;
    held.push_back(open_served("127.0.0.2"));
    held.push_back(open_served("127.0.0.2"));
    expect_refused("127.0.0.2", "too many connections from your address");
    held.push_back(open_served("127.0.0.3"));
    held.push_back(open_served("127.0.0.4"));
    expect_refused("127.0.0.5", "the server is busy, try again later");
    ASSERT_TRUE(transport_->connections_become(4));

    // A closed connection makes room again, for its address and in total.
    held.erase(held.begin());
    ASSERT_TRUE(transport_->connections_become(3));
    held.push_back(open_served("127.0.0.2"));
    for (auto &connection : held)
        EXPECT_TRUE(connection->still_open());
}

TEST_F(TransportTest, OversizedAndMalformedRequestsAreRefused)
{
    HttpLimits limits = quick_limits();
    limits.max_url_bytes = 600;
    limits.max_header_bytes = 1024;
    limits.max_body_bytes = 64;
    start(limits);
    std::string many_lines; // 101 short header lines, well within the byte limit
    for (int i = 0; i <= 100; ++i)
        many_lines += "a:\r\n";
    const std::string many_arguments(2 * 256, '&'); // within the URL limit below
    struct Case {
        std::string name;
        std::string request;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"long URL", get("/" + std::string(650, 'u')), 414, "Error: request too large"},
        {"long header", get("/", "X-Big: " + std::string(2000, 'h') + "\r\n"), 431,
         "Error: request too large"},
        {"large body", "POST /p HTTP/1.1\r\nHost: t\r\nContent-Length: 1000\r\n\r\n" + std::string(1000, 'b'),
         413, "Error: request too large"},
        {"many header lines", get("/", many_lines), 431, "Error: request too large"},
        {"many arguments", get("/?" + many_arguments), 414, "Error: request too large"},
        {"not HTTP", "HELLO THERE\r\n\r\n", 400, "Error: bad request"},
        {"bad version", "GET / HTTP/9\r\n\r\n", 400, "Error: bad request"},
    };
    for (const Case &c : cases) {
        RawConnection client(transport_->port());
        client.send(c.request);
        std::string received;
        EXPECT_TRUE(client.wait_closed(10s, &received)) << c.name;
        EXPECT_EQ(status_of(received), c.status) << c.name << ": " << received;
        EXPECT_EQ(body_of(received), c.body) << c.name;
        EXPECT_NE(received.find("\r\nConnection: close\r\n"), std::string::npos) << c.name;
    }
    // A URL just within the limit is served.
    RawConnection client(transport_->port());
    ASSERT_TRUE(client.send(get("/" + std::string(599, 'u'))));
    EXPECT_EQ(status_of(client.read_answer()), 200);
}

TEST_F(TransportTest, StopFinishesAnswersInProgressAndClosesIdleConnections)
{
    HttpLimits limits = quick_limits();
    limits.idle_timeout = 30s;
    limits.header_timeout = 30s;
    start(limits);
    RawConnection idle(transport_->port());
    ASSERT_TRUE(idle.send(get("/first")));
    ASSERT_EQ(status_of(idle.read_answer()), 200);
    RawConnection busy(transport_->port());
    ASSERT_TRUE(busy.send(get("/slow")));
    for (int i = 0; i < 1000 && transport_->slow_started == 0; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(transport_->slow_started, 1); // the slow answer is under way
    transport_->stop();                     // returns once every connection is done
    std::string received;
    EXPECT_TRUE(busy.wait_closed(5s, &received));
    EXPECT_EQ(status_of(received), 200) << received;
    EXPECT_EQ(body_of(received), "GET /slow from 127.0.0.1");
    received.clear();
    EXPECT_TRUE(idle.wait_closed(5s, &received));
    EXPECT_EQ(received, "");
}

} // namespace
