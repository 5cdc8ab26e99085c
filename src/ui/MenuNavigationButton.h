#pragma once

#include "host/scene/Component.h"
#include "rules/MenuTypes.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// Button operations that open a screen or go back along the chain of opened screens.
class MenuNavigationButton : public host::Component {
public:
    MenuTypes menuToNavigation = MenuTypes::None;  // scene data

    static void Describe(host::TypeBuilder<MenuNavigationButton>& t);

    void OpenMenu();
    void CloseMenu();
};

}  // namespace game
