/*
 * Creates a uniquely named directory on construction and deletes its whole tree on destruction.
 * Construct it only while a test runs: GoogleTest's current test info is null otherwise.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

namespace heapfall_test {

// A directory of its own for each test, named after it, removed afterwards.
class TempDir {
public:
    TempDir() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name) {
            // Parameterised test names contain slashes, which would nest directories: "Suite/0"
            // becomes "Suite_0".
            if (c == '/') {
                c = '_';
            }
        }
        path_ = std::filesystem::temp_directory_path() /
                ("heapfall-test-" + std::to_string(getpid()) + "-" +
                 std::to_string(std::random_device{}()) + "-" + name);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // With an error_code a failed removal is not thrown out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the directory while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace heapfall_test
