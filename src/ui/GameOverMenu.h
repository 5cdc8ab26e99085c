#pragma once

#include "host/ui/UiText.h"
#include "ui/Menu.h"

namespace game {

// The game-over screen: it shows the points of the endless game just played.
class GameOverMenu : public Menu {
public:
    host::Ref<host::UiText> scoreText;  // scene data

    static void Describe(host::TypeBuilder<GameOverMenu>& t);

    void Show() override;
};

}  // namespace game
