// vantle-server: the self-hostable leaderboard server.
//
// Start-up order matters: the stop signals are blocked before any thread
// exists, so every thread inherits the mask and only the signal thread below
// receives them (through sigwait, outside any signal handler); then the
// database is opened and the port bound, each failing with a clear message
// and exit status 1 before anything is served.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "server/log.h"
#include "server/options.h"
#include "server/service.h"
#include "server/store.h"

namespace {

using namespace leaderboard;

// Descriptors the server needs besides its connections: the listening
// socket, the database files or connections, the log.
constexpr rlim_t kSpareDescriptors = 64;

int fail(const std::string &message)
{
    std::fprintf(stderr, "vantle-server: %s\n", message.c_str());
    return 1;
}

// Hides the password of a PostgreSQL URI, in the user part or as a
// "password=" parameter, before it is logged.
std::string describe_database(std::string database)
{
    const auto scheme = database.find("://");
    if (scheme == std::string::npos)
        return database;
    const auto at = database.find('@', scheme);
    const auto colon = database.find(':', scheme + 3);
    if (at != std::string::npos && colon != std::string::npos && colon < at)
        database = database.substr(0, colon + 1) + "***" + database.substr(at);
    for (auto found = database.find("password="); found != std::string::npos;
         found = database.find("password=", found + 1)) {
        const auto start = found + 9;
        const auto end = database.find('&', start);
        database.replace(start, end == std::string::npos ? std::string::npos : end - start, "***");
    }
    return database;
}

// Every connection is a file descriptor; the usual soft limit of 1024 would
// refuse connections long before the connection cap does.
void allow_open_files(unsigned max_connections)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    const rlim_t wanted = static_cast<rlim_t>(max_connections) + kSpareDescriptors;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted)
        log_line(LogLevel::warn, "only " + std::to_string(limit.rlim_cur) +
                                     " files may be open; fewer than " + std::to_string(max_connections) +
                                     " connections will be served");
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    std::string error;
    if (!parse_options(argc, argv, &options, &error)) {
        std::fprintf(stderr, "vantle-server: %s\nTry 'vantle-server --help'.\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(version_text().c_str(), stdout);
        return 0;
    }
    set_log_level(options.log_level);

    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // A client that hangs up mid-answer must not kill the server.
    signal(SIGPIPE, SIG_IGN);

    const int connections = options.threads + service_web_threads(options.threads);
    std::unique_ptr<Store, void (*)(Store *)> store(
        open_store(options.database, connections, &error, std::chrono::seconds(options.database_timeout)),
        close_store);
    if (!store)
        return fail(error);

    ServiceConfig config;
    config.limits.max_score = options.max_score;
    config.inserts_per_minute = options.rate_limit;
    config.behind_proxy = options.behind_proxy;
    config.threads = options.threads;
    config.http.max_connections = options.max_connections;
    config.http.max_client_connections = options.max_client_connections;
    config.http.header_timeout = std::chrono::seconds(options.header_timeout);
    config.http.idle_timeout = std::chrono::seconds(options.idle_timeout);
    config.query_cache_bytes = static_cast<std::size_t>(options.query_cache) << 20;
    config.web_cache_bytes = static_cast<std::size_t>(options.web_cache) << 20;
    allow_open_files(options.max_connections);
    std::unique_ptr<Service, void (*)(Service *)> service(create_service(store.get(), config),
                                                          destroy_service);
    if (!service)
        return fail("out of memory");
    int port = 0;
    if (!service_bind(service.get(), options.bind, options.port, &port, &error))
        return fail(error);

    std::atomic<bool> signalled{false};
    std::thread signal_thread([&] {
        int received = 0;
        sigwait(&stop_signals, &received);
        signalled = true;
        log_line(LogLevel::info, std::string("stopping on ") + (received == SIGINT ? "SIGINT" : "SIGTERM"));
        service_stop(service.get());
    });

    const std::string rate = options.rate_limit > 0 ? std::to_string(options.rate_limit) + "/min" : "off";
    // An IPv6 address goes in brackets in a URL, or its colons read as the port's.
    const std::string host =
        options.bind.find(':') == std::string::npos ? options.bind : "[" + options.bind + "]";
    log_line(LogLevel::info, "listening on http://" + host + ":" + std::to_string(port) + " (" +
                                 store_backend(store.get()) + " " + describe_database(options.database) +
                                 ", rate limit " + rate + ")");
    const bool served = service_run(service.get());

    // When serving ended for any other reason, wake the signal thread so it
    // can be joined: the signal is blocked, so sigwait takes it.
    if (!signalled)
        pthread_kill(signal_thread.native_handle(), SIGTERM);
    signal_thread.join();
    service.reset();
    store.reset();
    if (!served)
        return fail("the listening socket failed");
    log_line(LogLevel::info, "stopped");
    return 0;
}
