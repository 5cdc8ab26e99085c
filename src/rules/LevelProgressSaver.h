#pragma once

namespace game {

// The player's level progress, kept in host::Store::Current().
struct LevelProgressSaver {
    LevelProgressSaver() = delete;

    static void SetCurrentLevel(int level);
    // 1 for a player who has never started a level.
    static int GetCurrentLevel();
    // Only an int 1 counts as passed; anything else under the key is treated as not passed.
    static bool GetLevelPassed(int levelNumber);
    static void SetLevelPassed(int levelNumber);
};

}  // namespace game
