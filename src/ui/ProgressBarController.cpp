/*
 * Fills a bar as points come in. ShowBarInc starts a routine for each gain, and the routines all
 * raise the shared _currentValue, one step a frame. Reset stops them, empties the bar and rewrites
 * the level labels; it runs at start and on every LevelEnd until the component is destroyed.
 * Labels and bar are optional, and the value advances even without an image.
 */
#include "ui/ProgressBarController.h"

#include <algorithm>
#include <string>

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"
#include "rules/EventController.h"
#include "rules/GameData.h"
#include "ui/BarTarget.h"

namespace game {

void ProgressBarController::Describe(host::TypeBuilder<ProgressBarController>& t) {
    t.Field("bar", &ProgressBarController::bar)
        .Field("currentLevel", &ProgressBarController::currentLevel)
        .Field("nextLevel", &ProgressBarController::nextLevel)
        .Field("score", &ProgressBarController::score);
}

void ProgressBarController::OnCreate() {
    instance = this;
}

void ProgressBarController::OnStart() {
    Reset();
    EventController::LevelEnd().Subscribe(this, &ProgressBarController::Reset);
}

void ProgressBarController::OnDestroy() {
    // The event hub outlives the scene, so a handler left behind would pile up with each reload.
    EventController::LevelEnd().Unsubscribe(this, &ProgressBarController::Reset);
}

void ProgressBarController::Reset() {
    if (host::UiText* label = currentLevel.Get()) {
        label->SetText(std::to_string(GameData::CurrentLevel()));
    }
    if (host::UiText* label = nextLevel.Get()) {
        label->SetText(std::to_string(GameData::CurrentLevel() + 1));
    }
    if (host::Image* image = bar.Get()) {
        image->SetFillAmount(0);
    }
    _currentValue = 0;
    // A growth left running would carry the emptied bar up again.
    for (host::RoutineHandle handle : _routines) {
        StopRoutine(handle);
    }
    _routines.clear();
}

// The label shows the total from GameData, not `value`, so the score has to be updated before this
// call.
void ProgressBarController::ShowBarInc(int value) {
    if (host::UiText* label = score.Get()) {
        label->SetText(std::to_string(GameData::Score()));
    }
    // Handles of finished growths are dropped as new ones start.
    std::erase_if(_routines,
                  [this](host::RoutineHandle h) { return !Scene().Scheduler().IsRunning(h); });
    _routines.push_back(StartRoutine(ShowBarDelay(value)));
}

host::Routine ProgressBarController::ShowBarDelay(int value) {
    // Read once per growth: a later change of the level's target does not affect a routine already
    // running.
    const int32_t points = GameData::ToLevelEndPoints();
    if (points <= 0) {
        // No target to grow toward: the bar shows full, never an endless or NaN value.
        _currentValue = 1.0f;
        if (host::Image* image = bar.Get()) {
            image->SetFillAmount(_currentValue);
        }
        co_return;
    }
    const float target = _currentValue + BarTarget::Of(value, points);
    while (_currentValue < target) {
        // The step is a fraction of the bar: with 3000 points to the level end, 300 / 3000 adds
        // 0.1 a second. Growths that overlap each add their own step, so two of them raise the bar
        // twice as fast.
        _currentValue += Scene().Time().deltaTime * kPointsPerSecond / static_cast<float>(points);
        if (host::Image* image = bar.Get()) {
            image->SetFillAmount(_currentValue);
        }
        co_await host::EndOfFrame{};
    }
    co_await host::EndOfFrame{};
}

}  // namespace game
