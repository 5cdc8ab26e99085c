#pragma once

#include <string>
#include <string_view>

// Names under which the game keeps its progress in host::Store. Renaming one loses the
// players' saved value, so they stay as they are.
namespace game::StoredKeys {

// int: score accumulated over all play.
inline constexpr std::string_view kCurScore = "curScore";
// float: the player's record.
inline constexpr std::string_view kRecordCount = "RecordCount";
// int: prize earned in endless play.
inline constexpr std::string_view kPrizeEndless = "prizeEndless";
// int: prize earned in fast endless play.
inline constexpr std::string_view kPrizeEndlessFast = "prizeEndlessFast";
// int: the level the player is on.
inline constexpr std::string_view kCurLevel = "curLevel";

// A level's passed flag is stored under its number in plain decimal, e.g. "12".
inline std::string LevelKey(int levelNumber) {
    return std::to_string(levelNumber);
}

}  // namespace game::StoredKeys
