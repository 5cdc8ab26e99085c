/*
 * Holds the game's global events as static objects. Receivers subscribe through the accessors, and
 * the *_Call functions raise the events. A raise runs the handlers on the caller's stack, so their
 * effects are complete when it returns.
 */
#include "rules/EventController.h"

namespace game {

// Constant-initialised, so subscribing from another file's static initialiser is safe.
constinit Event<float> EventController::_upKonveier;
constinit Event<> EventController::_levelStart;
constinit Event<> EventController::_levelEnd;
constinit Event<MenuTypes> EventController::_onMenuShow;
constinit Event<WidgetTypes> EventController::_onWidgetShow;

// Returned by reference because an event cannot be copied; subscriptions must reach this one
// object.
Event<float>& EventController::UpKonveier() {
    return _upKonveier;
}
Event<>& EventController::LevelStart() {
    return _levelStart;
}
Event<>& EventController::LevelEnd() {
    return _levelEnd;
}
Event<MenuTypes>& EventController::OnMenuShow() {
    return _onMenuShow;
}
Event<WidgetTypes>& EventController::OnWidgetShow() {
    return _onWidgetShow;
}

void EventController::UpKonveier_Call(float cameraHeight) {
    _upKonveier.Raise(cameraHeight);
}
void EventController::LevelStart_Call() {
    _levelStart.Raise();
}
void EventController::LevelEnd_Call() {
    _levelEnd.Raise();
}
void EventController::OnMenuShow_Call(MenuTypes menu) {
    _onMenuShow.Raise(menu);
}
void EventController::OnWidgetShow_Call(WidgetTypes widget) {
    _onWidgetShow.Raise(widget);
}

void EventController::ResetForTests() {
    // Each event needs its own line here; one left out would keep its receivers into the next
    // test.
    _upKonveier.Clear();
    _levelStart.Clear();
    _levelEnd.Clear();
    _onMenuShow.Clear();
    _onWidgetShow.Clear();
}

}  // namespace game
