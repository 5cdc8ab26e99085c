#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace game {

// Which menu screen is up; None hides them all.
enum class MenuTypes : int32_t {
    LevelChoice = 0,
    Game = 1,
    GameOver = 2,
    LevelEnd = 3,
    None = 4,
};

inline constexpr int32_t kMenuTypeCount = 5;

// Scene data and saved text hold these by name; indexed by value, so keep the order.
inline constexpr std::array<std::string_view, kMenuTypeCount> kMenuTypeNames{
    "LevelChoice", "Game", "GameOver", "LevelEnd", "None",
};

// Empty for a value outside the enumeration.
constexpr std::string_view Name(MenuTypes value) {
    const auto index = static_cast<int32_t>(value);
    return index >= 0 && index < kMenuTypeCount ? kMenuTypeNames[static_cast<std::size_t>(index)]
                                                : std::string_view{};
}

// Exact, case-sensitive match; nullopt for anything else.
constexpr std::optional<MenuTypes> MenuTypeFromName(std::string_view name) {
    for (int32_t index = 0; index < kMenuTypeCount; ++index) {
        if (kMenuTypeNames[static_cast<std::size_t>(index)] == name) {
            return static_cast<MenuTypes>(index);
        }
    }
    return std::nullopt;
}

// Scene data names the value; the loader finds this by argument-dependent lookup.
inline bool ParseEnum(std::string_view name, MenuTypes& value) {
    const auto parsed = MenuTypeFromName(name);
    if (parsed) {
        value = *parsed;
    }
    return parsed.has_value();
}

}  // namespace game
