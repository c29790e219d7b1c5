// leaderboard_fetch.cpp - the score upload and table query on a worker thread.
#include "game/leaderboard_fetch.h"

#include <atomic>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "game/data.h"
#include "r7net/leaderboard.h"

namespace {

// Everything one fetch needs and makes. The worker and the main thread share
// it through a shared_ptr; `done` hands the results over, so the worker writes
// them before setting it and the main thread reads them only after seeing it.
struct Job {
    std::string insert_url;
    std::string query_url;
    std::string name;
    unsigned long score = 0;
    bool upload = false;

    bool score_sent = false;
    R7NET_LEADERBOARD *table = nullptr;
    std::atomic<bool> done{false};

    Job() = default;
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;
    ~Job() { r7net_destroy_leaderboard(table); }
};

std::shared_ptr<Job> current_job;
// Workers not yet finished, counted apart from current_job so that abandoned
// ones still count when the program decides how to end.
std::atomic<int> busy_workers{0};

// A score the server answered but refused (a name it does not take, too
// many scores sent, its database down) was not sent; a table it refused is
// not an empty one.
void run(Job &job)
{
    if (job.upload) {
        job.score_sent = r7net_upload_score_acknowledged(
            job.insert_url.c_str(), QUIB_LEADERBOARD_GAME, QUIB_LEADERBOARD_VERSION, QUIB_LEADERBOARD_MODE,
            QUIB_LEADERBOARD_OPTION, job.name.c_str(), job.score, nullptr);
    }
    job.table = r7net_get_leaderboard(job.query_url.c_str(), QUIB_LEADERBOARD_GAME, QUIB_LEADERBOARD_VERSION,
                                      QUIB_LEADERBOARD_MODE, QUIB_LEADERBOARD_OPTION,
                                      QUIB_LEADERBOARD_ENTRIES, false);
    if (job.table && job.table->refused) {
        r7net_destroy_leaderboard(job.table);
        job.table = nullptr;
    }
}

bool address(const char *path, std::string &out)
{
    char buffer[QUIB_LEADERBOARD_URL_SIZE];
    if (!quib_leaderboard_address(path, buffer, sizeof(buffer))) {
        return false;
    }
    out = buffer;
    return true;
}

} // namespace

bool quib_leaderboard_fetch_start(const char *upload_name, int score)
{
    if (current_job) {
        return false;
    }
    auto job = std::make_shared<Job>();
    if (!address(QUIB_LEADERBOARD_INSERT_PATH, job->insert_url) ||
        !address(QUIB_LEADERBOARD_QUERY_PATH, job->query_url)) {
        return false;
    }
    job->upload = upload_name != nullptr;
    job->name = upload_name ? upload_name : "";
    job->score = quib_encode_score(score);
    busy_workers++;
    try {
        // Detached: closing the window must never wait for a silent server.
        std::thread([job] {
            run(*job);
            job->done.store(true, std::memory_order_release);
            busy_workers--;
        }).detach();
    } catch (const std::system_error &) {
        // No thread to be had: the fetch fails as an unreachable server would.
        busy_workers--;
        job->done.store(true, std::memory_order_release);
    }
    current_job = std::move(job);
    return true;
}

QUIB_LEADERBOARD_FETCH_RESULT quib_leaderboard_fetch_poll(void)
{
    QUIB_LEADERBOARD_FETCH_RESULT result{};
    if (!current_job) {
        result.status = QUIB_LEADERBOARD_FETCH_IDLE;
        return result;
    }
    Job &job = *current_job;
    result.upload_asked = job.upload;
    if (!job.done.load(std::memory_order_acquire)) {
        result.status = QUIB_LEADERBOARD_FETCH_WAITING;
        return result;
    }
    result.status = QUIB_LEADERBOARD_FETCH_DONE;
    result.score_sent = job.score_sent;
    r7net_destroy_leaderboard(quib_leaderboard);
    quib_leaderboard = job.table;
    job.table = nullptr;
    result.table_loaded = quib_leaderboard != nullptr;
    current_job.reset();
    return result;
}

bool quib_leaderboard_fetch_waiting(void)
{
    return current_job != nullptr;
}

void quib_leaderboard_fetch_abandon(void)
{
    current_job.reset();
}

bool quib_leaderboard_fetch_workers_busy(void)
{
    return busy_workers.load() > 0;
}
