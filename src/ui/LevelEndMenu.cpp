/*
 * Lets Menu::Show open the screen, then passes the label to ScoreLabel for the game score.
 */
#include "ui/LevelEndMenu.h"

#include "host/data/FieldTraits.h"
#include "ui/ScoreLabel.h"

namespace game {

void LevelEndMenu::Describe(host::TypeBuilder<LevelEndMenu>& t) {
    t.Inherit<Menu>().Field("scoreText", &LevelEndMenu::scoreText);
}

void LevelEndMenu::Show() {
    Menu::Show();
    ScoreLabel::ShowGameScore(scoreText.Get());
}

}  // namespace game
