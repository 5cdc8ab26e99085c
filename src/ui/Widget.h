#pragma once

#include <vector>

#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "host/ui/Animator.h"
#include "rules/WidgetTypes.h"

namespace host {
template <class T>
class TypeBuilder;
}

namespace game {

// A pop-up over the screens, shown and hidden by type, independent of the menus. Its direct
// children are its content; its animator plays it open and closed through "IsOpen".
class Widget : public host::Component {
public:
    WidgetTypes widgetType = WidgetTypes::Prize;  // scene data

    static void Describe(host::TypeBuilder<Widget>& t);

    virtual void WidgetInit();
    virtual void Show();
    // Reached by name ("Hide") through the prize widget's delayed call.
    virtual void Hide();
    virtual void ActivateWidgetObject();
    virtual void DesactivateWidgetObject();

protected:
    host::Ref<host::Animator> _animator;
    std::vector<host::Ref<host::SceneObject>> _widgetObjects;
};

}  // namespace game
