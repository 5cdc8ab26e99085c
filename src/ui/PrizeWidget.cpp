/*
 * Adds confetti and a sound around the base widget's opening and closing, skipping either effect
 * when its controller is absent.
 */
#include "ui/PrizeWidget.h"

#include "presentation/EffectsController.h"
#include "presentation/SoundController.h"

namespace game {

void PrizeWidget::Show() {
    Widget::Show();
    if (EffectsController* effects = EffectsController::instance.Get()) {
        effects->ShowConfetti();
    }
    if (SoundController* sound = SoundController::instance.Get()) {
        sound->Play(SoundController::kPrize);
    }
    // Widget::Describe registers this name with a virtual method, so the delayed call lands in the
    // override below.
    Invoke("Hide", kShownSeconds);
}

void PrizeWidget::Hide() {
    if (EffectsController* effects = EffectsController::instance.Get()) {
        effects->DestroyConfetti();
    }
    Widget::Hide();
}

}  // namespace game
