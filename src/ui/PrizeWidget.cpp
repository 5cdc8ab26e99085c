/*
 * Shows the prize card with confetti and sound, then closes it on a timer. Whether the card takes
 * taps depends on the screen behind it: Show sets this once, and the menu-show event updates it on
 * later screen changes.
 */
#include "ui/PrizeWidget.h"

#include "presentation/EffectsController.h"
#include "presentation/SoundController.h"
#include "rules/EventController.h"
#include "ui/MenuController.h"

namespace game {

void PrizeWidget::WidgetInit() {
    Widget::WidgetInit();
    for (host::Image* image : Object().GetComponentsInChildren<host::Image>()) {
        // Only images that block touches at this point are remembered, so SetBlocking never makes
        // a purely decorative image start taking taps.
        if (image->blocksTouches) {
            _blockers.emplace_back(image);
        }
    }
}

void PrizeWidget::OnStart() {
    EventController::OnMenuShow().Subscribe(this, &PrizeWidget::FollowMenu);
}

void PrizeWidget::OnDestroy() {
    EventController::OnMenuShow().Unsubscribe(this, &PrizeWidget::FollowMenu);
}

void PrizeWidget::Show() {
    Widget::Show();
    const MenuController* menus = MenuController::instance.Get();
    // The event reports only changes of screen, so the one already up must be asked for here. With
    // no controller, None counts as a screen other than the game and the card blocks.
    FollowMenu(menus ? menus->CurrentMenu() : MenuTypes::None);
    if (EffectsController* effects = EffectsController::instance.Get()) {
        effects->ShowConfetti();
    }
    if (SoundController* sound = SoundController::instance.Get()) {
        sound->Play(SoundController::kPrize);
    }
    Invoke("Hide", kShownSeconds);
}

void PrizeWidget::Hide() {
    if (EffectsController* effects = EffectsController::instance.Get()) {
        effects->DestroyConfetti();
    }
    Widget::Hide();
}

void PrizeWidget::FollowMenu(MenuTypes shown) {
    SetBlocking(shown != MenuTypes::Game);
}

void PrizeWidget::SetBlocking(bool blocking) {
    for (const host::Ref<host::Image>& image : _blockers) {
        if (host::Image* i = image.Get()) {
            i->blocksTouches = blocking;
        }
    }
}

}  // namespace game
