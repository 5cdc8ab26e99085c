#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rules/GameStateTypes.h"
#include "rules/LevelObject.h"

namespace game {

// Process-wide state of the current run, shared by the rules, the pieces and the UI. It lives
// outside any scene so a scene reload keeps it. Nothing sets it at start-up: numbers read 0,
// Objects() reads null and CurrentGameState() reads Started until someone writes them.
// Accessed from the game thread only.
class GameData {
public:
    GameData() = delete;

    static int32_t CurrentLevel();
    static void SetCurrentLevel(int32_t value);

    static GameStateTypes CurrentGameState();
    static void SetCurrentGameState(GameStateTypes value);

    // The current level's drop list: the catalogue record's own list, shared rather than
    // copied, so edits through it reach the catalogue. Shared ownership keeps it valid after
    // the scene that held the catalogue is reloaded. Null when no level has been started.
    static std::shared_ptr<std::vector<LevelObject>> Objects();
    static void SetObjects(std::shared_ptr<std::vector<LevelObject>> value);

    static int32_t ToLevelEndPoints();
    static void SetToLevelEndPoints(int32_t value);

    static float TimeScale();
    static void SetTimeScale(float value);

    static float TransporterSpeed();
    static void SetTransporterSpeed(float value);

    static int32_t Score();
    static void SetScore(int32_t value);

    static int32_t Lifes();
    static void SetLifes(int32_t value);

    // Tests only: puts every field back to its process-start value so each test starts from
    // the state the game starts from.
    static void ResetForTests();

private:
    static constinit int32_t _currentLevel;
    static constinit GameStateTypes _currentGameState;
    static constinit std::shared_ptr<std::vector<LevelObject>> _objects;
    static constinit int32_t _toLevelEndPoints;
    static constinit float _timeScale;
    static constinit float _transporterSpeed;
    static constinit int32_t _score;
    static constinit int32_t _lifes;
};

}  // namespace game
