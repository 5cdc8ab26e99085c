// The analytics bridge: what it reports at level starts, level ends and game overs, played
// through the level starter and the game controller, and what it no longer reports once gone.
#include "analytics/PelloAnalyticsController.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/GameComponents.h"
#include "host/AnalyticsPrinting.h"
#include "host/analytics/AnalyticsClient.h"
#include "host/analytics/AnalyticsEvent.h"
#include "host/analytics/RecordingAnalyticsClient.h"
#include "host/testing/HeadlessContext.h"
#include "rules/EventController.h"
#include "rules/GameData.h"
#include "rules/RulesTestScene.h"

namespace game {
namespace {

using host::AnalyticsEvent;
using testing::RulesScene;

class PelloAnalyticsControllerTest : public testing::GlobalsReset {
protected:
    void SetUp() override {
        GlobalsReset::SetUp();
        host::AnalyticsClient::SetCurrent(&analytics);
    }
    void TearDown() override {
        scene.reset();
        host::AnalyticsClient::SetCurrent(nullptr);
        GlobalsReset::TearDown();
    }

    // The rules' whole scene with the bridge; the starter opens level 1 in the first frame.
    RulesScene& Make() {
        scene = std::make_unique<RulesScene>();
        scene->AddCatalogue();
        scene->AddResources();
        game = &scene->AddGameController();
        starter = &scene->AddStarter();
        bridge = &scene->ctx.Create("Analytics").AddComponent<PelloAnalyticsController>();
        spot = &scene->ctx.Create("Spot");
        return *scene;
    }

    host::RecordingAnalyticsClient analytics;
    std::unique_ptr<RulesScene> scene;
    GameController* game = nullptr;
    LevelStarter* starter = nullptr;
    PelloAnalyticsController* bridge = nullptr;
    host::SceneObject* spot = nullptr;
};

TEST_F(PelloAnalyticsControllerTest, ReportsEachStartAndEndWithTheLevelAndScoreOfThatMoment) {
    RulesScene& s = Make();
    s.ctx.Step(1);  // opens level 1

    starter->LevelStart(4);  // simple, target 4000
    game->AddPoints(2500, *spot, "");
    game->AddPoints(1500, *spot, "");
    s.ctx.StepSeconds(0.6f);

    // Endless with 3 lives: a game over is reported as finished and completed, with its score.
    starter->LevelStart(15);
    game->AddPoints(700, *spot, "");
    game->SetLifes(0);
    s.ctx.StepSeconds(0.6f);

    // No such level: the starter raises no LevelStart, so nothing is reported.
    starter->LevelStart(99);
    s.ctx.Step(1);

    const std::vector<AnalyticsEvent> expected = {
        AnalyticsEvent::GameStarted("1"),
        AnalyticsEvent::GameStarted("4"),
        AnalyticsEvent::GameFinished("4", true, 4000.0f),
        AnalyticsEvent::GameStarted("15"),
        AnalyticsEvent::GameFinished("15", true, 700.0f),
    };
    EXPECT_EQ(analytics.Events(), expected);
    EXPECT_EQ(analytics.Events()[2].arguments[0].key, "level");
    EXPECT_EQ(analytics.Events()[2].arguments[1].key, "completed");
    EXPECT_EQ(analytics.Events()[2].arguments[2].key, "score");
}

TEST_F(PelloAnalyticsControllerTest, ADestroyedControllerReportsNothing) {
    RulesScene& s = Make();
    s.ctx.Step(1);
    analytics.Clear();

    s.ctx.Scene().Destroy(*bridge);
    s.ctx.Step(1);  // destruction takes effect at the end of the frame
    EventController::LevelStart_Call();
    EventController::LevelEnd_Call();
    starter->LevelStart(2);
    EXPECT_TRUE(analytics.Events().empty());
}

// The scene data carries the bridge on an object of its own; a reload replaces it, and the old
// one's handlers must be gone, or every event would be reported twice.
TEST_F(PelloAnalyticsControllerTest, AfterASceneReloadEachEventIsReportedOnce) {
    app::RegisterGameComponents();
    host::HeadlessContext ctx;
    ctx.LoadData(HEAPFALL_SOURCE_DATA_DIR);
    ctx.Step(1);
    ASSERT_EQ(analytics.Events(), std::vector{AnalyticsEvent::GameStarted("1")});
    const size_t startHandlers = EventController::LevelStart().Count();
    const size_t endHandlers = EventController::LevelEnd().Count();

    for (int reload = 0; reload < 2; ++reload) {
        ctx.Scene().LoadScene(0);
        ctx.Step(2);  // the reload at the end of one frame, the new opening in the next
    }
    // Destroyed receivers are skipped in any case; their entries must not pile up either.
    EXPECT_EQ(EventController::LevelStart().Count(), startHandlers);
    EXPECT_EQ(EventController::LevelEnd().Count(), endHandlers);
    analytics.Clear();
    GameData::SetScore(120);
    EventController::LevelEnd_Call();
    EXPECT_EQ(analytics.Events(), std::vector{AnalyticsEvent::GameFinished("1", true, 120.0f)});
}

}  // namespace
}  // namespace game
