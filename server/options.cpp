#include "server/options.h"

#include <charconv>
#include <string_view>

#include "server/store.h"
#include "vantle_version.h"

namespace leaderboard {

namespace {

bool parse_number(std::string_view text, std::uint64_t min, std::uint64_t max, std::uint64_t *out)
{
    std::uint64_t value = 0;
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return false;
    *out = value;
    return true;
}

bool number_option(std::string_view flag, std::string_view text, std::uint64_t min, std::uint64_t max,
                   std::uint64_t *out, std::string *error)
{
    if (parse_number(text, min, max, out))
        return true;
    *error = std::string(flag) + " needs a whole number from " + std::to_string(min) + " to " +
             std::to_string(max) + ", got '" + std::string(text) + "'";
    return false;
}

// The connection limits: plain whole numbers with bounds.
struct UnsignedFlag {
    std::string_view flag;
    std::uint64_t min;
    std::uint64_t max;
    unsigned Options::*field;
};

constexpr UnsignedFlag kUnsignedFlags[] = {
    {"--max-connections", 1, 1000000, &Options::max_connections},
    {"--max-client-connections", 0, 1000000, &Options::max_client_connections},
    {"--header-timeout", 1, 3600, &Options::header_timeout},
    {"--idle-timeout", 1, 3600, &Options::idle_timeout},
    {"--database-timeout", 0, 3600, &Options::database_timeout},
    {"--query-cache", 0, 4096, &Options::query_cache},
    {"--web-cache", 0, 4096, &Options::web_cache},
};

const UnsignedFlag *find_unsigned_flag(std::string_view flag)
{
    for (const UnsignedFlag &candidate : kUnsignedFlags)
        if (candidate.flag == flag)
            return &candidate;
    return nullptr;
}

} // namespace

bool parse_options(int argc, const char *const *argv, Options *options, std::string *error)
{
    Options parsed;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
            continue;
        }
        if (arg == "--version") {
            parsed.version = true;
            continue;
        }
        if (arg == "--behind-proxy") {
            parsed.behind_proxy = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0) {
            *error = "unexpected argument '" + std::string(arg) + "'";
            return false;
        }
        std::string_view flag = arg;
        std::string_view value;
        bool has_value = false;
        if (const auto equals = arg.find('='); equals != std::string_view::npos) {
            flag = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            has_value = true;
        }
        const bool known = flag == "--bind" || flag == "--port" || flag == "--database" ||
                           flag == "--rate-limit" || flag == "--log-level" || flag == "--threads" ||
                           flag == "--max-score" || find_unsigned_flag(flag) != nullptr;
        if (!known) {
            *error = "unknown option '" + std::string(flag) + "'";
            return false;
        }
        if (!has_value) {
            if (i + 1 >= argc) {
                *error = std::string(flag) + " needs a value";
                return false;
            }
            value = argv[++i];
        }

        std::uint64_t number = 0;
        if (flag == "--bind") {
            if (value.empty()) {
                *error = "--bind needs an address";
                return false;
            }
            parsed.bind = value;
        } else if (flag == "--port") {
            if (!number_option(flag, value, 0, 65535, &number, error))
                return false;
            parsed.port = static_cast<int>(number);
        } else if (flag == "--database") {
            if (value.empty()) {
                *error = "--database needs a file name or a postgresql:// URI";
                return false;
            }
            parsed.database = value;
        } else if (flag == "--rate-limit") {
            if (!number_option(flag, value, 0, 1000000, &number, error))
                return false;
            parsed.rate_limit = static_cast<unsigned>(number);
        } else if (flag == "--log-level") {
            if (!parse_log_level(value, &parsed.log_level)) {
                *error = "--log-level needs error, warn, info or debug, got '" + std::string(value) + "'";
                return false;
            }
        } else if (flag == "--threads") {
            if (!number_option(flag, value, 1, 1024, &number, error))
                return false;
            parsed.threads = static_cast<int>(number);
        } else if (const UnsignedFlag *limit = find_unsigned_flag(flag)) {
            if (!number_option(flag, value, limit->min, limit->max, &number, error))
                return false;
            parsed.*(limit->field) = static_cast<unsigned>(number);
        } else if (flag == "--max-score") {
            if (!number_option(flag, value, 0, max_stored_score, &number, error))
                return false;
            parsed.max_score = number;
        }
    }
    *options = std::move(parsed);
    return true;
}

std::string usage_text()
{
    return "Usage: vantle-server [options]\n"
           "\n"
           "Serves the Vantle leaderboard over HTTP:\n"
           "  GET /r7net2/leaderboards/query.php   top rows of a board\n"
           "  GET /r7net2/leaderboards/insert.php  submit a score\n"
           "  GET /health                          \"ok vantle-server VERSION\" while the\n"
           "                                       database answers\n"
           "  GET /                                every board, as a web page\n"
           "  GET /board?game=G&version=V&mode=M&option=O\n"
           "                                       a board's ranking, 100 rows a page\n"
           "  GET /api/v1/boards[/G/V/M/O]         the boards, or one board's rows, as JSON\n"
           "\n"
           "Options:\n"
           "  --bind ADDRESS      address to listen on (default 127.0.0.1; 0.0.0.0 for all)\n"
           "  --port N            TCP port (default 8787; 0 picks a free one)\n"
           "  --database WHERE    SQLite database file, created when missing\n"
           "                      (default leaderboard.sqlite), or a PostgreSQL URI\n"
           "                      postgresql://user:password@host:5432/dbname\n"
           "  --rate-limit N      score submissions per minute per client, in bursts of\n"
           "                      up to N (default 30; 0 turns the limit off)\n"
           "  --behind-proxy      count clients by the X-Real-IP header that a reverse\n"
           "                      proxy sets (only when clients cannot reach this\n"
           "                      server directly)\n"
           "  --max-score N       highest score accepted (default 2147483647, the largest\n"
           "                      the game's client can read; at most 9223372036854775807)\n"
           "  --threads N         requests served at once (default 16); the web pages\n"
           "                      get a quarter as many more of their own\n"
           "  --max-connections N connections open at once (default 4096); more get 503\n"
           "  --max-client-connections N\n"
           "                      connections open at once from one address, or one\n"
           "                      IPv6 /64 (default 64; 0 for no cap; not applied\n"
           "                      with --behind-proxy)\n"
           "  --header-timeout S  seconds a client has to send a whole request (default 10)\n"
           "  --idle-timeout S    seconds a connection may wait for its next request\n"
           "                      (default 5)\n"
           "  --database-timeout S\n"
           "                      seconds PostgreSQL has to answer a call before it fails\n"
           "                      with 503 (default 5; 0 for no limit)\n"
           "  --query-cache MIB   room for the answers of recent queries, reused while\n"
           "                      nothing is written to the database (default 8; 0 for\n"
           "                      none)\n"
           "  --web-cache MIB     room for the web pages and the JSON API's answers,\n"
           "                      reused in the same way (default 8; 0 for none)\n"
           "  --log-level LEVEL   error, warn, info (default; one line per request) or debug\n"
           "  --help              show this text\n"
           "  --version           show the version\n"
           "\n"
           "The log goes to standard error. SIGTERM or SIGINT stops the server cleanly.\n";
}

std::string version_text()
{
    return "vantle-server " VANTLE_VERSION "\n";
}

} // namespace leaderboard
