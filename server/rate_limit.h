// Per-client rate limit on score submissions: one token bucket per client.
//
// Usage: create_rate_limiter(per_minute) — 0 turns limiting off — then call
// rate_limit_allow(limiter, client, now) once per submission; false means
// "answer 429". The caller passes the time, so the limiter is tested without
// sleeping. All functions are thread-safe; destroy_rate_limiter accepts null.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace leaderboard {

struct RateLimiter;

using Clock = std::chrono::steady_clock;

// A limiter allowing per_minute submissions per client on average, with
// bursts of up to per_minute; 0 allows everything. max_clients bounds the
// memory held for distinct clients. Null when memory runs out.
RateLimiter *create_rate_limiter(unsigned per_minute, std::size_t max_clients = 65536);
void destroy_rate_limiter(RateLimiter *limiter); // releases the limiter; null is accepted

// Takes one token for this client; false when its bucket is empty.
bool rate_limit_allow(RateLimiter *limiter, const std::string &client, Clock::time_point now);

// Number of clients currently tracked.
std::size_t rate_limit_clients(RateLimiter *limiter);

} // namespace leaderboard
