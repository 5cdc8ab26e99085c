// The stand-in screens: one line of text, and a tap moves on as the real screens' buttons will.
#include <gtest/gtest.h>

#include "app/GameComponents.h"
#include "host/render/TextLabel.h"
#include "host/testing/HeadlessContext.h"
#include "rules/EventController.h"
#include "rules/GameController.h"
#include "rules/GameData.h"
#include "rules/LevelProgressSaver.h"
#include "rules/LevelStarter.h"
#include "rules/RunStats.h"
#include "ui/MenuController.h"

namespace game {
namespace {

class StandInMenus : public ::testing::Test {
protected:
    void SetUp() override {
        GameData::ResetForTests();
        EventController::ResetForTests();
        RunStats::Reset();
        app::RegisterGameComponents();
    }
    void TearDown() override { EventController::ResetForTests(); }

    void Load() { ctx.LoadData(HEAPFALL_SOURCE_DATA_DIR); }
    void TapAndStep() {
        ctx.Tap({540, 1170});
        ctx.Step(2);
    }
    std::string Line() {
        auto* holder = MenuController::instance->Object().FindChild("MenuLine");
        return holder ? holder->GetComponent<host::TextLabel>()->Text() : "";
    }

    host::HeadlessContext ctx;
};

TEST_F(StandInMenus, LevelEndTapGoesToTheNextLevel) {
    Load();
    ctx.Step(2);
    ASSERT_EQ(GameData::CurrentLevel(), 1);
    auto& controller = *GameController::instance;
    controller.AddPoints(GameData::ToLevelEndPoints(), controller.Object(), "");
    ctx.StepSeconds(1.1f);  // the end after 0.5 s, its screen 0.5 s later
    EXPECT_EQ(MenuController::instance->CurrentMenu(), MenuTypes::LevelEnd);
    EXPECT_NE(Line().find("Tap"), std::string::npos);
    const int32_t countBefore = controller.CollectObjectsCount();
    TapAndStep();
    EXPECT_EQ(GameData::CurrentLevel(), 2);
    EXPECT_EQ(MenuController::instance->CurrentMenu(), MenuTypes::Game);
    EXPECT_EQ(Line(), "");
    EXPECT_LE(controller.CollectObjectsCount(), countBefore) << "the tap was not also a throw";
}

TEST_F(StandInMenus, GameOverTapRestartsTheLevel) {
    Load();
    ctx.Step(2);
    LevelStarter::instance->LevelStart(11);
    ctx.Step(2);
    ASSERT_TRUE(GameController::instance->IsEndless());
    GameController::instance->SetLifes(0);
    ctx.StepSeconds(1.1f);
    ASSERT_EQ(MenuController::instance->CurrentMenu(), MenuTypes::GameOver);
    TapAndStep();
    EXPECT_EQ(GameData::CurrentLevel(), 11);
    EXPECT_GT(GameController::instance->Lifes(), 0);
    EXPECT_EQ(GameData::CurrentGameState(), GameStateTypes::Started);
}

TEST_F(StandInMenus, LevelChoiceTapStartsTheLowestLevelNotPassed) {
    LevelProgressSaver::SetLevelPassed(1);
    LevelProgressSaver::SetLevelPassed(2);
    Load();
    ctx.Step(2);
    ASSERT_EQ(MenuController::instance->CurrentMenu(), MenuTypes::LevelChoice);
    EXPECT_NE(Line().find("level 3"), std::string::npos);
    TapAndStep();
    EXPECT_EQ(GameData::CurrentLevel(), 3);
}

}  // namespace
}  // namespace game
