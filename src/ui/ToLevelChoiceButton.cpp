/*
 * Clears the confetti, then has the menu controller show the level choice. Each step checks its
 * own controller, so a scene without effects can still navigate, and the other way round.
 */
#include "ui/ToLevelChoiceButton.h"

#include "host/data/FieldTraits.h"
#include "presentation/EffectsController.h"
#include "ui/MenuController.h"

namespace game {

void ToLevelChoiceButton::Describe(host::TypeBuilder<ToLevelChoiceButton>& t) {
    t.Method("BackToLevelChoice", &ToLevelChoiceButton::BackToLevelChoice);
}

void ToLevelChoiceButton::BackToLevelChoice() {
    if (EffectsController* effects = EffectsController::instance.Get()) {
        effects->DestroyConfetti();
    }
    if (MenuController* menus = MenuController::instance.Get()) {
        menus->ShowMenu(MenuTypes::LevelChoice);
    }
}

}  // namespace game
