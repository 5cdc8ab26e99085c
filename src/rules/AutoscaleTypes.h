#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace game {

// Which screen dimension a UI element scales with.
enum class AutoscaleTypes : int32_t {
    Width = 0,
    Height = 1,
    All = 2,
};

inline constexpr int32_t kAutoscaleTypeCount = 3;

// Scene data and saved text hold these by name; indexed by value, so keep the order.
inline constexpr std::array<std::string_view, kAutoscaleTypeCount> kAutoscaleTypeNames{
    "Width",
    "Height",
    "All",
};

// Empty for a value outside the enumeration.
constexpr std::string_view Name(AutoscaleTypes value) {
    const auto index = static_cast<int32_t>(value);
    return index >= 0 && index < kAutoscaleTypeCount
               ? kAutoscaleTypeNames[static_cast<std::size_t>(index)]
               : std::string_view{};
}

// Exact, case-sensitive match; nullopt for anything else.
constexpr std::optional<AutoscaleTypes> AutoscaleTypeFromName(std::string_view name) {
    for (int32_t index = 0; index < kAutoscaleTypeCount; ++index) {
        if (kAutoscaleTypeNames[static_cast<std::size_t>(index)] == name) {
            return static_cast<AutoscaleTypes>(index);
        }
    }
    return std::nullopt;
}

// Scene data names the value; the loader finds this by argument-dependent lookup.
inline bool ParseEnum(std::string_view name, AutoscaleTypes& value) {
    const auto parsed = AutoscaleTypeFromName(name);
    if (parsed) {
        value = *parsed;
    }
    return parsed.has_value();
}

}  // namespace game
