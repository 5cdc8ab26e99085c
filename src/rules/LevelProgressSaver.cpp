/*
 * Keeps the current level and one passed flag per level as ints in the store, which is looked up
 * afresh on each call.
 */
#include "rules/LevelProgressSaver.h"

#include "host/store/Store.h"
#include "rules/StoredKeys.h"

namespace game {

void LevelProgressSaver::SetCurrentLevel(int level) {
    host::Store::Current().SetInt(StoredKeys::kCurLevel, level);
}

int LevelProgressSaver::GetCurrentLevel() {
    const host::Store& store = host::Store::Current();
    // Checking the key first keeps a missing entry, which gives 1, apart from a stored 0, which is
    // returned unchanged.
    return store.HasKey(StoredKeys::kCurLevel) ? store.GetInt(StoredKeys::kCurLevel) : 1;
}

bool LevelProgressSaver::GetLevelPassed(int levelNumber) {
    const host::Store& store = host::Store::Current();
    const std::string key = StoredKeys::LevelKey(levelNumber);
    return store.HasKey(key) && store.GetInt(key) == 1;
}

void LevelProgressSaver::SetLevelPassed(int levelNumber) {
    host::Store::Current().SetInt(StoredKeys::LevelKey(levelNumber), 1);
}

}  // namespace game
