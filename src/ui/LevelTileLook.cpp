#include "ui/LevelTileLook.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"
#include "host/store/Store.h"
#include "host/ui/UiRect.h"
#include "rules/EventController.h"
#include "rules/LevelProgressSaver.h"
#include "rules/StoredKeys.h"
#include "ui/LevelButton.h"
#include "ui/LevelButtonLock.h"
#include "ui/StarRule.h"

namespace game {

namespace {

// Whether a tile's level is open now, by the lock it carries; a tile without one is open.
bool TileOpen(const host::SceneObject& tile) {
    if (const auto* lock = tile.GetComponent<LevelButtonLock>()) {
        return lock->IsOpen();
    }
    if (const auto* lock = tile.GetComponent<LevelButton>()) {
        return lock->IsOpen();
    }
    return true;
}

// The tiles of the screen this tile is on, by level.
std::map<int32_t, const LevelTileLook*> TilesBeside(const host::SceneObject& tile) {
    const host::SceneObject* screen = &tile;
    while (screen->Parent()) {
        screen = screen->Parent();
    }
    std::map<int32_t, const LevelTileLook*> tiles;
    for (const LevelTileLook* look : screen->GetComponentsInChildren<LevelTileLook>()) {
        tiles.emplace(look->levelNumber, look);
    }
    return tiles;
}

void Show(host::SceneObject* object, bool shown) {
    if (object) {
        object->SetActive(shown);
    }
}

}  // namespace

void LevelTileLook::Describe(host::TypeBuilder<LevelTileLook>& t) {
    t.Field("levelNumber", &LevelTileLook::levelNumber)
        .Field("stars", &LevelTileLook::stars)
        .Field("fullStar", &LevelTileLook::fullStar)
        .Field("emptyStar", &LevelTileLook::emptyStar)
        .Field("tick", &LevelTileLook::tick)
        .Field("next", &LevelTileLook::next)
        .Field("opensBy", &LevelTileLook::opensBy);
}

void LevelTileLook::OnStart() {
    EventController::OnMenuShow().Subscribe(this, &LevelTileLook::Follow);
}

void LevelTileLook::OnDestroy() {
    EventController::OnMenuShow().Unsubscribe(this, &LevelTileLook::Follow);
}

void LevelTileLook::Follow(MenuTypes shown) {
    if (shown != MenuTypes::LevelChoice) {
        return;
    }
    const bool passed = LevelProgressSaver::GetLevelPassed(levelNumber);
    const bool open = TileOpen(Object());
    const int32_t best = passed ? StarRule::Best(levelNumber) : 0;

    // Stars where some were earned; a tick for a level passed before stars were kept.
    for (size_t i = 0; i < stars.size(); ++i) {
        if (host::Image* star = stars[i].Get()) {
            star->Object().SetActive(best > 0);
            star->SetSprite(static_cast<int32_t>(i) < best ? fullStar : emptyStar);
        }
    }
    Show(tick.Get(), passed && best == 0);

    // The next to play: open, not passed, and no open unpassed level below it on this screen.
    _isNext = open && !passed;
    if (_isNext) {
        for (const auto& [level, look] : TilesBeside(Object())) {
            if (level < levelNumber && !LevelProgressSaver::GetLevelPassed(level) &&
                TileOpen(look->Object())) {
                _isNext = false;
            }
        }
    }
    Show(next.Get(), _isNext);

    if (host::UiText* label = opensBy.Get()) {
        label->Object().SetActive(!open);
        if (!open) {
            if (const auto* byScore = Object().GetComponent<LevelButton>()) {
                const host::Store& store = host::Store::Current();
                const int32_t total =
                    store.HasKey(StoredKeys::kCurScore) ? store.GetInt(StoredKeys::kCurScore) : 0;
                const int64_t needed =
                    static_cast<int64_t>(byScore->PointsToOpen().value_or(0)) - total;
                // Two lines: on one, the figure would be shrunk past reading on a phone.
                label->SetText(std::to_string(std::max<int64_t>(needed, 0)) + "\nmore");
            } else {
                label->SetText("pass " + std::to_string(levelNumber - 1));
            }
        }
    }
}

void LevelTileLook::OnUpdate() {
    host::SceneObject* mark = next.Get();
    if (!_isNext || !mark || !mark->ActiveInHierarchy()) {
        return;
    }
    if (auto* rect = mark->GetComponent<host::UiRect>()) {
        const auto t = static_cast<float>(Scene().Time().unscaledTime);
        rect->scale = 1.0f + kPulseSize * std::sin(t * kPulseSpeed);
    }
}

}  // namespace game
