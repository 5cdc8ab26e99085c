#pragma once

#include "rules/Event.h"
#include "rules/MenuTypes.h"
#include "rules/WidgetTypes.h"

namespace game {

// The game's global events. Subscribe through the accessors, e.g.
//   EventController::LevelStart().Subscribe(this, &HudController::Reset);
// and unsubscribe with the same pair. Raise through the *_Call functions.
class EventController {
public:
    EventController() = delete;

    // The conveyor moved up; the argument is the new camera height.
    static Event<float>& UpKonveier();
    static Event<>& LevelStart();
    static Event<>& LevelEnd();
    static Event<MenuTypes>& OnMenuShow();
    static Event<WidgetTypes>& OnWidgetShow();

    static void UpKonveier_Call(float cameraHeight);
    static void LevelStart_Call();
    static void LevelEnd_Call();
    static void OnMenuShow_Call(MenuTypes menu);
    static void OnWidgetShow_Call(WidgetTypes widget);

    // Tests only: drops every subscription so one test's receivers cannot leak into the next.
    static void ResetForTests();

private:
    static constinit Event<float> _upKonveier;
    static constinit Event<> _levelStart;
    static constinit Event<> _levelEnd;
    static constinit Event<MenuTypes> _onMenuShow;
    static constinit Event<WidgetTypes> _onWidgetShow;
};

}  // namespace game
