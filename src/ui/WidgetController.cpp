#include "ui/WidgetController.h"

#include <string>

#include "host/Log.h"
#include "host/data/FieldTraits.h"

namespace game {

void WidgetController::Describe(host::TypeBuilder<WidgetController>& t) {
    t.Field("Widgets", &WidgetController::Widgets);
}

void WidgetController::OnCreate() {
    if (!instance) {
        instance = this;
    }
    for (const host::Ref<Widget>& widget : Widgets) {
        if (!widget) {
            continue;
        }
        if (!WidgetsAssoctiations.emplace(widget->widgetType, widget).second) {
            host::DebugLog("a second widget of type " + std::string(Name(widget->widgetType)) +
                           " is not registered");
            continue;
        }
        widget->WidgetInit();
    }
}

Widget* WidgetController::Find(WidgetTypes widget) const {
    auto it = WidgetsAssoctiations.find(widget);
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
    StartRoutine(ShowAfter(widget, delay));
}

host::Routine WidgetController::ShowAfter(WidgetTypes widget, float delay) {
    co_await host::WaitSeconds{delay};
    ShowWidget(widget);
}

}  // namespace game
