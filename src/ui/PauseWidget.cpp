/*
 * Opens and closes the pause card and stops game time with it. Pause and Resume check the state
 * and then go through Show and Hide, which keep the paused flag and the scene's time scale in
 * step. The static queries read the same flag through the shared instance and tell where a tap
 * would work at that moment.
 */
#include "ui/PauseWidget.h"

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"
#include "host/ui/Animator.h"
#include "host/ui/UiLayout.h"
#include "presentation/EffectsController.h"
#include "rules/GameController.h"
#include "rules/GameData.h"
#include "ui/MenuController.h"

namespace game {

namespace {

// The middle of a button that takes a touch now: active, interactable, on an open screen.
std::optional<glm::vec2> PressableMiddle(const host::Button* button) {
    if (!button || !button->IsActiveAndEnabled() || !button->Interactable()) {
        return std::nullopt;
    }
    // Walks from the button up to the root, because an animator on any ancestor, such as a screen
    // still opening or closing, can refuse touches for everything under it.
    for (const host::SceneObject* o = &button->Object(); o; o = o->Parent()) {
        if (const auto* animator = o->GetComponent<host::Animator>();
            animator && !animator->Touchable()) {
            return std::nullopt;
        }
    }
    const auto rect = host::UiLayout::ScreenRect(button->Object());
    if (!rect) {
        return std::nullopt;
    }
    // x, y and z, w are opposite corners: x = 100 and z = 300 give a middle of 200.
    return glm::vec2((rect->x + rect->z) * 0.5f, (rect->y + rect->w) * 0.5f);
}

}  // namespace

void PauseWidget::Describe(host::TypeBuilder<PauseWidget>& t) {
    t.Inherit<Widget>()
        .Field("pauseButton", &PauseWidget::pauseButton)
        .Field("resumeButton", &PauseWidget::resumeButton)
        .Method("Pause", &PauseWidget::Pause)
        .Method("Resume", &PauseWidget::Resume)
        .Method("ToLevelChoice", &PauseWidget::ToLevelChoice);
}

void PauseWidget::OnCreate() {
    instance = this;
}

bool PauseWidget::Paused() {
    const PauseWidget* pause = instance.Get();
    return pause && pause->_paused;
}

std::optional<glm::vec2> PauseWidget::PauseButtonAt() {
    const PauseWidget* pause = instance.Get();
    if (!pause || pause->_paused) {
        return std::nullopt;
    }
    const MenuController* menus = MenuController::instance.Get();
    if (!menus || menus->CurrentMenu() != MenuTypes::Game) {
        return std::nullopt;
    }
    return PressableMiddle(pause->pauseButton.Get());
}

std::optional<glm::vec2> PauseWidget::ResumeButtonAt() {
    const PauseWidget* pause = instance.Get();
    if (!pause || !pause->_paused) {
        return std::nullopt;
    }
    return PressableMiddle(pause->resumeButton.Get());
}

void PauseWidget::Pause() {
    const MenuController* menus = MenuController::instance.Get();
    // Refused outside the game screen, and while already paused, so a repeated press does not show
    // the card again.
    if (_paused || !menus || menus->CurrentMenu() != MenuTypes::Game) {
        return;
    }
    Show();
}

void PauseWidget::Show() {
    Widget::Show();
    _paused = true;
    Scene().SetTimeScale(0);
}

// The time scale is touched only if this card stopped time, so hiding a card that is not up leaves
// the clock alone. The scale is read from GameData at closing, not saved at opening, so it is the
// value in force now.
void PauseWidget::Hide() {
    if (_paused) {
        _paused = false;
        Scene().SetTimeScale(GameData::TimeScale());
    }
    Widget::Hide();
}

void PauseWidget::Resume() {
    if (_paused) {
        Hide();
    }
}

void PauseWidget::ToLevelChoice() {
    if (!_paused) {
        return;
    }
    // Comes first so that time runs again and Paused() is false before the level is left and the
    // next screen opens. It also clears the flag, which makes a second press do nothing.
    Hide();
    if (GameController* game = GameController::instance.Get()) {
        game->LeaveLevel();
    }
    if (EffectsController* effects = EffectsController::instance.Get()) {
        effects->DestroyConfetti();
    }
    if (MenuController* menus = MenuController::instance.Get()) {
        menus->ShowMenu(MenuTypes::LevelChoice);
    }
}

}  // namespace game
