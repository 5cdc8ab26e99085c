/*
 * Locks or opens the endless panel by the stored score each time the menu-show event reports the
 * level choice. The subscription lasts from OnStart to OnDestroy, and one comparison in CheckLock
 * decides the cover, the buttons and the progress text together.
 */
#include "ui/LevelEndlessPanelLock.h"

#include <string>

#include "host/data/FieldTraits.h"
#include "host/store/Store.h"
#include "rules/EventController.h"
#include "rules/StoredKeys.h"
#include "ui/LockLook.h"

namespace game {

void LevelEndlessPanelLock::Describe(host::TypeBuilder<LevelEndlessPanelLock>& t) {
    t.Field("scoreToOpen", &LevelEndlessPanelLock::scoreToOpen)
        .Field("blockator", &LevelEndlessPanelLock::blockator)
        .Field("scoreText", &LevelEndlessPanelLock::scoreText)
        .Field("levelsButtons", &LevelEndlessPanelLock::levelsButtons);
}

void LevelEndlessPanelLock::OnStart() {
    EventController::OnMenuShow().Subscribe(this, &LevelEndlessPanelLock::CheckLock);
}

void LevelEndlessPanelLock::OnDestroy() {
    EventController::OnMenuShow().Unsubscribe(this, &LevelEndlessPanelLock::CheckLock);
}

void LevelEndlessPanelLock::CheckLock(MenuTypes currentOpenedMenu) {
    if (currentOpenedMenu != MenuTypes::LevelChoice) {
        return;
    }
    const host::Store& store = host::Store::Current();
    // Unlike a level button's lock, an absent score counts as 0 here.
    const int32_t total =
        store.HasKey(StoredKeys::kCurScore) ? store.GetInt(StoredKeys::kCurScore) : 0;
    // Equality opens the panel: with scoreToOpen at 36000, a total of 35999 is locked and 36000 is
    // not.
    const bool locked = total < scoreToOpen;
    LockLook::SetShown(blockator.Get(), locked);
    for (const auto& button : levelsButtons) {
        LockLook::SetShown(button.Get(), !locked);
    }
    // The progress text is written only while locked; once the panel is open the label keeps its
    // last text.
    if (locked) {
        if (host::UiText* label = scoreText.Get()) {
            label->SetText(std::to_string(total) + " / " + std::to_string(scoreToOpen));
        }
    }
}

}  // namespace game
