#include "server/answer_cache.h"

#include <list>
#include <mutex>
#include <new>
#include <unordered_map>

namespace leaderboard {

namespace {

// An answer larger than this part of the whole budget is not kept.
constexpr std::size_t kLargestShare = 8;

struct Entry {
    std::string key;
    std::string version;
    std::shared_ptr<const std::string> answer;
    std::size_t cost = 0; // counted against the budget
};

} // namespace

struct AnswerCache {
    std::size_t max_bytes = 0;
    std::mutex mutex;
    std::list<Entry> recent; // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> by_key;
    std::size_t bytes = 0;

    void drop(std::list<Entry>::iterator entry)
    {
        bytes -= entry->cost;
        by_key.erase(entry->key);
        recent.erase(entry);
    }
};

AnswerCache *create_answer_cache(std::size_t max_bytes)
{
    AnswerCache *cache = new (std::nothrow) AnswerCache;
    if (cache != nullptr)
        cache->max_bytes = max_bytes;
    return cache;
}

void destroy_answer_cache(AnswerCache *cache)
{
    delete cache;
}

std::string answer_cache_key(const QueryRequest &request)
{
    // Board texts hold no control characters (the protocol refuses them), so
    // a line feed cannot appear inside a part and the key is unambiguous.
    const Board &b = request.board;
    return b.game + '\n' + b.version + '\n' + b.mode + '\n' + b.option + '\n' + (request.ascend ? "a" : "d") +
           '\n' + std::to_string(request.limit);
}

std::shared_ptr<const std::string> answer_cache_find(AnswerCache *cache, const std::string &key,
                                                     const std::string &version)
{
    std::lock_guard lock(cache->mutex);
    const auto found = cache->by_key.find(key);
    if (found == cache->by_key.end())
        return nullptr;
    const std::list<Entry>::iterator entry = found->second;
    if (entry->version != version) {
        // Something was committed since it was kept: it cannot serve again.
        cache->drop(entry);
        return nullptr;
    }
    cache->recent.splice(cache->recent.begin(), cache->recent, entry);
    return entry->answer;
}

void answer_cache_keep(AnswerCache *cache, const std::string &key, const std::string &version,
                       std::string answer)
{
    const std::size_t cost = answer_cache_entry_overhead + 2 * key.size() + version.size() + answer.size();
    std::lock_guard lock(cache->mutex);
    if (const auto found = cache->by_key.find(key); found != cache->by_key.end())
        cache->drop(found->second);
    if (cost > cache->max_bytes / kLargestShare)
        return;
    while (cache->bytes + cost > cache->max_bytes)
        cache->drop(std::prev(cache->recent.end()));
    try {
        cache->recent.push_front(
            Entry{key, version, std::make_shared<const std::string>(std::move(answer)), cost});
        cache->by_key.emplace(key, cache->recent.begin());
    } catch (const std::bad_alloc &) {
        // Keeping an answer is only a saving; without memory the query is
        // simply asked of the database next time.
        if (!cache->recent.empty() && cache->recent.front().key == key && cache->by_key.count(key) == 0)
            cache->recent.pop_front();
        return;
    }
    cache->bytes += cost;
}

std::size_t answer_cache_bytes(AnswerCache *cache)
{
    std::lock_guard lock(cache->mutex);
    return cache->bytes;
}

std::size_t answer_cache_entries(AnswerCache *cache)
{
    std::lock_guard lock(cache->mutex);
    return cache->recent.size();
}

} // namespace leaderboard
