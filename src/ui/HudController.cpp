#include "ui/HudController.h"

#include "rules/EventController.h"

namespace game {

void HudController::OnCreate() {
    instance = this;
}

void HudController::OnStart() {
    EventController::LevelStart().Subscribe(this, &HudController::Reset);
}

void HudController::OnDestroy() {
    EventController::LevelStart().Unsubscribe(this, &HudController::Reset);
}

void HudController::InitHud(bool isEndless) {
    calls.push_back(isEndless ? "InitHud endless" : "InitHud simple");
}

void HudController::ShowScore() {
    calls.push_back("ShowScore");
}

void HudController::ShowLifes() {
    calls.push_back("ShowLifes");
}

void HudController::Reset() {
    calls.push_back("Reset");
}

}  // namespace game
