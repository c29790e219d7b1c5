// The server's command line.
//
// Usage: parse_options(argc, argv, &options, &error) fills the options from
// the defaults and the flags; false means a bad command line, with the reason
// in error. When options.help is set, print usage_text and exit; when
// options.version is set, print version_text and exit.
// Flags take their value as "--flag value" or "--flag=value".
#pragma once

#include <cstdint>
#include <string>

#include "server/log.h"
#include "server/store.h"

namespace leaderboard {

struct Options {
    std::string bind = "127.0.0.1";              // listen address; loopback unless asked
    int port = 8787;                             // 0 picks a free port
    std::string database = "leaderboard.sqlite"; // SQLite file or postgresql:// URI
    unsigned rate_limit = 30;                    // score submissions per minute per client; 0 = off
    LogLevel log_level = LogLevel::info;
    int threads = 16;                     // requests served at once
    unsigned max_connections = 4096;      // connections open at once, in total
    unsigned max_client_connections = 64; // per client (an address or an IPv6 /64); 0 = no cap
    unsigned header_timeout = 10;         // seconds to send a whole request
    unsigned idle_timeout = 5;            // seconds a connection may wait between requests
    unsigned database_timeout =           // seconds PostgreSQL has to answer a call; 0 = no limit
        static_cast<unsigned>(default_database_timeout.count());
    unsigned query_cache = 8;             // MiB of query answers kept; 0 = none
    unsigned web_cache = 8;               // MiB of web pages and API answers kept; 0 = none
    std::uint64_t max_score = 2147483647; // highest score accepted
    bool behind_proxy = false;            // client address from X-Real-IP
    bool help = false;                    // --help was given
    bool version = false;                 // --version was given
};

bool parse_options(int argc, const char *const *argv, Options *options, std::string *error);
std::string usage_text();   // the --help text
std::string version_text(); // the --version text: "vantle-server <version>"

} // namespace leaderboard
