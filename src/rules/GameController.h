#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "host/physics/Rigidbody.h"
#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "host/time/Routine.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// Runs one game: taps into throws, merges into points with the combo multiplier, lives,
// the tower check that glides the camera to the top of the resting pile, and the end of a
// level or game over with the stored progress.
class GameController : public host::Component {
public:
    static inline host::Ref<GameController> instance;
    static void Describe(host::TypeBuilder<GameController>& t);

    host::Ref<host::SceneObject> cameraObject;  // scene data

    // Leaves the game in play unfinished (the pause card's way to the level choice): it stops
    // and its pieces and scenery go as at an end, but the level is not passed, its points are
    // not kept and no end screen shows. A game whose end is already due ends now instead, as
    // it would have. Does nothing when no game runs.
    void LeaveLevel();
    // The last game was left unfinished rather than ended.
    bool LeftUnfinished() const { return _leftUnfinished; }

    void StartSimpleGame();
    void StartEndlessGame();
    void AddRigidbody(host::Rigidbody* body);
    void MergeObjects(int mergedObjectCount, const host::SceneObject& position);
    void AddPoints(int points, const host::SceneObject& position, const std::string& extraMessage);

    int32_t Score() const { return _score; }
    void SetScore(int32_t value);
    int32_t Lifes() const { return _lifes; }
    void SetLifes(int32_t value);
    int32_t CollectObjectsCount() const { return _collectObjectsCount; }
    void SetCollectObjectsCount(int32_t value);
    int32_t LoseObjectsCount() const { return _loseObjectsCount; }
    void SetLoseObjectsCount(int32_t value) { _loseObjectsCount = value; }
    float TowerLineY() const { return _towerLineY; }
    void SetTowerLineY(float value) { _towerLineY = value; }
    bool IsEndless() const { return _isEndless; }

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDisable() override;

private:
    void StartGame();
    host::Routine CheckNewHigh();
    // One cycle of the tower check.
    void CheckTowerOnce();
    void EndLevel();
    void GameOver();
    void Finish(bool gameOver);

    glm::vec3 _cameraObjectOriginPosition{0.0f};
    std::vector<host::Ref<host::Rigidbody>> _rigidbodies;
    bool _moveCameraEnable = false;
    bool _cameraIsMoving = false;
    int32_t _loseObjectsCount = 0;
    int32_t _collectObjectsCount = 0;
    int32_t _score = 0;
    float _towerLineY = 0;
    bool _isRecord = false;
    float _endLineY = 0;
    int32_t _mergeChainNumber = 0;
    int32_t _mergeMissTryCount = 0;
    float _touchTimeout = 0.6f;
    float _currentTouchWaitTime = 0;
    bool _isEndless = false;
    int32_t _lifes = 0;
    // The tower check was started and still runs (it runs once per controller, not per game).
    bool _towerCheckRunning = false;
    bool _leftUnfinished = false;
};

}  // namespace game
