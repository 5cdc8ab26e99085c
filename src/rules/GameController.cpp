/*
 * Runs a game from its start to its end. StartGame resets the counters and starts the tower check,
 * which decides the height the camera should reach, while OnUpdate turns taps into throws and
 * glides the camera there. Merges feed the score, and the score and life setters schedule the end
 * by method name, so that both endings meet in Finish. The shared state in GameData gates
 * OnUpdate, LeaveLevel and Finish. The level's target, lives and time scale are read from
 * GameData, so they have to be written there before a game starts.
 */
#include "rules/GameController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <limits>
#include <string_view>

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"
#include "host/store/Store.h"
#include "pieces/TransporterController.h"
#include "presentation/EffectsController.h"
#include "presentation/SoundController.h"
#include "rules/EventController.h"
#include "rules/GameData.h"
#include "rules/GameStateTypes.h"
#include "rules/LevelProgressSaver.h"
#include "rules/MenuTypes.h"
#include "rules/RunStats.h"
#include "rules/StoredKeys.h"
#include "ui/HudController.h"
#include "ui/MenuController.h"
#include "ui/PauseWidget.h"

namespace game {

namespace {

constexpr float kTowerCheckPeriod = 0.2f;
constexpr float kEndDelay = 0.5f;
constexpr float kEndMenuDelay = 0.5f;
constexpr double kRestingSpeed = 0.1;
constexpr float kCameraArrivedDistance = 0.01f;
constexpr int32_t kPointsPerThrow = 100;
constexpr int32_t kPointsPerMergedObject = 100;
constexpr int32_t kLoseObjectsAtStart = 5;

// Counts stay at the int32 limits rather than wrapping into negative scores.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The sum is taken in 64 bits, so it cannot overflow before Saturate bounds it: 2147483647 + 100
// stays 2147483647.
int32_t SaturatingAdd(int32_t a, int32_t b) {
    return Saturate(static_cast<int64_t>(a) + b);
}

// count * multiplier fits in 64 bits; the factor 100 may not, so it is bounded first.
int32_t MergePoints(int32_t count, int32_t multiplier) {
    const int64_t base = static_cast<int64_t>(count) * multiplier;
    // 2147483647 / 100 + 1 is 21474837, and 100 times that is 2147483700, just past the int32
    // range. Bounding the base here therefore keeps the product small without changing what
    // Saturate returns.
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max() / kPointsPerMergedObject + 1;
    return Saturate(std::clamp<int64_t>(base, -kLimit, kLimit) * kPointsPerMergedObject);
}

// Both positions are vectors from the origin: the direction turns by the fraction t of the
// angle between them and the length moves by the same fraction. Where the angle is not
// defined (a zero vector) or the turn has no unique plane (same or opposite directions) a
// straight step gets there just as well.
glm::vec3 SlerpPositions(const glm::vec3& from, const glm::vec3& to, float t) {
    const float fromLength = glm::length(from);
    const float toLength = glm::length(to);
    constexpr float kTinyLength = 1e-6f;
    if (fromLength < kTinyLength || toLength < kTinyLength) {
        return from + (to - from) * t;
    }
    const glm::vec3 fromDirection = from / fromLength;
    const glm::vec3 toDirection = to / toLength;
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos would give
    // NaN.
    const float cosine = std::clamp(glm::dot(fromDirection, toDirection), -1.0f, 1.0f);
    const float angle = std::acos(cosine);
    const float sine = std::sin(angle);
    constexpr float kTinySine = 1e-5f;
    // The sine is near zero both for an angle near 0 and for one near pi, and the weights below
    // divide by it.
    if (sine < kTinySine) {
        return from + (to - from) * t;
    }
    // With a right angle and t = 0.5 both weights are about 0.707, which gives the unit vector
    // halfway between the two. Lengths 2 and 4 then scale it to 3.
    const glm::vec3 direction = (std::sin((1.0f - t) * angle) / sine) * fromDirection +
                                (std::sin(t * angle) / sine) * toDirection;
    const float length = fromLength + (toLength - fromLength) * t;
    return direction * length;
}

bool IsResting(const host::Rigidbody& body) {
    return body.IsSleeping() && static_cast<double>(glm::length(body.Velocity())) <= kRestingSpeed;
}

}  // namespace

// The two method names are the strings that SetScore, SetLifes and LeaveLevel pass to Invoke,
// IsInvoking and CancelInvoke, so a rename has to change all of them together.
void GameController::Describe(host::TypeBuilder<GameController>& t) {
    t.Field("cameraObject", &GameController::cameraObject);
    t.Method("EndLevel", &GameController::EndLevel);
    t.Method("GameOver", &GameController::GameOver);
}

// GameData reads Started until someone writes it. Setting Stoped here keeps OnUpdate from taking
// taps before StartGame has run.
void GameController::OnCreate() {
    instance = this;
    GameData::SetCurrentGameState(GameStateTypes::Stoped);
}

// Remembers where the scene placed the camera, so StartGame can undo the climb of the previous
// game.
void GameController::OnStart() {
    if (cameraObject) {
        _cameraObjectOriginPosition = cameraObject->Position();
    }
}

void GameController::OnDisable() {
    // Deactivation stops this component's routines; the next game start begins the check anew.
    _towerCheckRunning = false;
}

// The mode is set before StartGame, which reads it for the run statistics, the lives and the
// score's end check. The HUD follows once the counters are reset.
void GameController::StartSimpleGame() {
    _isEndless = false;
    StartGame();
    if (HudController* hud = HudController::instance.Get()) {
        hud->InitHud(_isEndless);
    }
}

void GameController::StartEndlessGame() {
    _isEndless = true;
    StartGame();
    if (HudController* hud = HudController::instance.Get()) {
        hud->InitHud(_isEndless);
    }
}

void GameController::StartGame() {
    // Comes before SetScore(0) below, which reports to RunStats as well.
    RunStats::BeginLevel(GameData::CurrentLevel(), _isEndless, Scene().Time().time);
    Scene().SetTimeScale(GameData::TimeScale());

    _towerLineY = 0;
    if (cameraObject) {
        cameraObject->SetPosition(_cameraObjectOriginPosition);
    }
    _loseObjectsCount = kLoseObjectsAtStart;

    // Through the setters: the score's end check runs with 0, so a target of 0 ends the level.
    SetCollectObjectsCount(0);
    SetScore(0);

    _isRecord = false;
    _leftUnfinished = false;
    // Assigned directly because SetLifes would overwrite the count in GameData and, in an endless
    // game with 0 lives, schedule GameOver at once.
    _lifes = _isEndless ? GameData::Lifes() : 0;
    _mergeChainNumber = 1;
    _mergeMissTryCount = 0;
    GameData::SetCurrentGameState(GameStateTypes::Started);

    if (TransporterController* transporter = TransporterController::instance.Get()) {
        transporter->RunTransporter();
    }
    // One check for the controller's whole life: a second one would scan the pile twice as
    // often and fight over the camera.
    if (!_towerCheckRunning) {
        _towerCheckRunning = true;
        StartRoutine(CheckNewHigh());
    }
}

// Ignoring null and bodies already listed keeps one entry per live body. The append can invalidate
// iterators, so this must not be reached from inside the loops of CheckTowerOnce.
void GameController::AddRigidbody(host::Rigidbody* body) {
    if (body == nullptr) {
        return;
    }
    // A gone entry never matches, even if a new body took its address.
    const bool known =
        std::any_of(_rigidbodies.begin(), _rigidbodies.end(),
                    [body](const host::Ref<host::Rigidbody>& entry) { return entry == body; });
    if (!known) {
        _rigidbodies.emplace_back(body);
    }
}

// Only Stoped ends the update here. The Paused state passes, and taps are held back through
// PauseWidget instead.
void GameController::OnUpdate() {
    if (GameData::CurrentGameState() == GameStateTypes::Stoped) {
        return;
    }

    const host::Input& input = Scene().Input();
    // While the pause card is up no tap throws, even one in the frame it opened.
    if (!PauseWidget::Paused() && input.TouchCount() == 1 &&
        input.GetTouch(0).phase == host::TouchPhase::Began) {
        SetCollectObjectsCount(SaturatingAdd(_collectObjectsCount, kPointsPerThrow));
        // A merge sets this to 2. One throw leaves 1, so the next merge still continues the chain;
        // a second throw leaves 0 and the multiplier falls back to 1. The guard avoids signed
        // overflow.
        if (_mergeMissTryCount > std::numeric_limits<int32_t>::min()) {
            --_mergeMissTryCount;
        }
        if (TransporterController* transporter = TransporterController::instance.Get()) {
            transporter->ThrowObject();
        }
        _currentTouchWaitTime = 0;
    }

    if (_moveCameraEnable && cameraObject) {
        _cameraIsMoving = true;
        const glm::vec3 current = cameraObject->Position();
        const glm::vec3 target{current.x, _towerLineY, current.z};
        // Each frame covers this fraction of the remaining way, so the glide slows as it nears the
        // line: 0.02 s moves it about 2%. The cap keeps a long frame from overshooting.
        const float t = std::min(Scene().Time().deltaTime, 1.0f);
        const glm::vec3 moved = SlerpPositions(current, target, t);
        cameraObject->SetPosition(moved);
        EventController::UpKonveier_Call(moved.y);
        // x and z are equal on both sides, so this measures the height difference alone. A
        // threshold is needed because fractional steps approach the line without landing on it.
        if (glm::distance(moved, glm::vec3{moved.x, _towerLineY, moved.z}) <
            kCameraArrivedDistance) {
            _moveCameraEnable = false;
        }
    }
}

// Checks at once and then after each wait. It does not look at the game state, so it keeps running
// between games.
host::Routine GameController::CheckNewHigh() {
    for (;;) {
        CheckTowerOnce();
        co_await host::WaitSeconds{kTowerCheckPeriod};
    }
}

// Works in two passes: the first makes sure the pile has settled, the second measures it. Erasing
// an entry invalidates the loop's iterator, which is why the cycle returns right after it; three
// vanished bodies delay the measurement by three cycles.
void GameController::CheckTowerOnce() {
    bool stable = true;
    for (auto it = _rigidbodies.begin(); it != _rigidbodies.end(); ++it) {
        host::Rigidbody* body = it->Get();
        if (body == nullptr) {
            // One vanished body per cycle: the height waits for the next one.
            _rigidbodies.erase(it);
            return;
        }
        // A moving bag does not hold up the measurement, yet a resting one still counts towards
        // the height in the second pass.
        if (body->Object().CompareTag("Bag")) {
            continue;
        }
        if (IsResting(*body)) {
            continue;
        }
        // A kinematic body that is not resting neither blocks the measurement nor counts in it.
        // Any other moving body also halts a glide in progress.
        if (!body->IsKinematic()) {
            stable = false;
            _moveCameraEnable = false;
        }
    }
    if (!stable) {
        return;
    }
    if (_rigidbodies.empty()) {
        _towerLineY = 0;
        return;
    }
    // Starting from 0 keeps the line from going below 0: resting heights of -2, 1.5 and 3 give 3.
    // The object's position is measured, not its upper edge.
    float top = 0;
    for (const host::Ref<host::Rigidbody>& entry : _rigidbodies) {
        const host::Rigidbody* body = entry.Get();
        if (body != nullptr && IsResting(*body) && !body->IsKinematic()) {
            top = std::max(top, body->Object().Position().y);
        }
    }
    // Any change counts, so the camera also glides down when the pile gets lower.
    if (top != _towerLineY) {
        _towerLineY = top;
        _moveCameraEnable = true;
    }
}

// With a target of 1000, a score of 900 schedules nothing and 1000 schedules EndLevel after
// kEndDelay. Points gained during that delay still count, since Finish reads the score when it
// runs.
void GameController::SetScore(int32_t value) {
    _score = value;
    GameData::SetScore(value);
    RunStats::SetScore(value);
    if (_score >= 1) {
        if (HudController* hud = HudController::instance.Get()) {
            hud->ShowScore();
        }
    }
    if (!_isEndless && _score >= GameData::ToLevelEndPoints()) {
        Invoke("EndLevel", kEndDelay);
    }
}

// Outside an endless game the value is only stored: the HUD is not told and no end is scheduled,
// even at 0.
void GameController::SetLifes(int32_t value) {
    _lifes = value;
    GameData::SetLifes(value);
    if (!_isEndless) {
        return;
    }
    if (HudController* hud = HudController::instance.Get()) {
        hud->ShowLifes();
    }
    if (_lifes <= 0) {
        Invoke("GameOver", kEndDelay);
    }
}

void GameController::SetCollectObjectsCount(int32_t value) {
    host::Store& store = host::Store::Current();
    // Compared with the old count before it is replaced, so lowering the count cannot set a
    // record. The record is stored at once and survives a level left unfinished. It is kept as a
    // float, which holds whole numbers exactly only up to 16777216.
    if (value > _collectObjectsCount &&
        store.GetFloat(StoredKeys::kRecordCount) < static_cast<float>(value)) {
        _isRecord = true;
        store.SetFloat(StoredKeys::kRecordCount, static_cast<float>(value));
    }
    _collectObjectsCount = value;
}

// Example: a first merge of 3 objects gives 3 * 1 * 100 = 300 points and raises the chain to 2.
// After one throw, another merge of 3 gives 600 with "Combo x2"; after two throws it would give
// 300 again.
void GameController::MergeObjects(int mergedObjectCount, const host::SceneObject& position) {
    RunStats::CountMerge(mergedObjectCount);
    // The chain holds while a throw is left since the previous merge.
    const int32_t multiplier = _mergeMissTryCount >= 1 ? _mergeChainNumber : 1;
    _mergeChainNumber = multiplier;
    const std::string extraMessage =
        multiplier >= 2 ? "Combo x" + std::to_string(multiplier) : std::string{};

    const glm::vec3 at = position.Position();
    if (EffectsController* effects = EffectsController::instance.Get()) {
        effects->ShowConfettiMerge(glm::vec2{at.x, at.y});
    }
    if (SoundController* sound = SoundController::instance.Get()) {
        sound->PlayMerge(mergedObjectCount, multiplier);
    }
    const int32_t points = MergePoints(mergedObjectCount, multiplier);
    AddPoints(points, position, extraMessage);

    _mergeChainNumber = SaturatingAdd(_mergeChainNumber, 1);
    // The points go into this count as well as the score, next to the 100 that each throw adds.
    SetCollectObjectsCount(SaturatingAdd(_collectObjectsCount, points));
    _mergeMissTryCount = 2;
}

// Adds to the score alone, leaving the chain and the collected count as they are. Going through
// SetScore means these points can schedule the end of the level.
void GameController::AddPoints(int points, const host::SceneObject& position,
                               const std::string& extraMessage) {
    const glm::vec3 at = position.Position();
    if (EffectsController* effects = EffectsController::instance.Get()) {
        effects->ShowPointsMergeMessage(glm::vec2{at.x, at.y},
                                        "+" + std::to_string(points) + "\n" + extraMessage);
    }
    SetScore(SaturatingAdd(_score, points));
}

void GameController::LeaveLevel() {
    if (GameData::CurrentGameState() == GameStateTypes::Stoped) {
        return;
    }
    // Reached a moment ago, the target or the last life already decided the game: it ends
    // now as it would have, with its screen.
    for (const char* end : {"EndLevel", "GameOver"}) {
        if (IsInvoking(end)) {
            // Cancelled before finishing, because a call left pending could fire after a new game
            // has started and end that one.
            CancelInvoke(end);
            // The string_view makes this compare the text rather than the pointers.
            Finish(std::string_view(end) == "GameOver");
            return;
        }
    }
    GameData::SetCurrentGameState(GameStateTypes::Stoped);
    // Set before LevelEnd is raised, so its receivers can already ask LeftUnfinished.
    _leftUnfinished = true;
    RunStats::LeaveLevel(Scene().Time().time);
    if (TransporterController* transporter = TransporterController::instance.Get()) {
        transporter->StopTransporter();
    }
    EventController::LevelEnd_Call();
}

void GameController::EndLevel() {
    Finish(false);
}

void GameController::GameOver() {
    Finish(true);
}

void GameController::Finish(bool gameOver) {
    // Every score or life change past the limit schedules an end; only the first one counts.
    if (GameData::CurrentGameState() == GameStateTypes::Stoped) {
        return;
    }
    // Set before anything else is called, so an EndLevel, GameOver or LeaveLevel reached from the
    // calls below returns at once.
    GameData::SetCurrentGameState(GameStateTypes::Stoped);
    RunStats::EndLevel(gameOver, Scene().Time().time);

    if (EffectsController* effects = EffectsController::instance.Get()) {
        effects->ShowConfetti();
    }
    if (SoundController* sound = SoundController::instance.Get()) {
        if (gameOver) {
            sound->Play(SoundController::kGameOver);
        } else {
            sound->Play(SoundController::kLevelEnd);
        }
    }
    if (MenuController* menu = MenuController::instance.Get()) {
        menu->ShowMenuWithDelay(gameOver ? MenuTypes::GameOver : MenuTypes::LevelEnd,
                                kEndMenuDelay);
    }

    // Both endings mark the level as passed and keep its points.
    LevelProgressSaver::SetLevelPassed(GameData::CurrentLevel());
    host::Store& store = host::Store::Current();
    // A missing key counts as 0. The value is a running total over games: 500 stored and a score
    // of 300 make 800.
    const int32_t stored =
        store.HasKey(StoredKeys::kCurScore) ? store.GetInt(StoredKeys::kCurScore) : 0;
    store.SetInt(StoredKeys::kCurScore, SaturatingAdd(stored, _score));

    if (TransporterController* transporter = TransporterController::instance.Get()) {
        transporter->StopTransporter();
    }
    // Raised last, so receivers find the progress stored and the conveyor already told to stop.
    EventController::LevelEnd_Call();
}

}  // namespace game
