#pragma once

// Running the real windowed program on a private X server: child processes that are always
// reaped, the environment they get, and an Xvfb on a display of its own.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace app::xvfb {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// The environment with DISPLAY pointing at our server and nothing that picks another driver.
inline std::vector<std::string> EnvironmentFor(int display) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("SDL_VIDEODRIVER=", 0) != 0 &&
            entry.rfind("XAUTHORITY=", 0) != 0) {
            env.push_back(entry);
        }
    }
    if (display >= 0) {
        env.push_back("DISPLAY=:" + std::to_string(display));
    }
    return env;
}

// For the windowed program: the GL driver and D-Bus (through SDL) keep a few allocations to
// exit, some in driver modules already unloaded, which a leak check can neither name nor tell
// from ours. Our windowed code's leaks are checked in process by the render tests, where the
// driver stays loaded.
inline std::vector<std::string> WindowedEnvironmentFor(int display) {
    std::vector<std::string> env = EnvironmentFor(display);
    auto asan = std::find_if(env.begin(), env.end(),
                             [](const std::string& e) { return e.rfind("ASAN_OPTIONS=", 0) == 0; });
    if (asan == env.end()) {
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
    } else {
        *asan += ":detect_leaks=0";
    }
    return env;
}

// A child process; one still running is ended (TERM, then KILL) and reaped on destruction,
// so no exit path of a test leaves it behind.
class Child {
public:
    struct Launch {
        std::vector<std::string> argv;
        std::vector<std::string> env;
        fs::path out = "/dev/null";
        fs::path err = "/dev/null";
        int passFd = -1;  // given to the child as fd 3
    };

    Child() = default;
    explicit Child(const Launch& launch) {
        std::vector<std::string> argv = launch.argv;
        std::vector<std::string> env = launch.env;
        std::vector<char*> cargs, cenv;
        for (auto& a : argv) {
            cargs.push_back(a.data());
        }
        cargs.push_back(nullptr);
        for (auto& e : env) {
            cenv.push_back(e.data());
        }
        cenv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, launch.out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, launch.err.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (launch.passFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, launch.passFd, 3);
        }
        // posix_spawnp searches PATH for Xvfb and xdotool.
        if (posix_spawnp(&_pid, cargs[0], &actions, nullptr, cargs.data(), cenv.data()) != 0) {
            _pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { Stop(); }
    Child(Child&& other) noexcept : _pid(std::exchange(other._pid, -1)) {}
    Child& operator=(Child&& other) noexcept {
        if (this != &other) {
            Stop();
            _pid = std::exchange(other._pid, -1);
        }
        return *this;
    }

    bool Started() const { return _pid > 0; }

    // The exit code once the child has exited within the timeout (-1 for a signal); nullopt
    // while it still runs.
    std::optional<int> Wait(Clock::duration timeout) {
        const auto deadline = Clock::now() + timeout;
        while (_pid > 0) {
            int status = 0;
            const pid_t got = waitpid(_pid, &status, WNOHANG);
            if (got == _pid) {
                _pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (got < 0 || Clock::now() >= deadline) {
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }

    void Stop() {
        if (_pid <= 0) {
            return;
        }
        kill(_pid, SIGTERM);
        if (!Wait(3s)) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
        _pid = -1;
    }

private:
    pid_t _pid = -1;
};

class Fd {
public:
    explicit Fd(int fd = -1) : _fd(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return _fd; }
    int Release() { return std::exchange(_fd, -1); }
    void Close() {
        if (_fd >= 0) {
            close(_fd);
            _fd = -1;
        }
    }

private:
    int _fd;
};

// Xvfb on a display of its own, picked from our pid and moved on while taken. Xvfb writes
// its display number to fd 3 once it accepts connections, and exits without a word when the
// display is someone else's.
struct XServer {
    Child process;
    int display = -1;
    // Kept open while the server runs: it writes its number again when it resets, and a
    // write nobody reads ends it ("Cannot write display number").
    std::optional<Fd> numberPipe;

    bool Start(const fs::path& log) {
        const int base = 100 + static_cast<int>(getpid() % 800);
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int n = base + attempt * 7;
            if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
                continue;
            }
            std::array<int, 2> fds{};
            if (pipe2(fds.data(), O_CLOEXEC) != 0) {
                return false;
            }
            Fd readEnd(fds[0]), writeEnd(fds[1]);
            Child server({{"Xvfb", ":" + std::to_string(n), "-screen", "0", "1280x1400x24",
                           "-nolisten", "tcp", "-displayfd", "3"},
                          EnvironmentFor(-1),
                          "/dev/null",
                          log,
                          writeEnd.Get()});
            writeEnd.Close();
            if (!server.Started()) {
                return false;
            }
            pollfd p{readEnd.Get(), POLLIN, 0};
            char text[16] = {};
            if (poll(&p, 1, 10000) == 1 && read(readEnd.Get(), text, sizeof text - 1) > 0) {
                process = std::move(server);
                display = n;
                numberPipe.emplace(readEnd.Release());
                return true;
            }
            // No number: the display was taken (the server exits) or it hung (ended here).
        }
        return false;
    }
};

}  // namespace app::xvfb
