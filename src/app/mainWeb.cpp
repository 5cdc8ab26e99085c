// The program in the browser: the page's query is its command line, and the browser calls each
// frame (requestAnimationFrame through emscripten_set_main_loop_arg) instead of a loop that would
// block the page. window.heapfallReport() gives the run's report as it is, and a
// "heapfallreport" event on window brings it at each level's end and at the run's end.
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

// window.heapfallReport(): the report as it is now (the last one once the run is over).
// window.heapfallElement(path): where an interface element is on the screen (null if hidden).
// clang-format off
EM_JS(void, heapfall_expose_report, (), {
    window.heapfallReport = function() {
        return JSON.parse(UTF8ToString(_heapfall_report_json()));
    };
    window.heapfallElement = function(path) {
        var size = lengthBytesUTF8(path) + 1;
        var text = _malloc(size);
        stringToUTF8(path, text, size);
        var json = UTF8ToString(_heapfall_element_json(text));
        _free(text);
        return JSON.parse(json);
    };
});
// clang-format on

// A "heapfallreport" event on window, with the report, at each level's end and the run's end.
// clang-format off
EM_JS(void, heapfall_announce_report, (const char* json), {
    try {
        window.dispatchEvent(new CustomEvent("heapfallreport",
                                             {detail : JSON.parse(UTF8ToString(json))}));
    } catch (e) {
        console.warn("heapfall: unreadable report", e);
    }
});
// clang-format on

// clang-format off
EM_JS(void, heapfall_stopped, (int code), {
    window.heapfallExitCode = code;
    if (code === 0) return;
    if (typeof window.heapfallFail === "function") {
        window.heapfallFail("Heapfall stopped");
    } else if (typeof window.heapfallNotice === "function") {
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

// The run's report once it is over.
std::string finalReport;

// The report as --report writes it, with `finished` and what the store holds: whether this tab
// saves, the levels passed, the accumulated score and the current level.
std::string ReportJson(const app::RunReport& report, bool finished) {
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
    json["finished"] = finished;
    json["store"] = {{"saving", file != nullptr && !file->ReadOnly()},
                     {"passed", std::move(passed)},
                     {"score", store.HasKey(scoreKey) ? store.GetInt(scoreKey) : 0},
                     {"level", game::LevelProgressSaver::GetCurrentLevel()}};
    return json.dump();
}

void RunFrame(void* /*unused*/) {
    if (program->Frame()) {
        return;  // the browser paces the frames
    }
    emscripten_cancel_main_loop();
    finalReport = ReportJson(program->Report(), true);
    const int code = program->Finish();
    program.reset();
    heapfall_announce_report(finalReport.c_str());
    heapfall_stopped(code);
}

}  // namespace

// The page's window.heapfallReport() calls this. The text lasts until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* heapfall_report_json() {
    static std::string text;
    text = program ? ReportJson(program->Report(), false) : finalReport;
    return text.c_str();
}

// The page's window.heapfallElement(path) calls this. The text lasts until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* heapfall_element_json(const char* path) {
    static std::string text;
    text = program && path ? program->ElementOnScreen(path).dump() : "null";
    return text.c_str();
}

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
    program->onLevelEnd = [](const app::RunReport& report) {
        heapfall_announce_report(ReportJson(report, false).c_str());
    };
    if (const std::optional<int> code = program->Start()) {
        program.reset();
        heapfall_stopped(*code);
        return *code;
    }
    heapfall_expose_report();
    // The program's state outlives main(): the runtime stays up for the frame callbacks.
    emscripten_set_main_loop_arg(&RunFrame, nullptr, 0, 0);
    return 0;
}
