#pragma once

#include "host/ui/UiText.h"
#include "ui/Menu.h"

namespace game {

// The level-end screen: it shows the points of the level just passed.
class LevelEndMenu : public Menu {
public:
    host::Ref<host::UiText> scoreText;  // scene data

    static void Describe(host::TypeBuilder<LevelEndMenu>& t);

    void Show() override;
};

}  // namespace game
