/*
 * Checks atomic saving against real files: a save either replaces the target completely or leaves
 * the old content, and no temporary file remains. The tests prepare target_ in a scratch
 * directory, save through r7f_io, then read the bytes back and list the directory. The listing
 * matters as much as the content, because a leftover file shows up only there. Symbolic links,
 * permissions and simultaneous saves are covered with POSIX calls and threads.
 */
#include "r7f/binary_io.h"

#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// A throwaway directory per test: what a save leaves behind is all of it.
class AtomicSaveTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(directory_.made()); }

    void write(const std::string &path, const std::string &bytes)
    {
        // The stream closes at the end of the function, so the bytes are in the file before the
        // save under test starts.
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }

    std::string read(const std::string &path)
    {
        // A file that cannot be opened also reads as an empty string. For the empty-file case only
        // the directory listing tells the two apart.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::vector<std::string> names() { return directory_.names(); }

    r7f_test::scratch_directory directory_{"vantle-binary-io"};
    // Built from directory_, so it must stay declared after it.
    std::string target_ = directory_.file("saved.bin");
};

TEST_F(AtomicSaveTest, SaveLeavesExactlyTheBytesAndNoTemporaryFile)
{
    struct Case {
        const char *name;
        std::string old_content; // empty: no file before the save
        std::string bytes;
    };
    // The three-byte string needs its explicit length because it begins with a zero byte. Going
    // from 1000 bytes to 3 would expose an old tail left behind.
    const Case cases[] = {
        {"new empty file", "", ""},
        {"new small file", "", std::string("\x00\x01\xff", 3)},
        {"longer file replaced by a shorter one", std::string(1000, 'x'), "abc"},
        {"large file", "old", std::string(1 << 16, '\x5a')},
    };
    for (const Case &c : cases) {
        // Clears the previous case's result; the return value is ignored because the first case
        // has no file yet.
        std::remove(target_.c_str());
        if (!c.old_content.empty()) {
            write(target_, c.old_content);
        }
        ASSERT_TRUE(r7f_io::save_bytes_atomically(target_.c_str(), c.bytes.data(), c.bytes.size())) << c.name;
        EXPECT_EQ(read(target_), c.bytes) << c.name;
        EXPECT_EQ(names(), std::vector<std::string>{"saved.bin"}) << c.name;
    }
}

TEST_F(AtomicSaveTest, FailedSaveKeepsTheOldFileAndLeavesNothingElse)
{
    // Written once for all cases, so damage done by one failed save is not covered up before the
    // next.
    write(target_, "old");
    // The cases keep bare pointers into these two strings, which therefore have to outlive the
    // loop.
    const std::string missing_directory = directory_.file("no/such/file");
    const std::string directory_as_target = directory_.path().string();
    struct Case {
        const char *name;
        const char *file_name;
        std::function<bool(ALLEGRO_FILE *)> writer;
    };
    // Fails only after bytes have been written, so the unfinished output has to be discarded
    // rather than moved onto the target.
    const auto writes_then_fails = [](ALLEGRO_FILE *file) {
        al_fputs(file, "partial");
        return false;
    };
    const auto writes = [](ALLEGRO_FILE *file) { return al_fputs(file, "new") >= 0; };
    const Case cases[] = {
        {"the writer fails", target_.c_str(), writes_then_fails},
        {"the directory does not exist", missing_directory.c_str(), writes},
        {"the target is a directory", directory_as_target.c_str(), writes},
        {"empty name", "", writes},
        {"no name", nullptr, writes},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(r7f_io::save_atomically(c.file_name, c.writer)) << c.name;
        EXPECT_EQ(read(target_), "old") << c.name;
        EXPECT_EQ(names(), std::vector<std::string>{"saved.bin"}) << c.name;
    }
}

// A file the player keeps elsewhere and links here is saved where it is,
// the link left in place; and a file kept private stays private.
TEST_F(AtomicSaveTest, SavesThroughALinkAndKeepsTheFilesPermissions)
{
    const auto mode_of = [](const std::string &path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        // Masks out the file type bits, leaving the permission bits to compare with values such as
        // 0600.
        return status.st_mode & 07777;
    };
    const std::string kept = directory_.file("kept.ini");
    write(kept, "old");
    ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);
    // The relative link is resolved from the directory it lies in, not from the working directory.
    ASSERT_EQ(::symlink("kept.ini", target_.c_str()), 0);
    ASSERT_TRUE(r7f_io::save_bytes_atomically(target_.c_str(), "new", 3));
    struct stat link {};
    // lstat describes the link itself; stat would follow it and report kept.ini.
    ASSERT_EQ(::lstat(target_.c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link was replaced by a file";
    EXPECT_EQ(read(kept), "new");
    EXPECT_EQ(mode_of(kept), 0600u);
    EXPECT_EQ(names(), (std::vector<std::string>{"kept.ini", "saved.bin"}));

    // A plain file keeps its own permissions too.
    std::remove(target_.c_str());
    // Removing the link left kept.ini in place, so this creates an ordinary file instead of
    // writing through the link.
    write(target_, "old");
    ASSERT_EQ(::chmod(target_.c_str(), 0640), 0);
    ASSERT_TRUE(r7f_io::save_bytes_atomically(target_.c_str(), "newer", 5));
    EXPECT_EQ(read(target_), "newer");
    EXPECT_EQ(mode_of(target_), 0640u);
}

// Saves running at the same time each write a temporary file of their own, so
// the target always ends as one whole save, never a mix of two.
TEST_F(AtomicSaveTest, SavesFromSeveralThreadsNeverMix)
{
    constexpr int THREADS = 4;
    constexpr int SAVES = 20;
    constexpr size_t SIZE = 4096;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++) {
        // The thread number is captured by value because the loop goes on changing it while the
        // threads run.
        threads.emplace_back([this, t] {
            const std::string bytes(SIZE, static_cast<char>('a' + t));
            for (int i = 0; i < SAVES; i++) {
                EXPECT_TRUE(r7f_io::save_bytes_atomically(target_.c_str(), bytes.data(), bytes.size()));
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    const std::string result = read(target_);
    ASSERT_EQ(result.size(), SIZE);
    // Any thread may have saved last, so the first byte decides which letter is expected
    // throughout. The size check above guarantees that this byte exists.
    EXPECT_EQ(result, std::string(SIZE, result[0]));
    EXPECT_EQ(names(), std::vector<std::string>{"saved.bin"});
}

} // namespace
