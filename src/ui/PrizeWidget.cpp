#include "ui/PrizeWidget.h"

#include "presentation/EffectsController.h"

namespace game {

void PrizeWidget::Show() {
    Widget::Show();
    if (EffectsController* effects = EffectsController::instance.Get()) {
        effects->ShowConfetti();
    }
    Invoke("Hide", kShownSeconds);
}

void PrizeWidget::Hide() {
    if (EffectsController* effects = EffectsController::instance.Get()) {
        effects->DestroyConfetti();
    }
    Widget::Hide();
}

}  // namespace game
