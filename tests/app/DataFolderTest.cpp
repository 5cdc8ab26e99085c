// A data folder a packager or a user broke: unreadable folders, paths too long, FIFOs and
// devices among the files, files far too large, files the game never loads.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "ProgramRunner.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace app::test_support;

// Gives each test its own copy of the shipped data folder to damage, then runs the program on it.
// The source folder is only read.
class DataFolderTest : public ProgramRunner {
protected:
    void SetUp() override {
        // Comes first because Data() is built from the base fixture's Path.
        ProgramRunner::SetUp();
        fs::copy(HEAPFALL_SOURCE_DATA_DIR, Data(), fs::copy_options::recursive);
    }
    fs::path Data() const { return Path("data"); }

    // A run that would hang is killed, so a hang fails rather than stalls the suite.
    RunResult RunGuarded(std::vector<std::string> args) const {
        // SIGKILL cannot be caught or ignored, so even a program stuck reading a pipe ends after
        // 60 seconds, and without the exit code the tests expect.
        return Run(args, {}, {"/usr/bin/timeout", "-s", "KILL", "60"});
    }
};

TEST_F(DataFolderTest, UnreadableFolderExitsTwoWithOneLine) {
    // Root is not held back by permission bits, so the folder would stay readable and the test
    // would prove nothing.
    if (!CanRunUnprivileged()) {
        GTEST_SKIP() << "running as root without setpriv: permissions cannot be enforced";
    }
    for (const char* folder : {"templates", "ui"}) {
        SCOPED_TRACE(folder);
        const fs::perms was = fs::status(Data() / folder).permissions();
        fs::permissions(Data() / folder, fs::perms::none);
        const auto run = RunUnprivileged({"--headless", "--max-seconds", "1", "--data", Data()});
        // Restored before the checks, so that the second round has only its own folder closed and
        // a failed check leaves nothing locked.
        fs::permissions(Data() / folder, was);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_EQ(Lines(run.err), 1u) << run.err;
        EXPECT_NE(run.err.find("data/" + std::string(folder)), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("cannot be read (Permission denied)"), std::string::npos) << run.err;
    }
}

TEST_F(DataFolderTest, DataPathLongerThanTheSystemTakesExitsTwoWithOneShortLine) {
    std::string longPath = Data().string();
    // Each round adds 201 characters. A single name of 200 stays below the usual limit of 255, so
    // it is the length of the whole path that is too much.
    while (longPath.size() <= PATH_MAX) {
        longPath += "/" + std::string(200, 'd');
    }
    const auto run = Run({"--headless", "--max-seconds", "1", "--data", longPath});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("(File name too long)"), std::string::npos) << run.err;
    // The path itself is longer than PATH_MAX, so the message can stay this short only if it does
    // not quote the path in full.
    EXPECT_LT(run.err.size(), 400u) << run.err;
}

TEST_F(DataFolderTest, OnlyRegularFilesOfABoundedSizeAreRead) {
    struct Case {
        const char* name;
        // Creates the broken entry at a path that must be free, which is why the real file is
        // moved away first.
        std::function<void(const fs::path&)> make;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
         "expected a regular file"},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "expected a regular file"},
        {"a file of 17 MiB",
         [](const fs::path& p) {
             WriteText(p, "{}");
             // Growing the file fills it with zeros up to 17825792 bytes, one MiB over the limit,
             // without writing them out here.
             fs::resize_file(p, 17u * 1024 * 1024);
         },
         "expected a file of at most 16 MiB, got 17 MiB"},
    };
    for (const Case& c : cases) {
        for (const char* file : {"levels.json", "templates/Pan.json", "ui/hud.json"}) {
            SCOPED_TRACE(std::string(c.name) + " at " + file);
            const fs::path path = Data() / file;
            const fs::path kept = Path("kept.json");
            fs::rename(path, kept);
            c.make(path);
            const auto run = RunGuarded({"--headless", "--max-seconds", "1", "--data", Data()});
            // Removes the link itself, not /dev/zero. The real file then goes back, so each run
            // meets exactly one broken file.
            fs::remove(path);
            fs::rename(kept, path);
            EXPECT_EQ(run.exitCode, 2) << run.err;
            EXPECT_EQ(Lines(run.err), 1u) << run.err;
            EXPECT_EQ(run.err, "heapfall: data/" + std::string(file) + ": " + c.expected + "\n");
        }
    }
}

TEST_F(DataFolderTest, FilesTheGameDoesNotLoadAreNeitherReadNorPartOfTheDigest) {
    // Recorded while the folder is still as shipped; the replay below then runs with the extra
    // files present.
    const auto rec = Run({"--headless", "--max-seconds", "1", "--data", Data(), "--record",
                          Path("run.rec").string()});
    ASSERT_EQ(rec.exitCode, 0) << rec.err;
    // What a packager or an editor leaves behind: notes, a backup, a pipe, a huge file.
    WriteText(Data() / "NOTES.txt", "tuning notes");
    WriteText(Data() / "templates" / "Pan.json~", "{}");
    // Opening a pipe to read normally waits for a writer, and none ever comes, hence the guarded
    // run below.
    ASSERT_EQ(mkfifo((Data() / "pipe").c_str(), 0644), 0);
    WriteText(Data() / "big" / "video.bin", "");
    // Sets a length of 4 GiB, far over the limit for files that are loaded.
    fs::resize_file(Data() / "big" / "video.bin", 1ull << 32);
    const auto replay = RunGuarded({"--headless", "--data", Data(), "--replay", Path("run.rec")});
    EXPECT_EQ(replay.exitCode, 0) << replay.err;
    EXPECT_EQ(replay.err, "");
}

}  // namespace
}  // namespace app
