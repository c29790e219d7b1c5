#include "server/rate_limit.h"

#include <mutex>
#include <new>
#include <unordered_map>

namespace leaderboard {

namespace {

struct Bucket {
    double tokens = 0;
    Clock::time_point updated;
};

} // namespace

struct RateLimiter {
    unsigned per_minute = 0;
    std::size_t max_clients = 0;
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
};

namespace {

double refill(const RateLimiter &limiter, const Bucket &bucket, Clock::time_point now)
{
    const double capacity = limiter.per_minute;
    // A clock that went backwards (it should not, steady_clock) adds nothing.
    const double elapsed =
        now > bucket.updated ? std::chrono::duration<double>(now - bucket.updated).count() : 0.0;
    const double tokens = bucket.tokens + elapsed * capacity / 60.0;
    return tokens < capacity ? tokens : capacity;
}

// Forgets clients whose bucket has refilled completely: they are
// indistinguishable from clients never seen.
void forget_idle_clients(RateLimiter &limiter, Clock::time_point now)
{
    for (auto it = limiter.buckets.begin(); it != limiter.buckets.end();) {
        if (refill(limiter, it->second, now) >= limiter.per_minute)
            it = limiter.buckets.erase(it);
        else
            ++it;
    }
}

} // namespace

RateLimiter *create_rate_limiter(unsigned per_minute, std::size_t max_clients)
{
    auto *limiter = new (std::nothrow) RateLimiter;
    if (limiter == nullptr)
        return nullptr;
    limiter->per_minute = per_minute;
    limiter->max_clients = max_clients;
    return limiter;
}

void destroy_rate_limiter(RateLimiter *limiter)
{
    delete limiter;
}

bool rate_limit_allow(RateLimiter *limiter, const std::string &client, Clock::time_point now)
{
    if (limiter == nullptr || limiter->per_minute == 0)
        return true;
    std::lock_guard lock(limiter->mutex);
    auto it = limiter->buckets.find(client);
    if (it == limiter->buckets.end()) {
        if (limiter->buckets.size() >= limiter->max_clients)
            forget_idle_clients(*limiter, now);
        // Still full: so many clients are active at once that tracking one
        // more would let memory grow without bound. The newcomer goes through
        // untracked; each tracked client stays limited.
        if (limiter->buckets.size() >= limiter->max_clients)
            return true;
        try {
            it = limiter->buckets.emplace(client, Bucket{double(limiter->per_minute), now}).first;
        } catch (const std::bad_alloc &) {
            return true;
        }
    }
    Bucket &bucket = it->second;
    bucket.tokens = refill(*limiter, bucket, now);
    if (now > bucket.updated)
        bucket.updated = now;
    if (bucket.tokens < 1.0)
        return false;
    bucket.tokens -= 1.0;
    return true;
}

std::size_t rate_limit_clients(RateLimiter *limiter)
{
    if (limiter == nullptr)
        return 0;
    std::lock_guard lock(limiter->mutex);
    return limiter->buckets.size();
}

} // namespace leaderboard
