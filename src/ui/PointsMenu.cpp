/*
 * Opens like any menu, then writes the game's current score, so the text is refreshed on each
 * showing.
 */
#include "ui/PointsMenu.h"

#include "host/data/FieldTraits.h"
#include "ui/ScoreLabel.h"

namespace game {

void PointsMenu::Describe(host::TypeBuilder<PointsMenu>& t) {
    t.Inherit<Menu>().Field("scoreText", &PointsMenu::scoreText);
}

void PointsMenu::Show() {
    Menu::Show();
    ScoreLabel::ShowGameScore(scoreText.Get());
}

}  // namespace game
