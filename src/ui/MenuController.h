#pragma once

#include <map>
#include <vector>

#include "host/scene/Component.h"
#include "rules/MenuTypes.h"
#include "ui/Menu.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// Owns the screens: exactly one is current, and a chain of the screens opened on the way
// there lets CloseMenu go back. A new screen opens before the old one closes, so the two
// animate across each other.
class MenuController : public host::Component {
public:
    static inline host::Ref<MenuController> instance;

    std::vector<host::Ref<Menu>> Menus;  // scene data; empty entries are skipped
    std::map<MenuTypes, host::Ref<Menu>> MenusAssoctiations;
    host::Ref<Menu> currentMenu;
    MenuTypes startMenu = MenuTypes::None;  // scene data

    static void Describe(host::TypeBuilder<MenuController>& t);

    void ShowMenu(MenuTypes menu);
    // ShowMenu after `delay` game seconds; nothing cancels it.
    void ShowMenuWithDelay(MenuTypes menu, float delay);
    void CloseMenu();

    // The type of the current menu; None before the first one.
    MenuTypes CurrentMenu() const;
    const std::vector<MenuTypes>& MenuOpenChain() const { return _menuOpenChain; }

    void OnCreate() override;
    void OnStart() override;

private:
    void ShowStartMenu();
    void WriteMenuOpenedChain();

    std::vector<MenuTypes> _menuOpenChain;
};

}  // namespace game
