/*
 * Opens and closes a pop-up by switching its child objects and setting the animator's open flag.
 * WidgetInit has to run first, as it collects the animator and children the other methods work on.
 * Hide only schedules the switch-off, so Show must handle one still pending.
 */
#include "ui/Widget.h"

#include "host/data/FieldTraits.h"
#include "rules/EventController.h"
#include "ui/ScreenContent.h"

namespace game {

namespace {
// Shared by registration, Invoke and cancelling, which must all use the same name.
constexpr const char* kDeactivate = "DesactivateWidgetObject";
}  // namespace

void Widget::Describe(host::TypeBuilder<Widget>& t) {
    t.Field("widgetType", &Widget::widgetType)
        .Method("Show", &Widget::Show)
        .Method("Hide", &Widget::Hide)
        .Method("ActivateWidgetObject", &Widget::ActivateWidgetObject)
        .Method(kDeactivate, &Widget::DesactivateWidgetObject);
}

void Widget::WidgetInit() {
    _animator = Object().GetComponent<host::Animator>();
    _widgetObjects = ScreenContent::ChildrenOf(Object());
    ActivateWidgetObject();
}

void Widget::Show() {
    // Shown again while it closes: it stays, its content starting afresh (as a menu's does).
    if (IsInvoking(kDeactivate)) {
        // Left pending, this call would switch off the content just reopened.
        CancelInvoke(kDeactivate);
        DesactivateWidgetObject();
    }
    ActivateWidgetObject();
    EventController::OnWidgetShow_Call(widgetType);
    ScreenContent::Open(_animator.Get());
}

void Widget::Hide() {
    // Close clears the open flag and returns the delay, so the content stays on meanwhile; without
    // an animator the delay is 0.
    Invoke(kDeactivate, ScreenContent::Close(_animator.Get()));
}

void Widget::ActivateWidgetObject() {
    ScreenContent::SetActive(_widgetObjects, true);
}

void Widget::DesactivateWidgetObject() {
    ScreenContent::SetActive(_widgetObjects, false);
}

}  // namespace game
