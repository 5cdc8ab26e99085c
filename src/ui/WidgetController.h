#pragma once

#include <map>
#include <vector>

#include "host/scene/Component.h"
#include "rules/WidgetTypes.h"
#include "ui/Widget.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// Shows and hides the pop-ups by type. They are independent of each other and of the menus.
class WidgetController : public host::Component {
public:
    static inline host::Ref<WidgetController> instance;

    std::vector<host::Ref<Widget>> Widgets;  // scene data; empty entries are skipped
    std::map<WidgetTypes, host::Ref<Widget>> WidgetsAssoctiations;

    static void Describe(host::TypeBuilder<WidgetController>& t);

    void ShowWidget(WidgetTypes widget);
    void CloseWidget(WidgetTypes widget);
    // ShowWidget after `delay` game seconds; several may wait at once.
    void ShowWidgetWithDelay(WidgetTypes widget, float delay);

    void OnCreate() override;

private:
    Widget* Find(WidgetTypes widget) const;
};

}  // namespace game
