#include "ui/MenuController.h"

#include <algorithm>
#include <string>

#include "host/Log.h"
#include "host/data/FieldTraits.h"
#include "ui/ScreenRegistry.h"

namespace game {

void MenuController::Describe(host::TypeBuilder<MenuController>& t) {
    t.Field("Menus", &MenuController::Menus).Field("startMenu", &MenuController::startMenu);
}

void MenuController::OnCreate() {
    // After a scene reload the new controller takes over once the old one is gone.
    if (!instance) {
        instance = this;
    }
    RegisterScreens(
        Menus, MenusAssoctiations, [](const Menu& m) { return m.menuType; },
        [](Menu& m) { m.MenuInit(); });
}

void MenuController::OnStart() {
    ShowStartMenu();
}

void MenuController::ShowStartMenu() {
    if (startMenu != MenuTypes::None) {
        ShowMenu(startMenu);
    }
}

MenuTypes MenuController::CurrentMenu() const {
    const Menu* menu = currentMenu.Get();
    return menu ? menu->menuType : MenuTypes::None;
}

void MenuController::ShowMenu(MenuTypes type) {
    auto it = MenusAssoctiations.find(type);
    if (it == MenusAssoctiations.end() || !it->second) {
        host::DebugLog("no menu of type " + std::string(Name(type)) + " to show");
        return;  // nothing shown or hidden; the current menu and the chain stay
    }
    Menu& next = *it->second;
    next.Show();
    // The same screen again is only shown again: hiding it now would leave a blank screen.
    if (Menu* current = currentMenu.Get(); current && current != &next) {
        current->Hide();
    }
    currentMenu = &next;
    WriteMenuOpenedChain();
}

void MenuController::WriteMenuOpenedChain() {
    const MenuTypes type = currentMenu->menuType;
    auto at = std::find(_menuOpenChain.begin(), _menuOpenChain.end(), type);
    if (at == _menuOpenChain.end()) {
        _menuOpenChain.push_back(type);
    } else {
        _menuOpenChain.erase(at + 1, _menuOpenChain.end());
    }
}

void MenuController::CloseMenu() {
    if (_menuOpenChain.size() < 2) {
        return;
    }
    ShowMenu(_menuOpenChain[_menuOpenChain.size() - 2]);
}

void MenuController::ShowMenuWithDelay(MenuTypes menu, float delay) {
    StartRoutine(CallAfter(delay, [this, menu] { ShowMenu(menu); }));
}

}  // namespace game
