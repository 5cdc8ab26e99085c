// The program in the browser: the page's query is its command line, and the browser calls each
// frame (requestAnimationFrame through emscripten_set_main_loop_arg) instead of a loop that would
// block the page. The run's report is on the page as window.heapfallReport, updated at each
// level's end, at the run's end and twice a second between (throws, merges and score as they
// come, for the page's tests).
//
// Query keys: bot=1, seed=N, level=N, max-seconds=S, debug-lines=1, analytics=URL (else the
// build's HEAPFALL_WEB_ANALYTICS_URL), store=default|:memory:|PATH (default: the player's
// progress, which the automatic player keeps too here).
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "host/store/SqliteStore.h"
#include "host/store/Store.h"
#include "rules/LevelProgressSaver.h"
#include "rules/StoredKeys.h"

namespace {

// The query's keys as command-line words, one a line (malloc'd, freed by the caller).
// clang-format off
EM_JS(char*, heapfall_query_arguments, (), {
    var words = [];
    var flags = {"bot" : "--bot", "debug-lines" : "--debug-lines"};
    var values = {
        "seed" : "--seed",
        "level" : "--level",
        "max-seconds" : "--max-seconds",
        "analytics" : "--analytics-url",
        "store" : "--store"
    };
    var query = new URLSearchParams(location.search);
    query.forEach(function(value, key) {
        if (flags[key] && value !== "0" && value !== "false") {
            words.push(flags[key]);
        } else if (values[key]) {
            words.push(values[key], value);
        }
    });
    var text = words.join("\n");
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// clang-format on

// clang-format off
EM_JS(void, heapfall_publish_report, (const char* json, int finished), {
    try {
        window.heapfallReport = JSON.parse(UTF8ToString(json));
        window.heapfallReport["finished"] = !!finished;
        window.dispatchEvent(new CustomEvent("heapfallreport", {detail : window.heapfallReport}));
    } catch (e) {
        console.warn("heapfall: unreadable report", e);
    }
});
// clang-format on

// clang-format off
EM_JS(void, heapfall_stopped, (int code), {
    window.heapfallExitCode = code;
    if (code !== 0 && typeof window.heapfallNotice === "function") {
        window.heapfallNotice(
            "Heapfall stopped (see the browser's console). Reload to play again.");
    }
});
// clang-format on

std::vector<std::string> QueryArguments() {
    std::unique_ptr<char, decltype(&std::free)> text(heapfall_query_arguments(), &std::free);
    std::vector<std::string> args;
    std::istringstream lines(text ? text.get() : "");
    for (std::string line; std::getline(lines, line);) {
        args.push_back(line == "default" && !args.empty() && args.back() == "--store"
                           ? host::DefaultStorePath()
                           : line);
    }
    return args;
}

std::unique_ptr<app::GameApp> program;

// Levels past this are not looked for in the progress.
constexpr int kMostLevels = 200;

// The report as --report writes it, with what the store holds: whether this tab saves, the
// levels passed, the accumulated score and the current level.
void Publish(const app::RunReport& report, bool finished) {
    nlohmann::json json = nlohmann::json::parse(report.ToJson());
    host::Store& store = host::Store::Current();
    const auto* file = dynamic_cast<const host::SqliteStore*>(&store);
    nlohmann::json passed = nlohmann::json::array();
    for (int level = 1; level <= kMostLevels; ++level) {
        if (game::LevelProgressSaver::GetLevelPassed(level)) {
            passed.push_back(level);
        }
    }
    const std::string scoreKey(game::StoredKeys::kCurScore);
    json["store"] = {{"saving", file != nullptr && !file->ReadOnly()},
                     {"passed", std::move(passed)},
                     {"score", store.HasKey(scoreKey) ? store.GetInt(scoreKey) : 0},
                     {"level", game::LevelProgressSaver::GetCurrentLevel()}};
    heapfall_publish_report(json.dump().c_str(), finished ? 1 : 0);
}

// Frames between two reports while a run goes on: about half a second at 60 frames a second.
constexpr int kReportEveryFrames = 30;

void RunFrame(void* /*unused*/) {
    static int frames = 0;
    if (program->Frame()) {
        if (++frames % kReportEveryFrames == 0) {
            Publish(program->Report(), false);
        }
        return;  // the browser paces the frames
    }
    emscripten_cancel_main_loop();
    Publish(program->Report(), true);
    heapfall_stopped(program->Finish());
}

}  // namespace

int main() {
    std::vector<std::string> args = QueryArguments();
    const bool hasCollector = std::find(args.begin(), args.end(), "--analytics-url") != args.end();
    if (!hasCollector && *HEAPFALL_WEB_ANALYTICS_URL != '\0') {
        args.insert(args.end(), {"--analytics-url", HEAPFALL_WEB_ANALYTICS_URL});
    }
    // The page is a player's browser profile (or a test's own): the automatic player keeps its
    // progress there too, unless the query names another store.
    const bool bot = std::find(args.begin(), args.end(), "--bot") != args.end();
    if (bot && std::find(args.begin(), args.end(), "--store") == args.end()) {
        args.insert(args.end(), {"--store", host::DefaultStorePath()});
    }
    auto parsed = app::CommandLine::Parse(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "heapfall: %s\n", parsed.error.c_str());
        heapfall_stopped(2);
        return 2;
    }
    program = std::make_unique<app::GameApp>(std::move(parsed.options));
    program->onLevelEnd = [](const app::RunReport& report) { Publish(report, false); };
    if (const std::optional<int> code = program->Start()) {
        heapfall_stopped(*code);
        return *code;
    }
    Publish(program->Report(), false);
    // The program's state outlives main(): the runtime stays up for the frame callbacks.
    emscripten_set_main_loop_arg(&RunFrame, nullptr, 0, 0);
    return 0;
}
