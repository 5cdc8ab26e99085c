/*
 * Decides on each showing of the level choice whether the accumulated score in the store opens
 * this button's level. The menu event leads to PointsToOpen for the threshold and IsOpen for the
 * comparison, then to OpenButton or LockButton for the look. Nothing is cached between showings,
 * so points gained since the last one count at the next.
 */
#include "ui/LevelButton.h"

#include "host/data/FieldTraits.h"
#include "host/store/Store.h"
#include "rules/EventController.h"
#include "rules/LevelStarter.h"
#include "rules/LevelsParameters.h"
#include "rules/StoredKeys.h"
#include "ui/LockLook.h"

namespace game {

void LevelButton::Describe(host::TypeBuilder<LevelButton>& t) {
    t.Field("levelNumber", &LevelButton::levelNumber)
        .Field("mainText", &LevelButton::mainText)
        .Field("scoreText", &LevelButton::scoreText)
        .Field("lockSprite", &LevelButton::lockSprite)
        .Field("hideWhenClose", &LevelButton::hideWhenClose)
        .Method("StartLevel", &LevelButton::StartLevel);
}

void LevelButton::OnStart() {
    // Fetched before subscribing, so the menu handler finds _button already set.
    _button = Object().GetComponent<host::Button>();
    EventController::OnMenuShow().Subscribe(this, &LevelButton::ChechkButtonLock);
}

void LevelButton::OnDestroy() {
    EventController::OnMenuShow().Unsubscribe(this, &LevelButton::ChechkButtonLock);
}

void LevelButton::StartLevel() {
    // The lock is not tested here; it acts through the button's pressable state.
    if (LevelStarter* starter = LevelStarter::instance.Get()) {
        starter->LevelStart(levelNumber);
    }
}

void LevelButton::ChechkButtonLock(MenuTypes currentOpenedMenu) {
    if (currentOpenedMenu != MenuTypes::LevelChoice) {
        return;
    }
    const std::optional<int32_t> needed = PointsToOpen();
    if (!needed) {
        return;  // no record at that position: the button keeps its look
    }
    if (IsOpen()) {
        OpenButton();
    } else {
        LockButton(std::to_string(*needed));
    }
}

std::optional<int32_t> LevelButton::PointsToOpen() const {
    const LevelsParameters* catalogue = LevelsParameters::instance.Get();
    // The catalogue is read by position, not by the number in a record: level 3 takes index 2. The
    // test for less than 1 also keeps 0 from wrapping to a huge index.
    if (!catalogue || levelNumber < 1 ||
        static_cast<size_t>(levelNumber) > catalogue->Levels().size()) {
        return std::nullopt;
    }
    return catalogue->Levels()[static_cast<size_t>(levelNumber) - 1].scoreToOpen;
}

bool LevelButton::IsOpen() const {
    const std::optional<int32_t> needed = PointsToOpen();
    const host::Store& store = host::Store::Current();
    // With scoreToOpen 500, a stored 500 opens and 499 does not. The key test comes first, so
    // without a saved score even a threshold of 0 stays locked.
    return needed && store.HasKey(StoredKeys::kCurScore) &&
           store.GetInt(StoredKeys::kCurScore) >= *needed;
}

void LevelButton::OpenButton() {
    LockLook::SetPressable(_button.Get(), true);
    if (hideWhenClose) {
        return;
    }
    LockLook::SetShown(mainText.Get(), true);
    LockLook::SetShown(scoreText.Get(), false);
    LockLook::SetShown(lockSprite.Get(), false);
}

void LevelButton::LockButton(const std::string& score) {
    LockLook::SetPressable(_button.Get(), false);
    if (hideWhenClose) {
        return;
    }
    LockLook::SetShown(mainText.Get(), false);
    if (host::UiText* label = scoreText.Get()) {
        LockLook::SetShown(label, true);
        label->SetText(score);
    }
    LockLook::SetShown(lockSprite.Get(), true);
}

}  // namespace game
