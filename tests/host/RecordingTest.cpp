/*
 * Exercises writing and loading recordings through real files in the temporary directory. The
 * writer test runs a RecordingWriter into a file size limit, then checks the error it reports and
 * the size left on disk. The load tests write a header line and frame lines, load them, and
 * compare the error text, where an empty string means success. A successful load stays in the
 * fixture, so checks on its contents must come before the next LoadError call.
 */
#include "host/replay/Recording.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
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
    // Lowers the soft limit alone. The hard limit stays as it was, which lets an unprivileged
    // process raise the soft one again afterwards.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &_saved);
        _handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = _saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back before the handler, so there is no moment when a write could hit the
    // lowered limit with SIGXFSZ no longer ignored.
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
        // Declared before the writer, so it is destroyed after it: whatever the writer does on
        // destruction still happens under the limit.
        const FileSizeLimit limit(4096);
        RecordingWriter writer(file, RecordingHeader{});
        // Stops at the first reported error; the bound of 1000 ends the loop if none comes. The
        // count includes the frame whose write failed.
        for (; frames < 1000 && writer.Error().empty(); ++frames) {
            writer.Frame(1.0f / 60.0f, {{TouchEvent::Kind::Down, 0, {540.0f, 1200.0f}}});
        }
        // Copied before the extra frame below, so the text compared is that of the first failure,
        // and it outlives the writer.
        error = writer.Error();
        writer.Frame(1.0f / 60.0f, {});
    }
    EXPECT_GT(frames, 10u);
    EXPECT_LT(frames, 1000u);
    EXPECT_EQ(error, "cannot write the recording " + file.string() + " (File too large)");
    EXPECT_EQ(fs::file_size(file), 4096u);
    fs::remove(file);
}

}  // namespace
}  // namespace host

namespace host {
namespace {

class RecordingLoadTest : public ::testing::Test {
protected:
    void TearDown() override { fs::remove(_file); }
    // Loads a recording of these lines; the error, or "" when it loads.
    std::string LoadError(const std::string& header, const std::string& frames) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is loaded. Opening it truncates, so nothing from an earlier call remains.
        std::ofstream(_file) << header << "\n" << frames;
        try {
            // Assigned only when Load returns; after a refusal the previous recording is still
            // here.
            _loaded = Recording::Load(_file);
        } catch (const std::exception& e) {
            const std::string what = e.what();
            return what.substr(what.find(": line ") + 2);
        }
        return "";
    }
    Recording _loaded;

private:
    fs::path _file = fs::temp_directory_path() / ("heapfall-load-" + std::to_string(getpid()) +
                                                  "-" + std::to_string(std::random_device{}()));
};

// The arguments are pasted in as raw JSON, so a test can pass numbers such as 1e20 that no integer
// parameter could carry.
std::string Header(const std::string& seed, const std::string& level, const std::string& screen) {
    return R"({"heapfall_recording":1,"seed":)" + seed + R"(,"level":)" + level + R"(,"screen":)" +
           screen + R"(,"data":"0123456789abcdef"})";
}

// Every number is checked before it becomes an integer or a float, whatever its size.
TEST_F(RecordingLoadTest, NumbersOutOfTheirRangeAreRefusedWithTheRange) {
    const std::string good = Header("7", "3", "[1080,2340]");
    const std::string frame = R"({"dt":0.016,"t":[[0,1,540.0,1200.0]]})";
    EXPECT_EQ(LoadError(good, frame + "\n"), "");
    EXPECT_EQ(_loaded.header.seed, 7u);
    ASSERT_EQ(_loaded.frames.size(), 1u);
    // A touch is written as kind, finger, x, y: [0,1,540.0,1200.0] is finger 1 going down at (540,
    // 1200).
    EXPECT_EQ(_loaded.frames[0].touches[0], (TouchEvent{TouchEvent::Kind::Down, 1, {540, 1200}}));

    struct Case {
        std::string header, frames, error;
    };
    // Each case spoils one value of an otherwise acceptable recording. 4294967296 is 2^32, which
    // would turn into level 0 if cut to 32 bits, and 1e40 is beyond the largest float.
    const std::vector<Case> cases{
        {Header("1e20", "0", "[1080,2340]"), "",
         "line 1: expected a seed from 0 to 18446744073709551615"},
        {Header("-1", "0", "[1080,2340]"), "",
         "line 1: expected a seed from 0 to 18446744073709551615"},
        {Header("1", "1e10", "[1080,2340]"), "", "line 1: expected a level from 0 to 2147483647"},
        {Header("1", "4294967296", "[1080,2340]"), "",
         "line 1: expected a level from 0 to 2147483647"},
        {Header("1", "0", "[1e10,2340]"), "", "line 1: expected a screen width from 1 to 16384"},
        {Header("1", "0", "[1080,0]"), "", "line 1: expected a screen height from 1 to 16384"},
        {good, R"({"dt":1e300,"t":[]})", "line 2: expected a frame time between 0 and 10 s"},
        {good, R"({"dt":0.016,"t":[[1e10,1,0,0]]})", "line 2: expected a touch kind from 0 to 3"},
        {good, R"({"dt":0.016,"t":[[0,1e10,0,0]]})",
         "line 2: expected a finger from -2147483648 to 2147483647"},
        {good, R"({"dt":0.016,"t":[[0,10000000000,0,0]]})",
         "line 2: expected a finger from -2147483648 to 2147483647"},
        {good, R"({"dt":0.016,"t":[[0,1,1e40,0]]})",
         "line 2: expected a touch position within a million pixels of the screen"},
        {good, frame + "\n" + R"({"end":{"score":1e20,"throws":0,"merges":0,"lost":0}})",
         "line 3: expected a score from 0 to 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header + " " + c.frames);
        EXPECT_EQ(LoadError(c.header, c.frames), c.error);
    }
}

// A real screen holds a handful of fingers; a file holding thousands is refused at load
// rather than slowing every frame it plays.
TEST_F(RecordingLoadTest, MoreFingersDownAtOnceThanHandsHaveAreRefused) {
    // Builds one frame line. With lifted set, each finger goes up before the next comes down, so
    // 5000 fingers never have more than one on the screen.
    auto downs = [](int fingers, bool lifted) {
        std::string t;
        for (int f = 0; f < fingers; ++f) {
            t += (f ? "," : "") + std::string("[0,") + std::to_string(f) + ",10,10]";
            if (lifted) {
                t += ",[2," + std::to_string(f) + ",10,10]";
            }
        }
        return R"({"dt":0.016,"t":[)" + t + "]}\n";
    };
    const std::string header = Header("1", "0", "[1080,2340]");
    EXPECT_EQ(LoadError(header, downs(kMaxRecordedTouches, false)), "");
    // Lifted ones do not count, however many there were.
    EXPECT_EQ(LoadError(header, downs(5000, true)), "");
    // The message spells out 10, so it has to change together with kMaxRecordedTouches.
    EXPECT_EQ(LoadError(header, downs(kMaxRecordedTouches + 1, false)),
              "line 2: expected at most 10 fingers on the screen at once");
    // Twelve downs, but fingers 0 to 5 repeat without a lift, so counting events instead of
    // distinct fingers would refuse this.
    EXPECT_EQ(LoadError(header, downs(6, false) + downs(6, false)), "") << "the same six";
    EXPECT_EQ(LoadError(header, downs(3000, false)),
              "line 2: expected at most 10 fingers on the screen at once");
}

TEST_F(RecordingLoadTest, TheRunsOutcomeIsTheLastLine) {
    const std::string header = Header("1", "0", "[1080,2340]");
    const std::string end = R"({"end":{"score":2100,"throws":19,"merges":6,"lost":1}})";
    EXPECT_EQ(LoadError(header, R"({"dt":0.016,"t":[]})"
                                "\n" +
                                    end + "\n"),
              "");
    ASSERT_TRUE(_loaded.outcome);
    EXPECT_EQ(*_loaded.outcome, (RecordingOutcome{2100, 19, 6, 1}));
    EXPECT_EQ(LoadError(header, end + "\n" +
                                    R"({"dt":0.016,"t":[]})"
                                    "\n"),
              "line 3: expected nothing after the run's end");
    EXPECT_EQ(LoadError(header, R"({"dt":0.016,"t":[]})"
                                "\n"),
              "");
    EXPECT_FALSE(_loaded.outcome) << "a run cut short has none";
}

}  // namespace
}  // namespace host
