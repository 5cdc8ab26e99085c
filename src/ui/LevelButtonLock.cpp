/*
 * Locks a level button by progress instead of score. When the level choice is shown, the menu
 * event makes IsOpen look up the previous level's passed flag, and the result sets the button's
 * press, lock sprite and caption together. Other menus leave the button untouched.
 */
#include "ui/LevelButtonLock.h"

#include "host/data/FieldTraits.h"
#include "rules/EventController.h"
#include "rules/LevelProgressSaver.h"
#include "ui/LockLook.h"

namespace game {

void LevelButtonLock::Describe(host::TypeBuilder<LevelButtonLock>& t) {
    t.Field("levelNumber", &LevelButtonLock::levelNumber)
        .Field("lockSprite", &LevelButtonLock::lockSprite)
        .Field("mainText", &LevelButtonLock::mainText);
}

void LevelButtonLock::OnStart() {
    _button = Object().GetComponent<host::Button>();
    EventController::OnMenuShow().Subscribe(this, &LevelButtonLock::ChechkButtonLock);
}

void LevelButtonLock::OnDestroy() {
    EventController::OnMenuShow().Unsubscribe(this, &LevelButtonLock::ChechkButtonLock);
}

void LevelButtonLock::ChechkButtonLock(MenuTypes currentOpenedMenu) {
    if (currentOpenedMenu != MenuTypes::LevelChoice) {
        return;
    }
    if (IsOpen()) {
        OpenButton();
    } else {
        LockButton();
    }
}

bool LevelButtonLock::IsOpen() const {
    // Level 5 asks for the flag of level 4. Level 1 gives 0, which has no level behind it, so it
    // opens without a lookup, as would any lower number.
    const int previous = levelNumber - 1;
    return previous < 1 || LevelProgressSaver::GetLevelPassed(previous);
}

void LevelButtonLock::OpenButton() {
    LockLook::SetPressable(_button.Get(), true);
    LockLook::SetShown(lockSprite.Get(), false);
    LockLook::SetShown(mainText.Get(), true);
}

void LevelButtonLock::LockButton() {
    LockLook::SetPressable(_button.Get(), false);
    LockLook::SetShown(lockSprite.Get(), true);
    LockLook::SetShown(mainText.Get(), false);
}

}  // namespace game
