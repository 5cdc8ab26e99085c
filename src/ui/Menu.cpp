#include "ui/Menu.h"

#include "host/data/FieldTraits.h"
#include "rules/EventController.h"
#include "ui/ScreenContent.h"

namespace game {

namespace {
constexpr const char* kDeactivate = "DesactivateMenuObject";
}  // namespace

void Menu::Describe(host::TypeBuilder<Menu>& t) {
    t.Field("menuType", &Menu::menuType)
        .Method("Show", &Menu::Show)
        .Method("Hide", &Menu::Hide)
        .Method("ActivateMenuObject", &Menu::ActivateMenuObject)
        .Method(kDeactivate, &Menu::DesactivateMenuObject);
}

void Menu::MenuInit() {
    _animator = Object().GetComponent<host::Animator>();
    _menuObjects = ScreenContent::ChildrenOf(Object());
    ActivateMenuObject();
}

void Menu::Show() {
    // A screen shown again while it closes stays open: its pending switch-off would otherwise
    // empty it (pressing Next within the closing time left the new level's screen blank). Its
    // content is switched off and on at once instead, so its parts start this showing afresh
    // as after a full close (a button locked by its last press opens again).
    if (IsInvoking(kDeactivate)) {
        CancelInvoke(kDeactivate);
        DesactivateMenuObject();
    }
    ActivateMenuObject();
    EventController::OnMenuShow_Call(menuType);
    ScreenContent::Open(_animator.Get());
}

void Menu::Hide() {
    Invoke(kDeactivate, ScreenContent::Close(_animator.Get()));
}

void Menu::ActivateMenuObject() {
    ScreenContent::SetActive(_menuObjects, true);
}

void Menu::DesactivateMenuObject() {
    ScreenContent::SetActive(_menuObjects, false);
}

}  // namespace game
