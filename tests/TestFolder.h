#pragma once

// A folder of the running test's own under the system's temporary folder:
// emptied when made, removed with what it holds when done. Its name holds the
// process's id, so that two runs of the same test at once (two build trees on
// one machine) never share it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class TestFolder {
public:
    explicit TestFolder(const std::string& suffix = {}) : path_(pathFor(suffix)) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TestFolder() { std::filesystem::remove_all(path_); }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    static std::filesystem::path pathFor(const std::string& suffix) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "korvane-" + std::to_string(::getpid()) + "-" + info->test_suite_name() +
                           "-" + info->name();
        for (char& c : name) {
            if (c == '/') c = '-';
        }
        return std::filesystem::temp_directory_path() / (name + suffix);
    }

    std::filesystem::path path_;
};
