// A throwaway directory under /tmp for a test's files, removed with all it
// holds when the object goes, so no test leaves files behind or touches a
// real user's.
//     r7f_test::scratch_directory dir("vantle-highscore");
//     std::string file = dir.file("vantle.highscore");
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace r7f_test {
class scratch_directory {
public:
    explicit scratch_directory(const std::string &prefix)
    {
        std::string pattern = "/tmp/" + prefix + ".XXXXXX";
        if (mkdtemp(pattern.data())) {
            path_ = pattern;
        }
    }
    ~scratch_directory()
    {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    scratch_directory(const scratch_directory &) = delete;
    scratch_directory &operator=(const scratch_directory &) = delete;

    bool made() const { return !path_.empty(); } // false when mkdtemp failed
    const std::filesystem::path &path() const { return path_; }
    std::string file(const std::string &name) const { return (path_ / name).string(); }

    // Every name in the directory, so a stray temporary file shows.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto &entry : std::filesystem::directory_iterator(path_)) {
            found.push_back(entry.path().filename().string());
        }
        return found;
    }

private:
    std::filesystem::path path_;
};

// Whether a save left a temporary file ("<name>.tmp...") beside the file it
// wrote.
inline bool temporary_left_beside(const std::string &file)
{
    const std::filesystem::path path(file);
    const std::string prefix = path.filename().string() + ".tmp";
    for (const auto &entry : std::filesystem::directory_iterator(path.parent_path())) {
        if (entry.path().filename().string().starts_with(prefix)) {
            return true;
        }
    }
    return false;
}
} // namespace r7f_test
