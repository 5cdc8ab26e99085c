#include "rules/LevelStarter.h"

#include <cstdint>
#include <glm/gtc/quaternion.hpp>

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"
#include "presentation/EffectsController.h"
#include "presentation/SceneResources.h"
#include "rules/EventController.h"
#include "rules/GameController.h"
#include "rules/GameData.h"
#include "rules/LevelParameters.h"
#include "rules/LevelProgressSaver.h"
#include "rules/LevelsParameters.h"
#include "rules/MenuTypes.h"
#include "ui/MenuController.h"

namespace game {

namespace {

// Where every level's environment is placed; its scenery is laid out around that point.
constexpr glm::vec3 kEnvironmentPosition{0.0f, 0.0f, -1.0f};

void ShowMenu(MenuTypes type) {
    if (MenuController* menu = MenuController::instance.Get()) {
        menu->ShowMenu(type);
    }
}

}  // namespace

// Menu buttons reach the level operations by name.
void LevelStarter::Describe(host::TypeBuilder<LevelStarter>& t) {
    t.Method("LevelStart", &LevelStarter::LevelStart)
        .Method("NextLevel", &LevelStarter::NextLevel)
        .Method("RestartLevel", &LevelStarter::RestartLevel);
}

void LevelStarter::OnCreate() {
    instance = this;
}

void LevelStarter::OnStart() {
    if (openingLevel) {
        LevelStart(*openingLevel);
        return;
    }
    // A first-time player goes straight into level 1.
    if (LevelProgressSaver::GetLevelPassed(1)) {
        ShowMenu(MenuTypes::LevelChoice);
    } else {
        LevelStart(1);
    }
}

void LevelStarter::LevelStart(int levelNumber) {
    const LevelsParameters* catalogue = LevelsParameters::instance.Get();
    const LevelParameters* found = catalogue != nullptr ? catalogue->Find(levelNumber) : nullptr;
    if (found == nullptr) {
        return;
    }
    // A copy: the steps below run other components' code, which must not be able to pull the
    // record out from under us. The piece list stays shared with the catalogue.
    const LevelParameters level = *found;

    ShowMenu(MenuTypes::Game);

    GameData::SetCurrentLevel(levelNumber);
    LevelProgressSaver::SetCurrentLevel(levelNumber);
    _currentLevel = levelNumber;

    GameData::SetObjects(level.objects);
    GameData::SetToLevelEndPoints(level.toLevelEndPoints);
    GameData::SetTimeScale(level.timeScale);
    GameData::SetTransporterSpeed(level.transporterSpeed);
    GameData::SetLifes(level.lifes);

    // Its creation hands the level's conveyor to the conveyor controller before the game
    // below starts it.
    const SceneResources* resources = SceneResources::instance.Get();
    if (const host::SceneObject* environment =
            resources != nullptr ? resources->LevelEnvironment() : nullptr) {
        _levelEnvironment = &Scene().Instantiate(*environment, kEnvironmentPosition,
                                                 glm::quat{1.0f, 0.0f, 0.0f, 0.0f});
    }

    EventController::LevelStart_Call();

    if (GameController* game = GameController::instance.Get()) {
        if (level.isEndless) {
            game->StartEndlessGame();
        } else {
            game->StartSimpleGame();
        }
    }
}

void LevelStarter::NextLevel() {
    if (EffectsController* effects = EffectsController::instance.Get()) {
        effects->DestroyConfetti();
    }
    // Play goes on by itself only inside the groups 1-6, 7-10 and 11-14.
    const int64_t current = _currentLevel;
    const int64_t next = current + 1;
    if ((current > 10 && next < 15) || next < 7 || (current > 6 && next < 11)) {
        LevelStart(static_cast<int>(next));
    } else {
        ShowMenu(MenuTypes::LevelChoice);
    }
}

void LevelStarter::RestartLevel() {
    LevelStart(GameData::CurrentLevel());
}

}  // namespace game
