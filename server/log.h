// The server's log: one line per event on standard error, each line
// "<UTC time> <level> <text>", written whole even when many threads log.
//
// Usage: set_log_level once at start-up, then log_line(level, text) from any
// thread. Texts that carry client input must go through printable() first
// (protocol.h) so a request cannot forge log lines.
#pragma once

#include <string>
#include <string_view>

namespace leaderboard {

enum class LogLevel { error = 0, warn = 1, info = 2, debug = 3 };

bool parse_log_level(std::string_view text, LogLevel *level); // "error", "warn", "info" or "debug"
void set_log_level(LogLevel level);                           // lines above this level are dropped
bool log_enabled(LogLevel level);                             // whether a line at this level is written
void log_line(LogLevel level, std::string_view text);         // writes one line when enabled

} // namespace leaderboard
