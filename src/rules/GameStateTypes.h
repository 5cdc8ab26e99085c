#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace game {

// Whether play is running. "Stoped" is spelled as saved data spells it.
enum class GameStateTypes : int32_t {
    Started = 0,
    Stoped = 1,
    Paused = 2,
};

inline constexpr int32_t kGameStateTypeCount = 3;

// Scene data and saved text hold these by name; indexed by value, so keep the order.
inline constexpr std::array<std::string_view, kGameStateTypeCount> kGameStateTypeNames{
    "Started",
    "Stoped",
    "Paused",
};

// Empty for a value outside the enumeration.
constexpr std::string_view Name(GameStateTypes value) {
    const auto index = static_cast<int32_t>(value);
    return index >= 0 && index < kGameStateTypeCount
               ? kGameStateTypeNames[static_cast<std::size_t>(index)]
               : std::string_view{};
}

// Exact, case-sensitive match; nullopt for anything else.
constexpr std::optional<GameStateTypes> GameStateTypeFromName(std::string_view name) {
    for (int32_t index = 0; index < kGameStateTypeCount; ++index) {
        if (kGameStateTypeNames[static_cast<std::size_t>(index)] == name) {
            return static_cast<GameStateTypes>(index);
        }
    }
    return std::nullopt;
}

// Scene data names the value; the loader finds this by argument-dependent lookup.
inline bool ParseEnum(std::string_view name, GameStateTypes& value) {
    const auto parsed = GameStateTypeFromName(name);
    if (parsed) {
        value = *parsed;
    }
    return parsed.has_value();
}

}  // namespace game
