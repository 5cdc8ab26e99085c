#include "presentation/EffectsController.h"

#include "rules/EventController.h"

namespace game {

void EffectsController::OnCreate() {
    instance = this;
}

void EffectsController::OnStart() {
    EventController::LevelStart().Subscribe(this, &EffectsController::DestroyConfetti);
}

void EffectsController::OnDestroy() {
    EventController::LevelStart().Unsubscribe(this, &EffectsController::DestroyConfetti);
}

void EffectsController::ShowConfetti() {
    calls.push_back("ShowConfetti");
}

void EffectsController::DestroyConfetti() {
    calls.push_back("DestroyConfetti");
}

void EffectsController::ShowConfettiMerge(glm::vec2) {
    calls.push_back("ShowConfettiMerge");
}

void EffectsController::ShowPointsMergeMessage(glm::vec2, const std::string& text) {
    calls.push_back("ShowPointsMergeMessage " + text);
}

void EffectsController::ShowHit(glm::vec2) {
    calls.push_back("ShowHit");
}

void EffectsController::ShowEndLevelObjectDestroy(glm::vec2) {
    calls.push_back("ShowEndLevelObjectDestroy");
}

}  // namespace game
