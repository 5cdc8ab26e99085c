// The screens of the scene data, played through presses on their buttons' rectangles: the
// level end goes on to the next level, game over restarts, the level choice starts a level,
// and no press is also a throw.
#include <gtest/gtest.h>

#include <string>

#include "app/GameComponents.h"
#include "host/testing/HeadlessContext.h"
#include "host/ui/Button.h"
#include "host/ui/UiLayout.h"
#include "host/ui/UiText.h"
#include "rules/EventController.h"
#include "rules/GameController.h"
#include "rules/GameData.h"
#include "rules/LevelProgressSaver.h"
#include "rules/LevelStarter.h"
#include "rules/RulesTestScene.h"
#include "rules/StoredKeys.h"
#include "ui/MenuController.h"
#include "ui/Restart.h"
#include "ui/ScreenPress.h"

namespace game {
namespace {

class SceneScreens : public testing::GlobalsReset {
protected:
    void SetUp() override {
        GlobalsReset::SetUp();
        app::RegisterGameComponents();
    }

    void Load() {
        ctx.LoadData(HEAPFALL_SOURCE_DATA_DIR);
        ctx.Step(2);
    }

    host::SceneObject& Find(const std::string& path) {
        host::SceneObject* object = ctx.Scene().Find(path);
        if (!object) {
            ADD_FAILURE() << "no object " << path;
            throw std::runtime_error(path);
        }
        return *object;
    }

    void Press(const std::string& path) { testing::PressButton(ctx, path); }

    MenuTypes Current() const { return MenuController::instance->CurrentMenu(); }

    host::HeadlessContext ctx;
};

TEST_F(SceneScreens, NextOnTheLevelEndGoesToTheNextLevelAndIsNoThrow) {
    Load();
    ASSERT_EQ(GameData::CurrentLevel(), 1);
    ASSERT_EQ(Current(), MenuTypes::Game) << "a first start goes straight into level 1";
    auto& controller = *GameController::instance;
    controller.AddPoints(GameData::ToLevelEndPoints(), controller.Object(), "");
    ctx.StepSeconds(1.1f);  // the end after 0.5 s, its screen 0.5 s later
    ASSERT_EQ(Current(), MenuTypes::LevelEnd);
    EXPECT_EQ(Find("UI/LevelEnd/Card/Score").GetComponent<host::UiText>()->Text(),
              "+" + std::to_string(GameData::ToLevelEndPoints()));
    const int32_t countBefore = controller.CollectObjectsCount();
    Press("UI/LevelEnd/Card/NextButton");
    EXPECT_EQ(GameData::CurrentLevel(), 2);
    EXPECT_EQ(Current(), MenuTypes::Game);
    EXPECT_EQ(controller.CollectObjectsCount(), 0) << "a fresh game";
    ctx.Step(30);
    EXPECT_LE(controller.CollectObjectsCount(), countBefore) << "the press was not also a throw";
    EXPECT_FALSE(Find("UI/LevelEnd/Card").ActiveSelf()) << "the closed screen's content is off";
}

TEST_F(SceneScreens, RestartOnGameOverPlaysTheLevelAgain) {
    Load();
    LevelStarter::instance->LevelStart(11);
    ctx.Step(2);
    ASSERT_TRUE(GameController::instance->IsEndless());
    GameController::instance->SetLifes(0);
    ctx.StepSeconds(1.1f);
    ASSERT_EQ(Current(), MenuTypes::GameOver);
    Press("UI/GameOver/Card/RestartButton");
    EXPECT_EQ(GameData::CurrentLevel(), 11);
    EXPECT_GT(GameController::instance->Lifes(), 0);
    EXPECT_EQ(GameData::CurrentGameState(), GameStateTypes::Started);
    EXPECT_EQ(Current(), MenuTypes::Game);
}

TEST_F(SceneScreens, LevelsOnAnEndScreenLeadToTheLevelChoiceWhoseButtonsStartLevels) {
    LevelProgressSaver::SetLevelPassed(1);
    LevelProgressSaver::SetLevelPassed(2);
    ctx.Store().SetInt(StoredKeys::kCurScore, 2000);  // no prize pops up over the levels
    Load();
    ASSERT_EQ(Current(), MenuTypes::LevelChoice);
    Press("UI/LevelChoice/Content/LevelsCard/Level3");
    EXPECT_EQ(GameData::CurrentLevel(), 3);
    ASSERT_EQ(Current(), MenuTypes::Game);

    auto& controller = *GameController::instance;
    controller.AddPoints(GameData::ToLevelEndPoints(), controller.Object(), "");
    ctx.StepSeconds(1.1f);
    ASSERT_EQ(Current(), MenuTypes::LevelEnd);
    Press("UI/LevelEnd/Card/LevelsButton");
    ASSERT_EQ(Current(), MenuTypes::LevelChoice);
    // A locked level takes the press but starts nothing.
    Press("UI/LevelChoice/Content/LevelsCard/Level5");
    EXPECT_EQ(Current(), MenuTypes::LevelChoice);
    EXPECT_EQ(GameData::CurrentLevel(), 3);
    Press("UI/LevelChoice/Content/LevelsCard/Level4");
    EXPECT_EQ(GameData::CurrentLevel(), 4);
}

TEST_F(SceneScreens, RestartingTheSceneBuildsEveryScreenAnewAndKeepsTheProgress) {
    LevelProgressSaver::SetLevelPassed(1);
    Load();
    ASSERT_EQ(Current(), MenuTypes::LevelChoice);
    host::Ref<MenuController> before = MenuController::instance;
    auto& restart = ctx.Create("Restart").AddComponent<Restart>();
    restart.RestartScene();
    ctx.Step(2);
    EXPECT_EQ(before, nullptr) << "the old screens are gone";
    ASSERT_NE(MenuController::instance, nullptr) << "the new controller published itself";
    EXPECT_EQ(Current(), MenuTypes::LevelChoice) << "the opening again, with level 1 passed";
    Press("UI/LevelChoice/Content/LevelsCard/Level2");
    EXPECT_EQ(GameData::CurrentLevel(), 2);
}

}  // namespace
}  // namespace game
