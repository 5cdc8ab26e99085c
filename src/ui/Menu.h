#pragma once

#include <vector>

#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "host/ui/Animator.h"
#include "rules/MenuTypes.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// One full screen of the game. Its direct children are its content: switched on when it is
// shown, and off once it has closed. Opening and closing are played by the animator on the
// same object through "IsOpen". A screen with content of its own derives from it.
class Menu : public host::Component {
public:
    MenuTypes menuType = MenuTypes::None;  // scene data

    static void Describe(host::TypeBuilder<Menu>& t);

    // Called once by the menu controller when it registers the screen.
    virtual void MenuInit();
    virtual void Show();
    virtual void Hide();
    virtual void ActivateMenuObject();
    // Reached by name through the delayed call that Hide schedules.
    virtual void DesactivateMenuObject();

protected:
    host::Ref<host::Animator> _animator;
    std::vector<host::Ref<host::SceneObject>> _menuObjects;
};

}  // namespace game
