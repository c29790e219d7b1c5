// Shared set-up for the framework's tests: every test program works in
// throwaway per-user directories, so no test reads or writes the real
// user's settings even when run by hand outside scripts/test.sh.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace r7f_test {
// Points XDG_CONFIG_HOME and XDG_DATA_HOME at a fresh directory for the
// whole test program and removes it at the end.
class ScratchDirectories : public ::testing::Environment {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/r7f-test.XXXXXX";
        const char *made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        root = made;
        std::filesystem::create_directories(root / "config");
        std::filesystem::create_directories(root / "data");
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path root;
};

inline ScratchDirectories *scratch =
    static_cast<ScratchDirectories *>(::testing::AddGlobalTestEnvironment(new ScratchDirectories));
} // namespace r7f_test
