#pragma once

#include "host/scene/Component.h"

namespace game {

// Tells the analytics client of the start and the end of every game: it listens to the event
// hub and reports what it hears, reading the level and the score at that moment. Nothing in the
// game depends on it.
class PelloAnalyticsController : public host::Component {
public:
    void OnCreate() override;
    void OnDestroy() override;

private:
    void LevelPass();
    void LevelEnd();
};

}  // namespace game
