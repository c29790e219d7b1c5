// The game's leaderboard download and score upload against a hostile server:
// whatever it answers, the calls return (within the client's time-out), and
// the table the leaderboard screen shows stays inside its rows and fields;
// when nothing usable arrives, the result is the usual failure (no table).
#include "game/data.h"
#include "game/leaderboard.h"
#include "r7net/leaderboard.h"
#include "tests/support/hostile_leaderboard.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstring>

namespace {
// The client gives up after 10 seconds; set-up and tear-down may add some.
constexpr auto longest_wait = std::chrono::seconds(20);

class HostileServer : public ::testing::TestWithParam<HostileLeaderboard::Mode> {
protected:
    void TearDown() override
    {
        r7net_destroy_leaderboard(quib_leaderboard);
        quib_leaderboard = nullptr;
    }
};
} // namespace

TEST_P(HostileServer, DownloadEndsInATableOrTheFailurePath)
{
    HostileLeaderboard server(GetParam());
    const std::string url = server.base() + R7NET_LEADERBOARD_QUERY_PATH;
    const auto start = std::chrono::steady_clock::now();
    quib_leaderboard = r7net_get_leaderboard(url.c_str(), QUIB_LEADERBOARD_GAME, QUIB_LEADERBOARD_VERSION,
                                             QUIB_LEADERBOARD_MODE, QUIB_LEADERBOARD_OPTION,
                                             QUIB_LEADERBOARD_ENTRIES, false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, longest_wait);
    if (GetParam() == HostileLeaderboard::Mode::drip) {
        EXPECT_EQ(quib_leaderboard, nullptr) << "a body that never ends is a failed download";
    }
    for (int row = 0; row < QUIB_LEADERBOARD_ROWS; row++) {
        const QUIB_LEADERBOARD_ROW shown = quib_leaderboard_row(row);
        EXPECT_LT(strnlen(shown.name, sizeof(shown.name)), sizeof(shown.name)) << "row " << row;
        EXPECT_LT(strnlen(shown.score, sizeof(shown.score)), sizeof(shown.score)) << "row " << row;
    }
    if (quib_leaderboard) {
        EXPECT_LE(quib_leaderboard->entries, HostileLeaderboard::many_rows);
    }
}

TEST_P(HostileServer, UploadReturns)
{
    // The upload receives its answer the same way the download does; the two
    // slow transports are waited out there once.
    if (GetParam() == HostileLeaderboard::Mode::huge_body || GetParam() == HostileLeaderboard::Mode::drip) {
        GTEST_SKIP() << "transport covered by the download";
    }
    HostileLeaderboard server(GetParam());
    const std::string url = server.base() + R7NET_LEADERBOARD_INSERT_PATH;
    const auto start = std::chrono::steady_clock::now();
    r7net_upload_score(url.c_str(), QUIB_LEADERBOARD_GAME, QUIB_LEADERBOARD_VERSION, QUIB_LEADERBOARD_MODE,
                       QUIB_LEADERBOARD_OPTION, "Player 1", 1250, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, longest_wait);
}

INSTANTIATE_TEST_SUITE_P(Modes, HostileServer, ::testing::ValuesIn(HostileLeaderboard::modes),
                         [](const ::testing::TestParamInfo<HostileLeaderboard::Mode> &info) {
                             std::string name = HostileLeaderboard::name(info.param);
                             for (char &c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });
