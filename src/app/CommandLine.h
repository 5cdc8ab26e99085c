#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/BotTypes.h"

namespace app {

// The program's options. Parse never exits; the caller prints the error and exits with 2.
struct CommandLine {
    bool headless = false;
    bool bot = false;
    BotTypes botType = BotTypes::Careful;  // which automatic player, with --bot
    bool debugLines = false;
    bool help = false;
    std::optional<int32_t> level;
    uint64_t seed = 1;
    bool seedGiven = false;
    std::optional<double> maxSeconds;
    std::optional<std::string> store;
    std::optional<std::string> dataDir;
    std::optional<std::string> screenshot;
    std::optional<std::string> report;
    std::optional<std::string> record;
    std::optional<std::string> replay;
    std::optional<std::string> analyticsUrl;
    std::optional<std::string> analyticsDb;
    std::optional<std::string> soundLog;
    std::optional<std::pair<int, int>> windowSize;  // --window WxH, in the display's pixels
    bool fullscreen = false;

    // The sides --window accepts, in pixels.
    static constexpr int kMinWindowSide = 100;
    static constexpr int kMaxWindowSide = 16384;

    struct Result;
    static Result Parse(const std::vector<std::string>& args);
    static const char* Usage();
};

struct CommandLine::Result {
    CommandLine options;
    std::string error;  // empty when the arguments were good
};

}  // namespace app
