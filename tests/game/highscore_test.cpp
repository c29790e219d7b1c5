// The high score file: exactly 4 bytes, little-endian, written atomically.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/data.h"
#include "game/highscore.h"
#include "tests/support/scratch_directory.h"

namespace {

// Each test points the load and save functions at a path inside a scratch directory, then compares
// their return value, the global quib_high_score and the raw bytes on disk. The score travels
// through that global and not through a parameter, so a test sets it before a save and overwrites
// it before a load. The two byte helpers go around the game's code, which lets the byte order be
// checked apart from a round trip.
class HighScoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps gtest from running the test body, so no test works on a path
        // whose directory was not made.
        ASSERT_TRUE(directory_.made());
        quib_high_score = 0;
    }

    // Opening truncates the file, so a longer one from an earlier case leaves no tail. The stream
    // is flushed and closed on return, before the code under test reads the file.
    void write_bytes(const std::vector<unsigned char> &bytes)
    {
        std::ofstream out(file_, std::ios::binary);
        out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
    }

    // A file that cannot be opened gives an empty vector, the same result as an empty file.
    std::vector<unsigned char> read_bytes()
    {
        std::ifstream in(file_, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }

    r7f_test::scratch_directory directory_{"vantle-highscore"};
    // Must stay below directory_: members are initialised in the order of declaration, and this
    // initialiser calls it.
    std::string file_ = directory_.file("vantle.highscore");
};

TEST_F(HighScoreTest, LoadReadsFourBytesLittleEndian)
{
    struct Case {
        std::vector<unsigned char> bytes;
        int want;
    };
    // The first byte is the lowest: 0x34 + 0x12 * 256 is 0x1234. A fourth byte of 0x80 sets just
    // the sign bit, hence INT32_MIN. A file of fewer than four bytes still counts as loaded, with
    // -1 as its score.
    const Case cases[] = {
        {{0x19, 0, 0, 0}, 25},
        {{0x34, 0x12, 0, 0}, 0x1234},
        {{0xff, 0xff, 0xff, 0xff}, -1},
        {{0, 0, 0, 0x80}, INT32_MIN},
        {{7, 0, 0, 0, 99, 99}, 7}, // bytes after the fourth are not read
        {{0x19, 0}, -1},           // a 2-byte file
        {{}, -1},                  // an empty file
    };
    for (const Case &c : cases) {
        write_bytes(c.bytes);
        // No case expects 123, so a load that reports success without storing a score is caught.
        quib_high_score = 123;
        EXPECT_TRUE(quib_load_score(file_.c_str())) << "bytes " << c.bytes.size();
        EXPECT_EQ(quib_high_score, c.want) << "bytes " << c.bytes.size();
    }
}

TEST_F(HighScoreTest, MissingOrUnreadableFileLeavesTheScoreUnchanged)
{
    EXPECT_FALSE(quib_load_score(file_.c_str()));
    EXPECT_EQ(quib_high_score, 0);
    EXPECT_FALSE(quib_load_score(nullptr));
    // A directory in the file's place opens, but reads as nothing at all:
    // not the -1 of a file cut short.
    ASSERT_EQ(mkdir(file_.c_str(), 0700), 0);
    EXPECT_FALSE(quib_load_score(file_.c_str()));
    EXPECT_EQ(quib_high_score, 0);
    rmdir(file_.c_str());
}

TEST_F(HighScoreTest, SaveWritesExactlyFourBytesAndRoundTrips)
{
    for (int score : {0, 25, 1000000, -1}) {
        quib_high_score = score;
        ASSERT_TRUE(quib_save_score(file_.c_str())) << score;
        EXPECT_EQ(read_bytes().size(), 4u) << score;
        // 77 is not among the saved scores, so the comparison below cannot pass on a stale value.
        quib_high_score = 77;
        ASSERT_TRUE(quib_load_score(file_.c_str())) << score;
        EXPECT_EQ(quib_high_score, score);
    }
    // Four different bytes show the order on disk; a round trip alone would also pass if save and
    // load both used the opposite order.
    quib_high_score = 0x01020304;
    ASSERT_TRUE(quib_save_score(file_.c_str()));
    EXPECT_EQ(read_bytes(), (std::vector<unsigned char>{4, 3, 2, 1}));
}

TEST_F(HighScoreTest, SaveReplacesTheFileWholeAndLeavesNoTemporaryFile)
{
    // The old file is longer than the new one: writing in place without truncating would leave
    // bytes 5 to 8 behind.
    write_bytes({1, 2, 3, 4, 5, 6, 7, 8});
    quib_high_score = 9;
    ASSERT_TRUE(quib_save_score(file_.c_str()));
    EXPECT_EQ(read_bytes(), (std::vector<unsigned char>{9, 0, 0, 0}));
    EXPECT_EQ(directory_.names(), std::vector<std::string>{"vantle.highscore"});
}

// Two windows of the game: the one that exits last must not write back the
// lower record it loaded at its start over one the other set since.
TEST_F(HighScoreTest, TheStoredBestIsKeptWhenHigher)
{
    struct Case {
        const char *what;
        std::vector<unsigned char> stored;
        bool file;
        int ours, want;
    };
    const Case cases[] = {
        {"a higher stored record", {0xf4, 0x01, 0, 0}, true, 100, 500},
        {"a lower stored record", {50, 0, 0, 0}, true, 100, 100},
        {"an equal one", {100, 0, 0, 0}, true, 100, 100},
        {"a short file (-1)", {7, 0}, true, 100, 100},
        {"no file", {}, false, 100, 100},
    };
    for (const Case &c : cases) {
        // The result is ignored because the first pass has no file to remove.
        std::remove(file_.c_str());
        if (c.file) {
            write_bytes(c.stored);
        }
        quib_high_score = c.ours;
        // Raises the score in memory to the stored one when that is higher: 0xf4 + 1 * 256 is 500,
        // which beats 100. A short file loads as -1 and so loses to 100.
        quib_keep_stored_best(file_.c_str());
        EXPECT_EQ(quib_high_score, c.want) << c.what;
        ASSERT_TRUE(quib_save_score(file_.c_str())) << c.what;
        quib_high_score = 0;
        ASSERT_TRUE(quib_load_score(file_.c_str())) << c.what;
        EXPECT_EQ(quib_high_score, c.want) << c.what << ", as saved";
    }
}

TEST_F(HighScoreTest, SaveIntoAMissingDirectoryFailsAndKeepsNothing)
{
    std::string bad = directory_.file("no/such/dir/vantle.highscore");
    EXPECT_FALSE(quib_save_score(bad.c_str()));
    EXPECT_FALSE(quib_save_score(nullptr));
}

} // namespace
