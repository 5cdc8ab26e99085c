/*
 * Detects a lost life by watching the life count instead of being told of it. Each late update
 * compares GameData's lives with the number last shown, starts a countdown for every slot just
 * emptied and turns the time left into the look of ghost and slot. Reset, run at the component's
 * start and at each level start, drops running countdowns.
 */
#include "ui/HeartSlots.h"

#include <algorithm>

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"
#include "host/ui/UiRect.h"
#include "rules/EventController.h"
#include "rules/GameData.h"

namespace game {

namespace {
void SetScale(host::SceneObject* object, float scale) {
    if (auto* rect = object ? object->GetComponent<host::UiRect>() : nullptr) {
        rect->scale = scale;
    }
}
}  // namespace

void HeartSlots::Describe(host::TypeBuilder<HeartSlots>& t) {
    t.Field("slots", &HeartSlots::slots).Field("ghosts", &HeartSlots::ghosts);
}

void HeartSlots::OnStart() {
    EventController::LevelStart().Subscribe(this, &HeartSlots::Reset);
    Reset();
}

void HeartSlots::OnDestroy() {
    EventController::LevelStart().Unsubscribe(this, &HeartSlots::Reset);
}

// At a level start the catalogue's lives are already in GameData.
void HeartSlots::Reset() {
    // Clamping to the slot count keeps the indexes taken from _given and _shown inside _losing,
    // which has one entry per slot.
    _given = std::clamp<int32_t>(GameData::Lifes(), 0, static_cast<int32_t>(slots.size()));
    _shown = _given;
    _losing.assign(slots.size(), 0.0f);
    for (size_t i = 0; i < slots.size(); ++i) {
        if (host::SceneObject* slot = slots[i].Get()) {
            slot->SetActive(static_cast<int32_t>(i) < _given);
        }
        Look(i, 0);
    }
}

void HeartSlots::OnLateUpdate() {
    const int32_t lives = std::clamp<int32_t>(GameData::Lifes(), 0, _given);
    // A drop from 3 lives to 1 starts slots 1 and 2 together; a gained life leaves the range
    // empty.
    for (int32_t i = lives; i < _shown; ++i) {
        _losing[static_cast<size_t>(i)] = kLossSeconds;
    }
    _shown = lives;
    const float dt = Scene().Time().deltaTime;
    for (size_t i = 0; i < _losing.size(); ++i) {
        if (_losing[i] > 0) {
            _losing[i] = std::max(0.0f, _losing[i] - dt);
            Look(i, _losing[i]);
        }
    }
}

// `left` seconds of slot i's loss to go; 0 at rest.
void HeartSlots::Look(size_t i, float left) {
    // With 0.25 s left p is 0.5: ghost alpha 0.75 and scale 1.4, slot scale 1.075.
    const float p = 1.0f - left / kLossSeconds;  // 0 .. 1 through the loss
    host::Image* ghost = i < ghosts.size() ? ghosts[i].Get() : nullptr;
    if (ghost) {
        ghost->Object().SetActive(left > 0);
        ghost->color.a = 1.0f - p * p;
        SetScale(&ghost->Object(), 1.0f + kGhostGrowth * p);
    }
    SetScale(i < slots.size() ? slots[i].Get() : nullptr,
             left > 0 ? 1.0f + kSlotPop * (1.0f - p) * (1.0f - p) : 1.0f);
}

}  // namespace game
