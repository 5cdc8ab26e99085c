#include "ui/MenuController.h"

#include "host/data/FieldTraits.h"

namespace game {

void MenuController::Describe(host::TypeBuilder<MenuController>& t) {
    t.Method("ShowDelayed", &MenuController::ShowDelayed);
}

void MenuController::OnCreate() {
    // A second controller (after a scene reload) takes over only once the first is gone.
    if (!instance) {
        instance = this;
    }
}

void MenuController::ShowMenu(MenuTypes type) {
    calls.push_back("ShowMenu " + std::string(Name(type)));
    _current = type;
}

void MenuController::ShowMenuWithDelay(MenuTypes type, float seconds) {
    calls.push_back("ShowMenuWithDelay " + std::string(Name(type)) + " " +
                    std::to_string(seconds).substr(0, 4));
    _delayed.push_back(type);
    Invoke("ShowDelayed", seconds);
}

void MenuController::ShowDelayed() {
    if (_delayed.empty()) {
        return;
    }
    const MenuTypes type = _delayed.front();
    _delayed.erase(_delayed.begin());
    ShowMenu(type);
}

}  // namespace game
