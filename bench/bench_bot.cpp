// How fast the automatic players play: the built program runs headless levels 1 to 14 with
// each player over a few seeds, one run at a time, and its reports give each run's game time,
// its wall time (the frame loop, from the scene's set-up to its end) and the part of it the
// player took to decide (a timer around its after-frame call); this program also times each
// whole process, from its spawn to its exit (loading, data checks, set-up and writing the
// report included). Prints, per level and player, game time over the loop's wall time and
// over the whole process's, and the player's share of the loop, then the same over all runs
// and the slowest run.
//
//   bench_bot [--seeds N] [--max-seconds S]     (defaults 3 and 600)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>

#include "Spawn.h"

namespace {

struct Sum {
    double game = 0, wall = 0, process = 0, bot = 0;
    double slowest = 1e300;  // the lowest game / wall of one run
    void Add(const Sum& o) {
        game += o.game;
        wall += o.wall;
        process += o.process;
        bot += o.bot;
        slowest = std::min(slowest, o.slowest);
    }
};

int Main(int argc, char** argv) {
    int seeds = 3;
    std::string maxSeconds = "600";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seeds") == 0 && i + 1 < argc) {
            seeds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--max-seconds") == 0 && i + 1 < argc) {
            maxSeconds = argv[++i];
        } else {
            throw std::runtime_error(std::string("unknown argument ") + argv[i]);
        }
    }
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::filesystem::path program = self.parent_path() / "heapfall";
    if (!std::filesystem::exists(program)) {
        throw std::runtime_error("no " + program.string() + "; build the heapfall target first");
    }
    const std::string report =
        (std::filesystem::temp_directory_path() / ("bench-bot-" + std::to_string(getpid())))
            .string();

    std::printf("bot bench: %s headless, %d seeds per level and player, %u hardware threads\n",
                program.c_str(), seeds, std::thread::hardware_concurrency());
    std::printf("%5s %-8s %9s %8s %9s %9s %12s %6s\n", "level", "player", "game s", "wall s",
                "game/wall", "process s", "game/process", "bot");
    Sum all;
    for (int level = 1; level <= 14; ++level) {
        for (const char* player : {"careful", "casual"}) {
            Sum sum;
            for (int seed = 1; seed <= seeds; ++seed) {
                const auto spawned = std::chrono::steady_clock::now();
                const int code =
                    bench::Spawn({program.string(), "--headless", "--bot", player, "--level",
                                  std::to_string(level), "--seed", std::to_string(seed),
                                  "--max-seconds", maxSeconds, "--report", report},
                                 "/dev/null");
                const double process =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - spawned)
                        .count();
                if (code != 0) {
                    throw std::runtime_error("level " + std::to_string(level) + " " + player +
                                             " seed " + std::to_string(seed) + " exited " +
                                             std::to_string(code));
                }
                const auto r = nlohmann::json::parse(bench::ReadText(report));
                Sum run;
                run.game = r.at("game_seconds").get<double>();
                run.wall = r.at("wall_seconds").get<double>();
                run.bot = r.at("bot_seconds").get<double>();
                run.process = process;
                run.slowest = run.game / std::max(run.wall, 1e-9);
                sum.Add(run);
            }
            std::printf("%5d %-8s %9.0f %8.3f %9.0f %9.3f %12.0f %5.1f%%\n", level, player,
                        sum.game, sum.wall, sum.game / sum.wall, sum.process,
                        sum.game / sum.process, 100 * sum.bot / sum.wall);
            all.Add(sum);
        }
    }
    std::filesystem::remove(report);
    std::printf(
        "all runs: %.0f game s in %.2f wall s of frame loop: game/wall %.0f, slowest run %.0f; "
        "in %.2f s of whole processes: game/process %.0f; the bot took %.1f%% of the loop\n",
        all.game, all.wall, all.game / all.wall, all.slowest, all.process, all.game / all.process,
        100 * all.bot / all.wall);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Main(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_bot: %s\n", e.what());
        return 1;
    }
}
