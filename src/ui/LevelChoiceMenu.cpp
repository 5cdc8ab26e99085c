#include "ui/LevelChoiceMenu.h"

#include <string_view>

#include "host/data/FieldTraits.h"
#include "host/store/Store.h"
#include "rules/StoredKeys.h"
#include "rules/WidgetTypes.h"
#include "ui/ScoreLabel.h"
#include "ui/WidgetController.h"

namespace game {

namespace {

// A prize is due when its flag is absent or 0 and the stored score has reached its threshold.
// Its flag is written at once, so it opens once only.
void AwardPrize(std::string_view flag, int32_t threshold, float delay) {
    host::Store& store = host::Store::Current();
    const bool awarded = store.HasKey(flag) && store.GetInt(flag) != 0;
    const bool reached =
        store.HasKey(StoredKeys::kCurScore) && store.GetInt(StoredKeys::kCurScore) >= threshold;
    if (awarded || !reached) {
        return;
    }
    if (WidgetController* widgets = WidgetController::instance.Get()) {
        widgets->ShowWidgetWithDelay(WidgetTypes::Prize, delay);
    }
    store.SetInt(flag, 1);
}

}  // namespace

void LevelChoiceMenu::Describe(host::TypeBuilder<LevelChoiceMenu>& t) {
    t.Inherit<Menu>().Field("scoreText", &LevelChoiceMenu::scoreText);
}

void LevelChoiceMenu::Show() {
    Menu::Show();
    const host::Store& store = host::Store::Current();
    const int32_t total =
        store.HasKey(StoredKeys::kCurScore) ? store.GetInt(StoredKeys::kCurScore) : 0;
    if (host::UiText* label = scoreText.Get()) {
        label->SetText(ScoreLabel::Plus(total));
    }
    AwardPrize(StoredKeys::kPrizeEndless, kFirstPrizeScore, kFirstPrizeDelay);
    AwardPrize(StoredKeys::kPrizeEndlessFast, kSecondPrizeScore, kSecondPrizeDelay);
}

}  // namespace game
