/*
 * Passes a button press on to the live MenuController found through its static instance; without
 * one, both operations do nothing. Opening uses the type stored on the button, while going back
 * depends on the controller's chain.
 */
#include "ui/MenuNavigationButton.h"

#include "host/data/FieldTraits.h"
#include "ui/MenuController.h"

namespace game {

void MenuNavigationButton::Describe(host::TypeBuilder<MenuNavigationButton>& t) {
    t.Field("menuToNavigation", &MenuNavigationButton::menuToNavigation)
        .Method("OpenMenu", &MenuNavigationButton::OpenMenu)
        .Method("CloseMenu", &MenuNavigationButton::CloseMenu);
}

void MenuNavigationButton::OpenMenu() {
    if (MenuController* menus = MenuController::instance.Get()) {
        menus->ShowMenu(menuToNavigation);
    }
}

void MenuNavigationButton::CloseMenu() {
    if (MenuController* menus = MenuController::instance.Get()) {
        menus->CloseMenu();
    }
}

}  // namespace game
