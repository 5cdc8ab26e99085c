#include <fcntl.h>
#include <gtest/gtest.h>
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
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>

extern char** environ;

// The real windowed program on a private X server, played with real mouse clicks: the window,
// the GL picture, the mapping of clicks into it and the recording all take part. Its frame
// times are real, so this test runs in real time (about half a minute).
namespace app {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool OnPath(const std::string& program) {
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
std::vector<std::string> EnvironmentFor(int display) {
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
std::vector<std::string> WindowedEnvironmentFor(int display) {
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

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    static std::optional<Image> Load(const fs::path& file) {
        int w = 0, h = 0, channels = 0;
        unsigned char* data = stbi_load(file.c_str(), &w, &h, &channels, 3);
        if (!data) {
            return std::nullopt;
        }
        Image image{w, h, std::vector<unsigned char>(data, data + static_cast<size_t>(w) * h * 3)};
        stbi_image_free(data);
        return image;
    }
    std::array<int, 3> At(int x, int y) const {  // origin top left, as the file stores it
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// Below the conveyor's band at the default window size.
constexpr int kBelowConveyorRow = 160;

// The platform's top row: the first row below the conveyor that is mostly wood.
std::optional<int> PlatformTop(const Image& image) {
    for (int y = kBelowConveyorRow; y < image.height; ++y) {
        int wood = 0;
        for (int x = 0; x < image.width; ++x) {
            const auto [r, g, b] = image.At(x, y);
            wood += r > g && g > b && r - b > 40;
        }
        if (wood * 2 > image.width) {
            return y;
        }
    }
    return std::nullopt;
}

// Pixels between the conveyor and the platform that are neither the row's sky (the sky is
// horizontal bands, so a row's most common colour) nor cloud white: the pile.
int PilePixels(const Image& image, int platformTop) {
    int count = 0;
    for (int y = kBelowConveyorRow; y < platformTop; ++y) {
        std::map<std::array<int, 3>, int> seen;
        for (int x = 0; x < image.width; ++x) {
            ++seen[image.At(x, y)];
        }
        const auto sky = std::max_element(seen.begin(), seen.end(), [](auto& a, auto& b) {
                             return a.second < b.second;
                         })->first;
        for (int x = 0; x < image.width; ++x) {
            const auto c = image.At(x, y);
            int diff = 0;
            for (int i = 0; i < 3; ++i) {
                diff = std::max(diff, std::abs(c[i] - sky[i]));
            }
            const bool cloud = std::min({c[0], c[1], c[2]}) >= 230 && c[2] >= c[0];
            count += diff > 24 && !cloud;
        }
    }
    return count;
}

class WindowedPlayTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"}) {
            if (!OnPath(tool)) {
                GTEST_SKIP() << tool << " is not on PATH";
            }
        }
        _dir = fs::temp_directory_path() / ("heapfall-windowed-" + std::to_string(getpid()) + "-" +
                                            std::to_string(std::random_device{}()));
        fs::create_directories(_dir);
    }
    void TearDown() override {
        if (!_dir.empty()) {
            std::error_code ec;
            fs::remove_all(_dir, ec);
        }
    }

    fs::path Path(const std::string& name) const { return _dir / name; }

    // Runs a tool to its end within the timeout; its stdout, or nullopt on failure.
    std::optional<std::string> Tool(const std::vector<std::string>& argv, int display,
                                    Clock::duration timeout) const {
        const fs::path out = Path("tool-out.txt");
        Child tool({argv, EnvironmentFor(display), out, Path("tool-err.txt")});
        if (!tool.Started()) {
            return std::nullopt;
        }
        const auto code = tool.Wait(timeout);
        if (code != 0) {
            return std::nullopt;  // a tool still running is ended by its guard
        }
        return ReadText(out);
    }

    // The game's window id, or empty. A search fails outright when a window it is looking at
    // goes away meanwhile (the GL set-up opens and closes one); it is asked again until the
    // deadline.
    std::string FindWindow(int display) const {
        std::optional<std::string> found;
        for (const auto deadline = Clock::now() + 30s; !found && Clock::now() < deadline;) {
            found = Tool({"xdotool", "search", "--sync", "--name", "^Heapfall$"}, display,
                         deadline - Clock::now());
            if (!found) {
                std::this_thread::sleep_for(100ms);
            }
        }
        return found ? found->substr(0, found->find('\n')) : std::string();
    }

    bool Click(int display, const std::string& window, int x, int y) const {
        return Tool({"xdotool", "mousemove", "--window", window, std::to_string(x),
                     std::to_string(y), "click", "1"},
                    display, 5s)
            .has_value();
    }

    fs::path _dir;
};

TEST_F(WindowedPlayTest, ClicksInTheWindowThrowAndTheRecordingReplaysHeadless) {
    XServer x;
    ASSERT_TRUE(x.Start(Path("xvfb.txt"))) << "Xvfb did not start: " << ReadText(Path("xvfb.txt"));

    const fs::path recording = Path("run.rec"), windowed = Path("a.json"),
                   replayed = Path("b.json"), screenshot = Path("shot.png");
    Child game({{HEAPFALL_BINARY, "--level", "1", "--store", ":memory:", "--analytics-db",
                 ":memory:", "--max-seconds", "25", "--record", recording.string(), "--report",
                 windowed.string(), "--screenshot", screenshot.string()},
                WindowedEnvironmentFor(x.display),
                "/dev/null",
                Path("game-err.txt")});
    ASSERT_TRUE(game.Started());

    const std::string window = FindWindow(x.display);
    ASSERT_FALSE(window.empty()) << "no Heapfall window appeared: "
                                 << ReadText(Path("game-err.txt"))
                                 << ReadText(Path("tool-err.txt"));

    // Level 1 lets the belt throw about every 1-2 s; clicks 2 s apart can each throw.
    constexpr int kClicks = 6;
    std::this_thread::sleep_for(1s);
    for (int i = 0; i < kClicks; ++i) {
        if (i > 0) {
            std::this_thread::sleep_for(2s);
        }
        ASSERT_TRUE(Click(x.display, window, 270, 585))
            << "click " << i << " failed: " << ReadText(Path("tool-err.txt"));
    }

    // 25 s of game time run in about 25 s; the bound is only for a hung program.
    const auto code = game.Wait(90s);
    ASSERT_TRUE(code.has_value()) << "the windowed game did not exit";
    ASSERT_EQ(*code, 0) << ReadText(Path("game-err.txt"));

    auto a = nlohmann::json::parse(ReadText(windowed), nullptr, false);
    ASSERT_TRUE(a.is_object()) << ReadText(windowed);
    const int throws = a.value("throws", 0);
    EXPECT_GE(throws, 2) << a.dump();
    EXPECT_LE(throws, kClicks) << a.dump();
    EXPECT_NEAR(a.value("game_seconds", 0.0), 25.0, 0.2);

    const auto shot = Image::Load(screenshot);
    ASSERT_TRUE(shot.has_value()) << "no readable screenshot";
    EXPECT_EQ(shot->width, 540);
    EXPECT_EQ(shot->height, 1170);
    const auto platform = PlatformTop(*shot);
    ASSERT_TRUE(platform.has_value()) << "no platform in the screenshot";
    // A merge takes up to three pieces away; a lost piece left the platform.
    const int onPile = throws - a.value("lost", 0) - 3 * a.value("merges", 0);
    const int pile = PilePixels(*shot, *platform);
    RecordProperty("throws", throws);
    RecordProperty("pile_pixels", pile);
    if (onPile >= 1) {
        EXPECT_GE(pile, 1500) << "pieces on the pile: " << onPile << ", " << a.dump();
    }

    Child replay({{HEAPFALL_BINARY, "--headless", "--replay", recording.string(), "--report",
                   replayed.string()},
                  EnvironmentFor(-1),
                  "/dev/null",
                  Path("replay-err.txt")});
    const auto replayCode = replay.Wait(60s);
    ASSERT_EQ(replayCode, 0) << ReadText(Path("replay-err.txt"));
    auto b = nlohmann::json::parse(ReadText(replayed), nullptr, false);
    ASSERT_TRUE(b.is_object()) << ReadText(replayed);
    a.erase("wall_seconds");
    b.erase("wall_seconds");
    EXPECT_EQ(a, b);
}

TEST_F(WindowedPlayTest, ThreeLevelsInOneWindowWithClicksOnTheScreensInBetween) {
    XServer x;
    ASSERT_TRUE(x.Start(Path("xvfb.txt"))) << "Xvfb did not start: " << ReadText(Path("xvfb.txt"));
    // The game's data with levels 1 to 3 ending as they start (no point target), so the
    // session's level changes come quickly; the rest plays as shipped.
    const fs::path data = Path("data");
    fs::copy(HEAPFALL_SOURCE_DATA_DIR, data, fs::copy_options::recursive);
    auto levels = nlohmann::json::parse(ReadText(data / "levels.json"));
    for (int i = 0; i < 3; ++i) {
        levels[i]["toLevelEndPoints"] = 0;
    }
    std::ofstream(data / "levels.json") << levels.dump(2);

    const fs::path store = Path("progress.db"), report = Path("r.json");
    Child game({{HEAPFALL_BINARY, "--data", data.string(), "--level", "1", "--store",
                 store.string(), "--analytics-db", ":memory:", "--report", report.string()},
                WindowedEnvironmentFor(x.display),
                "/dev/null",
                Path("game-err.txt")});
    ASSERT_TRUE(game.Started());
    const std::string window = FindWindow(x.display);
    ASSERT_FALSE(window.empty()) << ReadText(Path("game-err.txt"));
    // Each level ends 0.5 s after it starts and shows its screen 0.5 s later; a click there
    // goes on to the next level. Three clicks: levels 1, 2 and 3 won, level 4 playing.
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(2500ms);
        ASSERT_TRUE(Click(x.display, window, 270, 700)) << ReadText(Path("tool-err.txt"));
    }
    std::this_thread::sleep_for(2s);
    ASSERT_FALSE(game.Wait(0s).has_value()) << "the game ended: " << ReadText(Path("game-err.txt"));
    ASSERT_TRUE(Tool({"xdotool", "key", "--window", window, "Escape"}, x.display, 5s));
    const auto code = game.Wait(30s);
    ASSERT_TRUE(code.has_value()) << "Esc did not end the game";
    ASSERT_EQ(*code, 0) << ReadText(Path("game-err.txt"));

    const auto r = nlohmann::json::parse(ReadText(report), nullptr, false);
    ASSERT_TRUE(r.is_object()) << ReadText(report);
    const auto& played = r["levels"];
    ASSERT_EQ(played.size(), 4u) << r.dump();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(played[i].value("level", 0), i + 1) << r.dump();
        EXPECT_EQ(played[i].value("completed", false), i < 3) << r.dump();
    }
    EXPECT_EQ(r.value("level", 0), 4);
}

TEST_F(WindowedPlayTest, TheAutomaticPlayerInAWindowLeavesThePlayersProgressAlone) {
    XServer x;
    ASSERT_TRUE(x.Start(Path("xvfb.txt"))) << "Xvfb did not start: " << ReadText(Path("xvfb.txt"));
    std::vector<std::string> env = WindowedEnvironmentFor(x.display);
    std::erase_if(env, [](const std::string& e) { return e.rfind("XDG_DATA_HOME=", 0) == 0; });
    env.push_back("XDG_DATA_HOME=" + Path("home").string());
    Child game({{HEAPFALL_BINARY, "--bot", "--max-seconds", "4", "--report", Path("r.json")},
                env,
                "/dev/null",
                Path("game-err.txt")});
    const auto code = game.Wait(60s);
    ASSERT_EQ(code, 0) << ReadText(Path("game-err.txt"));
    EXPECT_TRUE(fs::exists(Path("r.json")));
    EXPECT_FALSE(fs::exists(Path("home") / "heapfall")) << "the bot wrote the player's store";
}

TEST_F(WindowedPlayTest, WithoutADisplayItExitsOneUnlessTheOffscreenDriverIsAskedFor) {
    // A desktop session's environment with no display in it (a runtime folder keeps the
    // Wayland client library from a complaint of its own).
    std::vector<std::string> env = WindowedEnvironmentFor(-1);
    std::erase_if(env, [](const std::string& e) {
        return e.rfind("WAYLAND_DISPLAY=", 0) == 0 || e.rfind("XDG_RUNTIME_DIR=", 0) == 0;
    });
    fs::create_directories(Path("run"));
    fs::permissions(Path("run"), fs::perms::owner_all);
    env.push_back("XDG_RUNTIME_DIR=" + Path("run").string());
    const std::vector<std::string> argv{HEAPFALL_BINARY, "--max-seconds", "0.5", "--store",
                                        ":memory:"};
    Child game({argv, env, "/dev/null", Path("err.txt")});
    ASSERT_EQ(game.Wait(60s), 1) << ReadText(Path("err.txt"));
    const std::string err = ReadText(Path("err.txt"));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("heapfall: no display", 0), 0u) << err;

    env.push_back("SDL_VIDEODRIVER=offscreen");
    Child asked({argv, env, "/dev/null", Path("err.txt")});
    EXPECT_EQ(asked.Wait(60s), 0) << ReadText(Path("err.txt"));
}

}  // namespace
}  // namespace app
