// Screens over the game in play, driven through the real scene data and taps on the screen:
// the prize that pops up while a level starts lets the playfield's taps through.
#include <gtest/gtest.h>

#include <string>

#include "app/GameComponents.h"
#include "host/testing/HeadlessContext.h"
#include "host/ui/Animator.h"
#include "host/ui/UiLayout.h"
#include "rules/GameController.h"
#include "rules/GameData.h"
#include "rules/LevelProgressSaver.h"
#include "rules/LevelStarter.h"
#include "rules/RulesTestScene.h"
#include "rules/StoredKeys.h"
#include "ui/LevelChoiceMenu.h"
#include "ui/MenuController.h"
#include "ui/PrizeWidget.h"

namespace game {
namespace {

class PlayScreens : public testing::GlobalsReset {
protected:
    void SetUp() override {
        GlobalsReset::SetUp();
        app::RegisterGameComponents();
    }

    void Load() {
        ctx.LoadData(HEAPFALL_SOURCE_DATA_DIR);
        ctx.Step(2);
    }

    // A tap on the middle of an object's rectangle, or of the screen.
    void TapOn(const std::string& path) {
        const host::SceneObject* object = ctx.Scene().Find(path);
        ASSERT_NE(object, nullptr) << path;
        const auto rect = host::UiLayout::ScreenRect(*object);
        ASSERT_TRUE(rect) << path;
        ctx.Tap({(rect->x + rect->z) * 0.5f, (rect->y + rect->w) * 0.5f});
        ctx.Step(2);
    }
    void TapMiddle() {
        ctx.Tap(glm::vec2(ctx.Scene().ScreenSize()) * 0.5f);
        ctx.Step(2);
    }

    bool Open(const std::string& path) {
        const host::SceneObject* object = ctx.Scene().Find(path);
        const auto* animator = object ? object->GetComponent<host::Animator>() : nullptr;
        return animator && animator->CurrentState() == host::Animator::State::Open;
    }

    MenuTypes Current() const { return MenuController::instance->CurrentMenu(); }

    host::HeadlessContext ctx;
};

TEST_F(PlayScreens, APrizeThatOpensAfterALevelStartedLetsThePlayfieldsTapsThrough) {
    LevelProgressSaver::SetLevelPassed(1);
    ctx.Store().SetInt(StoredKeys::kCurScore, LevelChoiceMenu::kFirstPrizeScore);
    Load();
    ASSERT_EQ(Current(), MenuTypes::LevelChoice);
    // Level 2 picked before the prize opens.
    ctx.StepSeconds(0.2f);
    TapOn("UI/LevelChoice/Content/LevelsCard/Level2");
    ASSERT_EQ(Current(), MenuTypes::Game);
    ASSERT_EQ(GameData::CurrentLevel(), 2);
    ctx.StepSeconds(LevelChoiceMenu::kFirstPrizeDelay + 0.5f);
    ASSERT_TRUE(Open("UI/Prize")) << "the prize still shows";

    const int32_t before = GameController::instance->CollectObjectsCount();
    TapMiddle();
    EXPECT_EQ(GameController::instance->CollectObjectsCount(), before + 100)
        << "a tap in the middle of the playfield reached the game";
    EXPECT_TRUE(Open("UI/Prize"));
}

TEST_F(PlayScreens, OverTheLevelChoiceThePrizeStillTakesTheTapsUnderIt) {
    LevelProgressSaver::SetLevelPassed(1);
    ctx.Store().SetInt(StoredKeys::kCurScore, LevelChoiceMenu::kFirstPrizeScore);
    Load();
    ctx.StepSeconds(LevelChoiceMenu::kFirstPrizeDelay + 0.5f);
    ASSERT_TRUE(Open("UI/Prize"));
    TapOn("UI/Prize/Card");
    EXPECT_EQ(Current(), MenuTypes::LevelChoice) << "no level started under the card";

    // A level started while the prize shows: from then on taps go through.
    LevelStarter::instance->LevelStart(1);
    ASSERT_EQ(Current(), MenuTypes::Game);
    ctx.StepSeconds(0.3f);
    const int32_t before = GameController::instance->CollectObjectsCount();
    TapMiddle();
    EXPECT_EQ(GameController::instance->CollectObjectsCount(), before + 100);
}

}  // namespace
}  // namespace game
