/*
 * Writes the score, level numbers, target and lives held in GameData to the HUD's labels, hearts
 * and bar. InitHud picks the simple or the endless block, and later calls to ShowScore and
 * ShowLifes refresh it. On a simple level each score change restarts a routine that moves the bar
 * on from _currentBarValue, the fill shared by successive runs until Reset empties it.
 */
#include "ui/HudController.h"

#include <string>

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"
#include "presentation/SceneResources.h"
#include "rules/EventController.h"
#include "rules/GameData.h"
#include "ui/BarTarget.h"

namespace game {

namespace {
// Above this fill the bar turns blue.
constexpr float kBlueFrom = 0.5f;

void SetText(host::UiText* label, int32_t value) {
    if (label) {
        label->SetText(std::to_string(value));
    }
}
}  // namespace

void HudController::Describe(host::TypeBuilder<HudController>& t) {
    t.Field("simpleBlock", &HudController::simpleBlock)
        .Field("bar", &HudController::bar)
        .Field("currentLevel", &HudController::currentLevel)
        .Field("nextLevel", &HudController::nextLevel)
        .Field("simpleScore", &HudController::simpleScore)
        .Field("simpleTarget", &HudController::simpleTarget)
        .Field("endlessBlock", &HudController::endlessBlock)
        .Field("hearts", &HudController::hearts)
        .Field("endlessScore", &HudController::endlessScore);
}

void HudController::OnCreate() {
    instance = this;
}

void HudController::OnStart() {
    EventController::LevelStart().Subscribe(this, &HudController::Reset);
}

void HudController::OnDestroy() {
    EventController::LevelStart().Unsubscribe(this, &HudController::Reset);
}

void HudController::InitHud(bool isEndless) {
    // Reset comes first so the bar starts empty with no earlier run still filling it. _isEndless
    // has to be set before ShowScore, which chooses its label by it.
    Reset();
    _isEndless = isEndless;
    ShowScore();
    ShowLifes();
    if (endlessBlock) {
        endlessBlock->SetActive(isEndless);
    }
    if (simpleBlock) {
        simpleBlock->SetActive(!isEndless);
    }
}

void HudController::Reset() {
    SetText(currentLevel.Get(), GameData::CurrentLevel());
    SetText(nextLevel.Get(), GameData::CurrentLevel() + 1);
    ShowTarget();
    SetBar(0, false);
    _currentBarValue = 0;
    if (_barCoroutine) {
        StopRoutine(_barCoroutine);
    }
}

void HudController::SetBar(float fill, bool blue) {
    if (host::Image* image = bar.Get()) {
        image->SetFillAmount(fill);
        if (const SceneResources* resources = SceneResources::instance.Get()) {
            image->SetSprite(blue ? resources->ProgressBarBlue() : resources->ProgressBarGreen());
        }
    }
}

void HudController::ShowScore() {
    if (_isEndless) {
        SetText(endlessScore.Get(), GameData::Score());
        return;
    }
    SetText(simpleScore.Get(), GameData::Score());
    ShowTarget();
    // Two runs at once would both add to _currentBarValue each frame and fill the bar at double
    // speed.
    if (_barCoroutine) {
        StopRoutine(_barCoroutine);
    }
    _barCoroutine = StartRoutine(ShowBarDelay());
}

void HudController::ShowTarget() {
    if (host::UiText* label = simpleTarget.Get()) {
        label->SetText(std::to_string(GameData::Score()) + " / " +
                       std::to_string(GameData::ToLevelEndPoints()));
    }
}

host::Routine HudController::ShowBarDelay() {
    // Fixed for this run, since a new score starts a new one. At 600 of 1600 the target is 0.375,
    // reached from empty in 0.375 s; a score of 1200 then runs on from there to 0.75 and turns
    // blue on passing 0.5.
    const float target = BarTarget::Of(GameData::Score(), GameData::ToLevelEndPoints());
    while (_currentBarValue < target) {
        _currentBarValue += Scene().Time().deltaTime;
        if (host::Image* image = bar.Get()) {
            image->SetFillAmount(_currentBarValue);
            if (_currentBarValue > kBlueFrom) {
                if (const SceneResources* resources = SceneResources::instance.Get()) {
                    image->SetSprite(resources->ProgressBarBlue());
                }
            }
        }
        co_await host::EndOfFrame{};
    }
    // The last step can overshoot by part of a frame, so the exact target is set here. A target
    // below the present fill skips the loop and drops the bar at once, leaving its sprite as it
    // was.
    _currentBarValue = target;
    if (host::Image* image = bar.Get()) {
        image->SetFillAmount(target);
    }
    co_await host::EndOfFrame{};
}

void HudController::ShowLifes() {
    const int32_t lifes = GameData::Lifes();
    for (size_t i = 0; i < hearts.size(); ++i) {
        if (hearts[i]) {
            // The signed comparison hides all hearts for a negative life count; compared as
            // unsigned, it would show them all.
            hearts[i]->SetActive(static_cast<int64_t>(i) < lifes);
        }
    }
}

}  // namespace game
