#pragma once

#include <optional>
#include <string_view>

namespace app {

// The automatic players: the careful one waits for the pile to rest and drops where a merge
// comes; the casual one taps when it feels like it, with a person's reaction time and aim.
enum class BotTypes { Careful, Casual };

inline std::optional<BotTypes> ParseBotType(std::string_view name) {
    if (name == "careful") {
        return BotTypes::Careful;
    }
    if (name == "casual") {
        return BotTypes::Casual;
    }
    return std::nullopt;
}

}  // namespace app
