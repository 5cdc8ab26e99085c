#pragma once

#include <string>
#include <vector>

#include "host/scene/Component.h"
#include "rules/MenuTypes.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// Switches the game's screens. For now it records what it is asked to show; the screens
// themselves come later.
class MenuController : public host::Component {
public:
    static inline host::Ref<MenuController> instance;
    static void Describe(host::TypeBuilder<MenuController>& t);

    void ShowMenu(MenuTypes type);
    void ShowMenuWithDelay(MenuTypes type, float seconds);
    MenuTypes CurrentMenu() const { return _current; }

    std::vector<std::string> calls;  // what was asked, in order (tests, tools)

    void OnCreate() override;

private:
    void ShowDelayed();

    MenuTypes _current = MenuTypes::None;
    std::vector<MenuTypes> _delayed;
};

}  // namespace game
