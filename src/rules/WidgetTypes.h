#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace game {

// Pop-up widgets shown over the game screen.
enum class WidgetTypes : int32_t {
    Prize = 0,
    Pause = 1,
};

inline constexpr int32_t kWidgetTypeCount = 2;

// Scene data and saved text hold these by name; indexed by value, so keep the order.
inline constexpr std::array<std::string_view, kWidgetTypeCount> kWidgetTypeNames{
    "Prize",
    "Pause",
};

// Empty for a value outside the enumeration.
constexpr std::string_view Name(WidgetTypes value) {
    const auto index = static_cast<int32_t>(value);
    return index >= 0 && index < kWidgetTypeCount
               ? kWidgetTypeNames[static_cast<std::size_t>(index)]
               : std::string_view{};
}

// Exact, case-sensitive match; nullopt for anything else.
constexpr std::optional<WidgetTypes> WidgetTypeFromName(std::string_view name) {
    for (int32_t index = 0; index < kWidgetTypeCount; ++index) {
        if (kWidgetTypeNames[static_cast<std::size_t>(index)] == name) {
            return static_cast<WidgetTypes>(index);
        }
    }
    return std::nullopt;
}

// Scene data names the value; the loader finds this by argument-dependent lookup.
inline bool ParseEnum(std::string_view name, WidgetTypes& value) {
    const auto parsed = WidgetTypeFromName(name);
    if (parsed) {
        value = *parsed;
    }
    return parsed.has_value();
}

}  // namespace game
