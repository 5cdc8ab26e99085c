/*
 * Finds pop-ups by type and passes showing or hiding on to them. OnCreate fills the type map from
 * the scene's list and initialises each widget it registers, so requests made before that find
 * nothing.
 */
#include "ui/WidgetController.h"

#include <string>

#include "host/Log.h"
#include "host/data/FieldTraits.h"
#include "ui/ScreenRegistry.h"

namespace game {

void WidgetController::Describe(host::TypeBuilder<WidgetController>& t) {
    t.Field("Widgets", &WidgetController::Widgets);
}

void WidgetController::OnCreate() {
    // A controller that is still alive keeps the slot.
    if (!instance) {
        instance = this;
    }
    RegisterScreens(
        Widgets, WidgetsAssoctiations, [](const Widget& w) { return w.widgetType; },
        [](Widget& w) { w.WidgetInit(); });
}

Widget* WidgetController::Find(WidgetTypes widget) const {
    auto it = WidgetsAssoctiations.find(widget);
    // A registered widget whose reference has become null is treated like an unknown type.
    Widget* found = it == WidgetsAssoctiations.end() ? nullptr : it->second.Get();
    if (!found) {
        host::DebugLog("no widget of type " + std::string(Name(widget)));
    }
    return found;
}

void WidgetController::ShowWidget(WidgetTypes widget) {
    if (Widget* w = Find(widget)) {
        w->Show();
    }
}

void WidgetController::CloseWidget(WidgetTypes widget) {
    if (Widget* w = Find(widget)) {
        w->Hide();
    }
}

void WidgetController::ShowWidgetWithDelay(WidgetTypes widget, float delay) {
    // The widget is looked up when the delay ends, not when the call is made.
    StartRoutine(CallAfter(delay, [this, widget] { ShowWidget(widget); }));
}

}  // namespace game
