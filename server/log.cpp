#include "server/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace leaderboard {

namespace {

std::atomic<int> current_level{static_cast<int>(LogLevel::info)};
std::mutex output_mutex;

const char *level_name(LogLevel level)
{
    switch (level) {
    case LogLevel::error:
        return "error";
    case LogLevel::warn:
        return "warn";
    case LogLevel::info:
        return "info";
    case LogLevel::debug:
        return "debug";
    }
    return "?";
}

} // namespace

bool parse_log_level(std::string_view text, LogLevel *level)
{
    for (LogLevel candidate : {LogLevel::error, LogLevel::warn, LogLevel::info, LogLevel::debug}) {
        if (text == level_name(candidate)) {
            *level = candidate;
            return true;
        }
    }
    return false;
}

void set_log_level(LogLevel level)
{
    current_level.store(static_cast<int>(level));
}

bool log_enabled(LogLevel level)
{
    return static_cast<int>(level) <= current_level.load();
}

void log_line(LogLevel level, std::string_view text)
{
    if (!log_enabled(level))
        return;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    // One event, one line: database messages come with line breaks of their own.
    std::string line(text);
    for (char &c : line)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    std::lock_guard lock(output_mutex);
    std::fprintf(stderr, "%s %s %s\n", stamp, level_name(level), line.c_str());
    std::fflush(stderr);
}

} // namespace leaderboard
