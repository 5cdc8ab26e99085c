#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "rules/RunStats.h"

namespace app {

// Summary of one run, written as JSON by --report: totals over the run, `level` the last one
// played, and one entry per level played, in order (a level still running at the end of the
// run counts up to it).
struct RunReport {
    int32_t level = 0;
    bool endless = false;
    bool completed = false;
    bool gameOver = false;
    int32_t score = 0;
    int32_t throws = 0;
    int32_t merges = 0;
    int32_t lost = 0;
    game::SpecialCounts specials;  // special pieces that went off
    std::map<int32_t, int32_t> mergesBySize;
    uint64_t frames = 0;
    double gameSeconds = 0;
    double wallSeconds = 0;
    double mergeGapMax = 0;
    double botSeconds = 0;  // of wallSeconds, the time the automatic player took to decide
    std::vector<game::RunStats::Level> levels;
    nlohmann::json framesShown;  // FrameLog's summary of a windowed run; null headless

    std::string ToJson() const;
};

// The game's version, as it reports itself to analytics.
const char* GameVersion();

// Where the scene data is when --data is not given: beside the installed program, else the
// source tree it was built from.
std::filesystem::path DefaultDataDir();

// The program: reads the data, sets up the store and the scene, runs the frame loop headless
// or in a window, and writes the report. Exit codes: 0 for a clean run, 2 for bad arguments or
// bad data, 1 when the machine cannot run it (no window, unwritable report).
//
// Run() is the whole program on the desktop. A platform whose frames the system calls (the
// browser) calls Start() once, Frame() from each frame callback until it returns false, then
// Finish().
class GameApp {
public:
    explicit GameApp(CommandLine options);
    ~GameApp();
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    int Run();

    // Everything before the first frame; the exit code when the run cannot start.
    std::optional<int> Start();
    // One frame of the run (a window paces its pictures to the display itself); false once the
    // run is over.
    bool Frame();
    // After the last frame: ends the scene, saves the store, writes the report; the exit code.
    int Finish();

    // The run's report so far.
    RunReport Report() const;
    // Where an interface element (a scene path such as "UI/Game/PauseButton") is on the
    // screen this frame, as a JSON object: its rectangle (x0, y0, x1, y1 in screen pixels from
    // the bottom left) and the screen's size; null when it is not shown.
    nlohmann::json ElementOnScreen(const std::string& path) const;
    // Called after the frame in which a level ended, with the report up to it.
    std::function<void(const RunReport&)> onLevelEnd;

private:
    struct Session;
    void SaveScreenshot();
    // Presses the pause button, where the game in play shows one; false where there is none.
    bool PressPause();
    // Presses the pause card's Resume while the card is up; false where it is not.
    bool PressResume();

    CommandLine _options;
    std::unique_ptr<Session> _session;
};

}  // namespace app
