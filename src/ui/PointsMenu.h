#pragma once

#include "host/ui/UiText.h"
#include "ui/Menu.h"

namespace game {

// A screen that shows the points of the game just played ("+1200"): the base of the level-end
// and game-over screens, which do exactly that.
class PointsMenu : public Menu {
public:
    host::Ref<host::UiText> scoreText;  // scene data

    static void Describe(host::TypeBuilder<PointsMenu>& t);

    void Show() override;
};

}  // namespace game
