#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace game {

// Kinds of piece that drop onto the heap. A piece is named after its type plus a running
// number ("Sword0"), so the names are data: spelling ("Dinamit") and order must not change.
enum class ObjectTypes : int32_t {
    BankIron = 0,
    BottlePlastic = 1,
    BottleGlass = 2,
    HealthPack = 3,
    Sword = 4,
    Pan = 5,
    Chocolate = 6,
    Toolbox = 7,
    Coffee = 8,
    AmmoBox = 9,
    PaintBank = 10,
    Gasoline = 11,
    Beer = 12,
    ChainSaw = 13,
    Dinamit = 14,
};

inline constexpr int32_t kObjectTypeCount = 15;

// Scene data and saved text hold these by name; indexed by value, so keep the order.
inline constexpr std::array<std::string_view, kObjectTypeCount> kObjectTypeNames{
    "BankIron",  "BottlePlastic", "BottleGlass", "HealthPack", "Sword",
    "Pan",       "Chocolate",     "Toolbox",     "Coffee",     "AmmoBox",
    "PaintBank", "Gasoline",      "Beer",        "ChainSaw",   "Dinamit",
};

// Empty for a value outside the enumeration.
constexpr std::string_view Name(ObjectTypes value) {
    const auto index = static_cast<int32_t>(value);
    return index >= 0 && index < kObjectTypeCount
               ? kObjectTypeNames[static_cast<std::size_t>(index)]
               : std::string_view{};
}

constexpr std::string_view ObjectTypeName(ObjectTypes value) {
    return Name(value);
}

// Exact, case-sensitive match; nullopt for anything else, including piece names ("Sword0").
constexpr std::optional<ObjectTypes> ObjectTypeFromName(std::string_view name) {
    for (int32_t index = 0; index < kObjectTypeCount; ++index) {
        if (kObjectTypeNames[static_cast<std::size_t>(index)] == name) {
            return static_cast<ObjectTypes>(index);
        }
    }
    return std::nullopt;
}

// Scene data names the value; the loader finds this by argument-dependent lookup.
inline bool ParseEnum(std::string_view name, ObjectTypes& value) {
    const auto parsed = ObjectTypeFromName(name);
    if (parsed) {
        value = *parsed;
    }
    return parsed.has_value();
}

}  // namespace game
