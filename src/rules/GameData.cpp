/*
 * Defines the storage behind the run state, with accessors that neither check values nor notify
 * anyone. LevelStarter::LevelStart fills in the level number, drop list, points target, time
 * scale, conveyor speed and lives before it starts the game, and RestartLevel reads the level
 * number back from here.
 */
#include "rules/GameData.h"

#include <utility>

namespace game {

// Zero-initialised, which is the start state the rest of the game expects.
constinit int32_t GameData::_currentLevel{};
constinit GameStateTypes GameData::_currentGameState{};
// An empty shared_ptr has a constexpr constructor, which is what lets constinit apply to this
// member too.
constinit std::shared_ptr<std::vector<LevelObject>> GameData::_objects{};
constinit int32_t GameData::_toLevelEndPoints{};
// Reads 0 until a level sets it, unlike the 1.0 default in LevelParameters.
constinit float GameData::_timeScale{};
constinit float GameData::_transporterSpeed{};
constinit int32_t GameData::_score{};
constinit int32_t GameData::_lifes{};

int32_t GameData::CurrentLevel() {
    return _currentLevel;
}
void GameData::SetCurrentLevel(int32_t value) {
    _currentLevel = value;
}

GameStateTypes GameData::CurrentGameState() {
    return _currentGameState;
}
void GameData::SetCurrentGameState(GameStateTypes value) {
    _currentGameState = value;
}

// The returned copy shares ownership, so a caller's list stays alive even if SetObjects replaces
// it meanwhile.
std::shared_ptr<std::vector<LevelObject>> GameData::Objects() {
    return _objects;
}
void GameData::SetObjects(std::shared_ptr<std::vector<LevelObject>> value) {
    _objects = std::move(value);
}

int32_t GameData::ToLevelEndPoints() {
    return _toLevelEndPoints;
}
void GameData::SetToLevelEndPoints(int32_t value) {
    _toLevelEndPoints = value;
}

float GameData::TimeScale() {
    return _timeScale;
}
void GameData::SetTimeScale(float value) {
    _timeScale = value;
}

float GameData::TransporterSpeed() {
    return _transporterSpeed;
}
void GameData::SetTransporterSpeed(float value) {
    _transporterSpeed = value;
}

int32_t GameData::Score() {
    return _score;
}
void GameData::SetScore(int32_t value) {
    _score = value;
}

int32_t GameData::Lifes() {
    return _lifes;
}
void GameData::SetLifes(int32_t value) {
    _lifes = value;
}

// A field added above needs a line here too, or its value leaks from one test into the next.
void GameData::ResetForTests() {
    _currentLevel = 0;
    _currentGameState = GameStateTypes::Started;
    _objects.reset();
    _toLevelEndPoints = 0;
    _timeScale = 0.0f;
    _transporterSpeed = 0.0f;
    _score = 0;
    _lifes = 0;
}

}  // namespace game
