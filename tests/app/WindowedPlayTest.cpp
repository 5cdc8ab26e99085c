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
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "XvfbSession.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "StoredInt.h"
#include "app/GameComponents.h"
#include "host/HostComponents.h"
#include "host/store/SqliteStore.h"
#include "host/testing/HeadlessContext.h"
#include "host/ui/UiLayout.h"
#include "presentation/SoundController.h"
#include "rules/EventController.h"
#include "rules/GameData.h"
#include "ui/MenuController.h"

// The real windowed program on a private X server, played with real mouse clicks: the window,
// the GL picture, the mapping of clicks into it and the recording all take part. Its frame
// times are real, so this test runs in real time (about half a minute).
namespace app {
namespace {

using namespace app::xvfb;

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

// The default window's size; the Xvfb screen below is large enough for it.
constexpr int kWindowWidth = 540, kWindowHeight = 1170;

// Where buttons of the scene data in `data` are in the default window (origin top left), each
// with its screen open: laid out by the game's own code, headless, at the window's size.
std::map<std::string, std::array<int, 2>> ButtonSpots(
    const fs::path& data, const std::vector<std::pair<game::MenuTypes, std::string>>& buttons) {
    host::RegisterHostComponents();
    RegisterGameComponents();
    std::map<std::string, std::array<int, 2>> spots;
    {
        host::HeadlessContext ctx({.screen = {kWindowWidth, kWindowHeight}});
        ctx.LoadData(data);
        ctx.Step(1);
        for (const auto& [menu, path] : buttons) {
            game::MenuController::instance->ShowMenu(menu);
            ctx.StepSeconds(1.0f);
            const host::SceneObject* button = ctx.Scene().Find(path);
            const auto rect = button ? host::UiLayout::ScreenRect(*button) : std::nullopt;
            if (!rect) {
                ADD_FAILURE() << "no button " << path;
                continue;
            }
            spots[path] = {static_cast<int>((rect->x + rect->z) * 0.5f),
                           kWindowHeight - static_cast<int>((rect->y + rect->w) * 0.5f)};
        }
    }
    game::GameData::ResetForTests();
    game::EventController::ResetForTests();
    return spots;
}

// A store file holding these integers, as the game would have written them.
void WriteStore(const fs::path& file, const std::map<std::string, int32_t>& values) {
    std::string warning;
    auto store = host::SqliteStore::Open(file.string(), &warning);
    ASSERT_TRUE(store) << warning;
    for (const auto& [key, value] : values) {
        store->SetInt(key, value);
    }
    store->Commit();
}

// Where the tests keep the pictures they take, for people to look at after a run.
fs::path ArtefactDir() {
    const fs::path dir = HEAPFALL_ARTEFACT_DIR;
    fs::create_directories(dir);
    return dir;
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
    // The windowed run's frames took what the machine gave them; the game itself is the same.
    EXPECT_GT(a["frames_shown"]["frames"], 0) << a.dump();
    EXPECT_FALSE(b.contains("frames_shown")) << "headless: no frame shown";
    for (const char* wall : {"wall_seconds", "frames_shown"}) {
        a.erase(wall);
        b.erase(wall);
    }
    EXPECT_EQ(a, b);
}

TEST_F(WindowedPlayTest, ClicksOnTheScreensButtonsStartLevelOneAndGoOnThroughThreeLevels) {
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
    const std::string levelOne = "UI/LevelChoice/Content/LevelsCard/Level1";
    const std::string next = "UI/LevelEnd/Card/NextButton";
    const std::string soundSwitch = "UI/LevelChoice/SoundButton";
    const auto spots = ButtonSpots(data, {{game::MenuTypes::LevelChoice, levelOne},
                                          {game::MenuTypes::LevelChoice, soundSwitch},
                                          {game::MenuTypes::LevelEnd, next}});
    ASSERT_EQ(spots.size(), 3u);

    // Level 1 passed before: the game opens on the level choice.
    const fs::path store = Path("progress.db"), report = Path("r.json");
    ASSERT_NO_FATAL_FAILURE(WriteStore(store, {{"1", 1}}));
    // The player's settings in a folder of our own.
    std::vector<std::string> env = WindowedEnvironmentFor(x.display);
    std::erase_if(env, [](const std::string& e) { return e.starts_with("XDG_CONFIG_HOME="); });
    env.push_back("XDG_CONFIG_HOME=" + Path("config").string());
    Child game({{HEAPFALL_BINARY, "--data", data.string(), "--store", store.string(),
                 "--analytics-db", ":memory:", "--report", report.string()},
                env,
                "/dev/null",
                Path("game-err.txt")});
    ASSERT_TRUE(game.Started());
    const std::string window = FindWindow(x.display);
    ASSERT_FALSE(window.empty()) << ReadText(Path("game-err.txt"));
    auto click = [&](const std::string& button) {
        const auto& [cx, cy] = spots.at(button);
        return Click(x.display, window, cx, cy);
    };
    // Clicks the button until the game has started `level` (the store holds the level started
    // last); a click before the button's screen is open, on a slow machine, does nothing.
    auto pressUntil = [&](const std::string& button, int level) {
        for (const auto deadline = Clock::now() + 30s; Clock::now() < deadline;) {
            if (!click(button)) {
                return false;
            }
            for (const auto wait = Clock::now() + 2s; Clock::now() < wait;) {
                if (test_support::StoredInt(store, "curLevel") == level) {
                    return true;
                }
                std::this_thread::sleep_for(100ms);
            }
        }
        return false;
    };
    auto stuck = [&] {
        return "the store's level: " +
               std::to_string(test_support::StoredInt(store, "curLevel").value_or(0)) + "; " +
               ReadText(Path("tool-err.txt")) + ReadText(Path("game-err.txt"));
    };
    // The sound switch first: the choice is in the settings file as soon as it is made.
    const fs::path settings = Path("config/heapfall/settings.json");
    auto soundOff = [&] {
        const auto value = nlohmann::json::parse(ReadText(settings), nullptr, false);
        return value.is_object() && value.value("soundOn", true) == false;
    };
    bool off = false;
    for (const auto deadline = Clock::now() + 30s; !off && Clock::now() < deadline;) {
        ASSERT_TRUE(click(soundSwitch)) << stuck();
        for (const auto wait = Clock::now() + 2s; !off && Clock::now() < wait;) {
            std::this_thread::sleep_for(100ms);
            off = soundOff();
        }
    }
    ASSERT_TRUE(off) << "the sound switch did not turn the sound off: " << stuck();
    ASSERT_TRUE(pressUntil(levelOne, 1)) << stuck();
    // Each level ends 0.5 s after it starts and shows its screen 0.5 s later; Next goes on.
    // Three presses: levels 1, 2 and 3 won, level 4 playing.
    for (int level = 2; level <= 4; ++level) {
        ASSERT_TRUE(pressUntil(next, level)) << "level " << level << ": " << stuck();
    }
    std::this_thread::sleep_for(1s);
    ASSERT_FALSE(game.Wait(0s).has_value()) << "the game ended: " << ReadText(Path("game-err.txt"));
    // Esc in play opens the pause card; Esc on the card quits.
    ASSERT_TRUE(Tool({"xdotool", "key", "--window", window, "Escape"}, x.display, 5s));
    ASSERT_FALSE(game.Wait(2s).has_value()) << "the first Esc ended the game";
    ASSERT_TRUE(Tool({"xdotool", "key", "--window", window, "Escape"}, x.display, 5s));
    const auto code = game.Wait(30s);
    ASSERT_TRUE(code.has_value()) << "the second Esc did not end the game";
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
    EXPECT_TRUE(soundOff()) << "the other presses left the sound off";
}

// The level choice, the HUD in play and the level end as the window shows them, kept as
// pictures for people to look at; the buttons and the bar are where the layout puts them.
TEST_F(WindowedPlayTest, ScreenshotsOfTheLevelChoiceTheHudInPlayAndTheLevelEnd) {
    XServer x;
    ASSERT_TRUE(x.Start(Path("xvfb.txt"))) << "Xvfb did not start: " << ReadText(Path("xvfb.txt"));
    auto run = [&](const std::vector<std::string>& args, const std::string& name) {
        std::vector<std::string> argv{HEAPFALL_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        Child game({argv, WindowedEnvironmentFor(x.display), "/dev/null", Path(name + "-err.txt")});
        const auto code = game.Wait(120s);
        EXPECT_EQ(code, 0) << ReadText(Path(name + "-err.txt"));
    };
    // Level 1 ends at 600 points: the automatic player gets there within half a minute.
    const fs::path data = Path("data");
    fs::copy(HEAPFALL_SOURCE_DATA_DIR, data, fs::copy_options::recursive);
    auto levels = nlohmann::json::parse(ReadText(data / "levels.json"));
    levels[0]["toLevelEndPoints"] = 600;
    std::ofstream(data / "levels.json") << levels.dump(2);

    // The level choice after six levels, the prize already shown.
    const fs::path store = Path("progress.db");
    ASSERT_NO_FATAL_FAILURE(WriteStore(store, {{"1", 1},
                                               {"2", 1},
                                               {"3", 1},
                                               {"4", 1},
                                               {"5", 1},
                                               {"6", 1},
                                               {"curScore", 25200},
                                               {"prizeEndless", 1}}));
    const fs::path choice = ArtefactDir() / "level-choice.png";
    run({"--data", data.string(), "--store", store.string(), "--analytics-db",
         ":memory:", "--max-seconds", "1.5", "--screenshot", choice.string()},
        "choice");

    // A headless game of level 1 played again in the window: once to shortly before its end
    // (the HUD), once to its end (the run stops 1 s after it, on the level-end screen).
    const fs::path recording = Path("level1.rec"), played = Path("level1.json");
    Child headless({{HEAPFALL_BINARY, "--headless", "--bot", "--level", "1", "--data",
                     data.string(), "--record", recording.string(), "--report", played.string()},
                    EnvironmentFor(-1),
                    "/dev/null",
                    Path("headless-err.txt")});
    ASSERT_EQ(headless.Wait(120s), 0) << ReadText(Path("headless-err.txt"));
    const auto report = nlohmann::json::parse(ReadText(played), nullptr, false);
    ASSERT_TRUE(report.is_object() && report.value("completed", false)) << ReadText(played);
    const double ended = report["levels"][0].value("game_seconds", 0.0);
    const fs::path hud = ArtefactDir() / "hud-in-play.png", end = ArtefactDir() / "level-end.png";
    run({"--replay", recording.string(), "--data", data.string(), "--max-seconds",
         std::to_string(ended - 0.3), "--screenshot", hud.string()},
        "hud");
    run({"--replay", recording.string(), "--data", data.string(), "--screenshot", end.string()},
        "end");

    const auto spots = ButtonSpots(
        data, {{game::MenuTypes::LevelChoice, "UI/LevelChoice/Content/LevelsCard/Level7"},
               {game::MenuTypes::LevelChoice, "UI/LevelChoice/Content/LevelsCard/Level8"},
               {game::MenuTypes::Game, "UI/Game/Hud/SimpleBlock/NextBadge"},
               {game::MenuTypes::LevelEnd, "UI/LevelEnd/Card/NextButton"}});
    ASSERT_EQ(spots.size(), 4u);
    auto colourAt = [&](const fs::path& file, const std::string& button, int dx = 0) {
        const auto image = Image::Load(file);
        EXPECT_TRUE(image.has_value()) << file;
        if (!image) {
            return std::array<int, 3>{};
        }
        EXPECT_EQ(image->width, kWindowWidth);
        EXPECT_EQ(image->height, kWindowHeight);
        const auto& [bx, by] = spots.at(button);
        return image->At(bx + dx, by);
    };
    // Level 7 opens by the score: an orange tile; level 8 waits for level 7: a grey one.
    // Both looked at beside the middle, where the number or the lock picture is.
    const auto open = colourAt(choice, "UI/LevelChoice/Content/LevelsCard/Level7", -28);
    EXPECT_GT(open[0], open[2] + 80) << "an open tile is orange";
    const auto locked = colourAt(choice, "UI/LevelChoice/Content/LevelsCard/Level8", -28);
    EXPECT_LT(std::abs(locked[0] - locked[2]), 40) << "a locked tile is grey";
    // The HUD's next-level badge is blue-grey, the Next button green.
    const auto badge = colourAt(hud, "UI/Game/Hud/SimpleBlock/NextBadge");
    EXPECT_GT(badge[2], badge[0]) << "the HUD is up";
    // Beside its label: at the render scale's lowest step the label is scaled with the world.
    const auto green = colourAt(end, "UI/LevelEnd/Card/NextButton", -100);
    EXPECT_GT(green[1], green[0] + 60) << "the level-end screen is up";
    RecordProperty("screenshots", ArtefactDir().string());
}

// Esc in play opens the pause card and a second Esc quits; a window hidden in play comes back
// with the card up, so a single Esc then quits.
// Each step waits for the game to show it has done what the last asked, never for a set time:
// on a loaded machine a frame can take longer than any pause a test would allow. The game's
// sound log tells: a throw (only in play) and a button's press (Esc or a hiding pressing the
// pause button).
TEST_F(WindowedPlayTest, EscPausesBeforeItQuitsAndAHiddenWindowComesBackPaused) {
    XServer x;
    ASSERT_TRUE(x.Start(Path("xvfb.txt"))) << "Xvfb did not start: " << ReadText(Path("xvfb.txt"));
    constexpr std::string_view kThrow = game::SoundController::kThrow;
    constexpr std::string_view kButton = game::SoundController::kButton;
    auto heard = [&](const std::string& name, std::string_view sound) {
        return ReadText(Path(name + ".jsonl")).find("\"sound\":\"" + std::string(sound) + "\"") !=
               std::string::npos;
    };
    // Until `done`; false when the game ended first or a hung program's bound passed.
    auto until = [&](Child& game, const std::function<bool()>& done) {
        for (const auto deadline = Clock::now() + 60s; Clock::now() < deadline;) {
            if (done()) {
                return true;
            }
            if (game.Wait(50ms).has_value()) {
                return false;
            }
        }
        return done();
    };
    // A game in play on level 2: the playfield clicked until a piece is thrown.
    auto play = [&](const std::string& name, std::string* window) {
        auto game = std::make_unique<Child>(Child::Launch{
            {HEAPFALL_BINARY, "--level", "2", "--store", Path(name + ".db").string(),
             "--analytics-db", ":memory:", "--sound-log", Path(name + ".jsonl").string()},
            WindowedEnvironmentFor(x.display),
            "/dev/null",
            Path(name + "-err.txt")});
        *window = FindWindow(x.display);
        if (window->empty()) {
            ADD_FAILURE() << "no window: " << ReadText(Path(name + "-err.txt"));
            return game;
        }
        for (const auto deadline = Clock::now() + 60s;
             !heard(name, kThrow) && Clock::now() < deadline;) {
            EXPECT_TRUE(Click(x.display, *window, kWindowWidth / 2, kWindowHeight / 2));
            const auto look = Clock::now() + 1s;
            until(*game, [&] { return heard(name, kThrow) || Clock::now() >= look; });
        }
        EXPECT_TRUE(heard(name, kThrow)) << "no throw: " << ReadText(Path(name + "-err.txt"));
        return game;
    };
    auto key = [&](const std::string& window) {
        return Tool({"xdotool", "key", "--window", window, "Escape"}, x.display, 5s).has_value();
    };
    auto paused = [&](Child& game, const std::string& name) {
        return until(game, [&] { return heard(name, kButton); });
    };
    {
        std::string window;
        auto game = play("esc", &window);
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(key(window));
        EXPECT_TRUE(paused(*game, "esc")) << "the first Esc did not press the pause button";
        ASSERT_FALSE(game->Wait(0s).has_value()) << "the first Esc ended the game";
        ASSERT_TRUE(key(window));
        EXPECT_EQ(game->Wait(30s), 0) << "the second Esc did not end the game";
    }
    {
        // Hidden and shown again at once: the game may see both in one frame.
        std::string window;
        auto game = play("hidden", &window);
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(
            Tool({"xdotool", "windowunmap", "--sync", window, "windowmap", "--sync", window},
                 x.display, 5s));
        EXPECT_TRUE(paused(*game, "hidden")) << "the hiding did not pause the game";
        ASSERT_TRUE(key(window));
        EXPECT_EQ(game->Wait(30s), 0) << "the card was not up after the window came back";
    }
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
