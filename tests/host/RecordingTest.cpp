/*
 * Caps the size of files this process may write, records touch frames until a write fails, then
 * checks the frame count, error text and file size. Guard and writer share an inner block, so both
 * are gone before the checks run.
 */
#include "host/replay/Recording.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>

namespace host {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Files this process writes cannot grow past `bytes` while it lives, as on a full disk: a
// write past it fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &_saved);
        _handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = _saved;
        // Only the soft limit drops; the hard one stays, so the destructor can raise it again
        // without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &_saved);
        std::signal(SIGXFSZ, _handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit _saved{};
    void (*_handler)(int) = nullptr;
};

TEST(RecordingWriterTest, AFrameThatCannotBeWrittenIsReportedAndNothingIsWrittenAfterIt) {
    const fs::path file =
        fs::temp_directory_path() / ("heapfall-recording-" + std::to_string(getpid()) + "-" +
                                     std::to_string(std::random_device{}()) + ".rec");
    size_t frames = 0;
    std::string error;
    {
        // Declared before the writer and so destroyed after it: anything written on closing still
        // meets the cap.
        const FileSizeLimit limit(4096);
        RecordingWriter writer(file, RecordingHeader{});
        for (; frames < 1000 && writer.Error().empty(); ++frames) {
            writer.Frame(1.0f / 60.0f, {{TouchEvent::Kind::Down, 0, {540.0f, 1200.0f}}});
        }
        error = writer.Error();
        writer.Frame(1.0f / 60.0f, {});
    }
    EXPECT_GT(frames, 10u);
    // A count of 1000 would mean the loop ran out without seeing an error.
    EXPECT_LT(frames, 1000u);
    EXPECT_EQ(error, "cannot write the recording " + file.string() + " (File too large)");
    EXPECT_EQ(fs::file_size(file), 4096u);
    fs::remove(file);
}

}  // namespace
}  // namespace host
