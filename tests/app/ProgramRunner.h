#pragma once

// Runs the built program as a subprocess, in a scratch directory of its own, with stderr
// captured: the base of the tests that drive `heapfall` from the outside.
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
#include <string_view>
#include <vector>

extern char** environ;

namespace app::test_support {

namespace fs = std::filesystem;

struct RunResult {
    // Stays -1 when the program could not be started or was ended by a signal; a real exit status
    // lies in 0 to 255, so the two cannot be confused.
    int exitCode = -1;
    std::string err;
};

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// the same to the caller.
inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline size_t Lines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

class ProgramRunner : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart, the random number the
        // tests within one process.
        _dir = fs::temp_directory_path() / ("heapfall-program-" + std::to_string(getpid()) + "-" +
                                            std::to_string(std::random_device{}()));
        fs::create_directories(_dir);
    }
    void TearDown() override {
        // With an error code passed in, a failed removal is ignored instead of throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }

    fs::path Path(const std::string& name) const { return _dir / name; }

    // Whether RunUnprivileged can drop root's power over file permissions here.
    static bool CanRunUnprivileged() { return geteuid() != 0 || access(kSetpriv, X_OK) == 0; }

    // As Run, but as a user whose file permissions hold (root ignores them): as root, the
    // program runs as nobody. Check CanRunUnprivileged first.
    RunResult RunUnprivileged(const std::vector<std::string>& args) const {
        if (geteuid() != 0) {
            return Run(args);
        }
        return Run(args, {},
                   {kSetpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"});
    }

    // `environment` adds NAME=value entries to this process's environment for the run;
    // `prefix` runs the program through another (a user switch).
    RunResult Run(const std::vector<std::string>& args,
                  const std::vector<std::string>& environment = {},
                  const std::vector<std::string>& prefix = {}) const {
        const std::string errFile = Path("stderr.txt").string();
        std::vector<std::string> argv(prefix);
        argv.push_back(HEAPFALL_BINARY);
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargs;
        for (auto& a : argv) {
            cargs.push_back(a.data());
        }
        cargs.push_back(nullptr);

        std::vector<std::string> envStrings(environment);
        for (char** e = environ; *e != nullptr; ++e) {
            // Runs never send analytics to a collector the developer's shell names.
            if (!std::string_view(*e).starts_with("HEAPFALL_ANALYTICS_URL=")) {
                envStrings.emplace_back(*e);
            }
        }
        std::vector<char*> env;
        for (auto& e : envStrings) {
            env.push_back(e.data());
        }
        env.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addchdir_np(&actions, _dir.c_str());
        pid_t pid = 0;
        const int spawned =
            posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, cargs.data(), env.data());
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

    // Parsing does not throw: missing or malformed text gives a discarded value, for which
    // is_object() is false.
    nlohmann::json Report(const std::string& name) const {
        return nlohmann::json::parse(ReadText(Path(name)), nullptr, false);
    }

private:
    static constexpr const char* kSetpriv = "/usr/bin/setpriv";
    fs::path _dir;
};

}  // namespace app::test_support
