/*
 * Opens the screen through Menu::Show first, then has ScoreLabel write the game score into its
 * label.
 */
#include "ui/GameOverMenu.h"

#include "host/data/FieldTraits.h"
#include "ui/ScoreLabel.h"

namespace game {

void GameOverMenu::Describe(host::TypeBuilder<GameOverMenu>& t) {
    t.Inherit<Menu>().Field("scoreText", &GameOverMenu::scoreText);
}

void GameOverMenu::Show() {
    Menu::Show();
    ScoreLabel::ShowGameScore(scoreText.Get());
}

}  // namespace game
