#pragma once

#include <cstdint>
#include <optional>

#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// Opens the game into level 1 or the level choice, starts levels from the catalogue, moves
// on within the level groups and restarts a level.
class LevelStarter : public host::Component {
public:
    static inline host::Ref<LevelStarter> instance;
    static void Describe(host::TypeBuilder<LevelStarter>& t);

    // Set by the program before the scene loads (--level N): the opening starts this level
    // instead of level 1 or the level choice.
    static inline std::optional<int32_t> openingLevel;

    void LevelStart(int levelNumber);
    void NextLevel();
    void RestartLevel();

    void OnCreate() override;
    void OnStart() override;

private:
    int32_t _currentLevel = 0;
    host::Ref<host::SceneObject> _levelEnvironment;
};

}  // namespace game
