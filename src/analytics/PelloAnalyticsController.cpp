/*
 * Turns the event hub's level start and level end into started and finished reports for the
 * analytics client, with the level number sent as text.
 */
#include "analytics/PelloAnalyticsController.h"

#include <string>

#include "host/analytics/AnalyticsClient.h"
#include "rules/EventController.h"
#include "rules/GameData.h"

namespace game {

void PelloAnalyticsController::OnCreate() {
    EventController::LevelStart().Subscribe(this, &PelloAnalyticsController::LevelPass);
    EventController::LevelEnd().Subscribe(this, &PelloAnalyticsController::LevelEnd);
}

// Must mirror OnCreate pair for pair: each subscription was made with this object's pointer, which
// must not stay in the hub after it goes.
void PelloAnalyticsController::OnDestroy() {
    EventController::LevelStart().Unsubscribe(this, &PelloAnalyticsController::LevelPass);
    EventController::LevelEnd().Unsubscribe(this, &PelloAnalyticsController::LevelEnd);
}

// Despite its name, this runs on LevelStart.
void PelloAnalyticsController::LevelPass() {
    host::AnalyticsClient::Current().GameStarted(std::to_string(GameData::CurrentLevel()));
}

// A game over counts as finished and completed too, with the score it reached.
void PelloAnalyticsController::LevelEnd() {
    host::AnalyticsClient::Current().GameFinished(std::to_string(GameData::CurrentLevel()), true,
                                                  static_cast<float>(GameData::Score()));
}

}  // namespace game
