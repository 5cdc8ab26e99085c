#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace app {
namespace {

namespace fs = std::filesystem;

struct RunResult {
    int exitCode = -1;
    std::string err;
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

size_t Lines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Runs the built program in a scratch directory of its own, with stderr captured.
class ProgramTest : public testing::Test {
protected:
    void SetUp() override {
        _dir = fs::temp_directory_path() / ("heapfall-program-" + std::to_string(getpid()) + "-" +
                                            std::to_string(std::random_device{}()));
        fs::create_directories(_dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }

    fs::path Path(const std::string& name) const { return _dir / name; }

    RunResult Run(const std::vector<std::string>& args) const {
        const std::string errFile = Path("stderr.txt").string();
        std::vector<std::string> argv{HEAPFALL_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargs;
        for (auto& a : argv) {
            cargs.push_back(a.data());
        }
        cargs.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addchdir_np(&actions, _dir.c_str());
        pid_t pid = 0;
        const int spawned =
            posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, cargs.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        RunResult result;
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << argv[0];
            return result;
        }
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
            ADD_FAILURE() << "the program did not exit normally";
            return result;
        }
        result.exitCode = WEXITSTATUS(status);
        result.err = ReadText(errFile);
        return result;
    }

    nlohmann::json Report(const std::string& name) const {
        return nlohmann::json::parse(ReadText(Path(name)), nullptr, false);
    }

private:
    fs::path _dir;
};

TEST_F(ProgramTest, HeadlessRunWritesTheReport) {
    const auto run = Run({"--headless", "--max-seconds", "2", "--report", Path("r.json").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto report = Report("r.json");
    ASSERT_TRUE(report.is_object()) << ReadText(Path("r.json"));
    for (const char* key : {"level", "endless", "completed", "game_over", "score", "throws",
                            "merges", "lost", "frames", "game_seconds", "wall_seconds"}) {
        EXPECT_TRUE(report.contains(key)) << key;
    }
    EXPECT_EQ(report.value("frames", 0), 120);  // 2 s at the fixed headless frame time
    EXPECT_NEAR(report.value("game_seconds", 0.0), 2.0, 1e-3);
    EXPECT_FALSE(report.value("game_over", true));
}

TEST_F(ProgramTest, BadOptionExitsTwoWithOneLine) {
    const auto run = Run({"--headless", "--no-such-option"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("--no-such-option"), std::string::npos) << run.err;
}

TEST_F(ProgramTest, BrokenSceneDataExitsTwoNamingFileAndPath) {
    WriteText(Path("data/scene.json"),
              R"({"objects": [{"name": "Cam", "components": [
                   {"type": "Camera", "orthographicSize": "big"}]}]})");
    const auto run = Run({"--headless", "--max-seconds", "1", "--data", Path("data").string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("data/scene.json"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("/objects/0/components/0/orthographicSize"), std::string::npos)
        << run.err;
}

TEST_F(ProgramTest, UnreadableRecordingExitsTwo) {
    WriteText(Path("garbage.rec"), "this is not a recording\n\x01\x02");
    WriteText(Path("empty.rec"), "");
    WriteText(Path("foreign.rec"), "{\"seed\": 1, \"level\": 0}\n");
    for (const char* name : {"missing.rec", "garbage.rec", "empty.rec", "foreign.rec"}) {
        SCOPED_TRACE(name);
        const auto run = Run({"--headless", "--replay", Path(name).string()});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(Lines(run.err), 1u) << run.err;
    }
}

TEST_F(ProgramTest, ReplayGivesTheRecordedRun) {
    const auto rec = Run({"--headless", "--max-seconds", "1", "--record", Path("run.rec").string(),
                          "--report", Path("a.json").string()});
    ASSERT_EQ(rec.exitCode, 0) << rec.err;
    const auto play = Run(
        {"--headless", "--replay", Path("run.rec").string(), "--report", Path("b.json").string()});
    ASSERT_EQ(play.exitCode, 0) << play.err;
    auto a = Report("a.json");
    auto b = Report("b.json");
    ASSERT_TRUE(a.is_object() && b.is_object());
    EXPECT_EQ(a.value("frames", 0), 60);
    a.erase("wall_seconds");
    b.erase("wall_seconds");
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace app
