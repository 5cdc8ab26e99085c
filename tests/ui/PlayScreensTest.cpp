// Screens over the game in play, driven through the real scene data and taps on the screen:
// the pause card stops game time and throws and gives the level back as it was, or leaves it
// for the level choice; the prize that pops up while a level starts lets the playfield's taps
// through.
#include <gtest/gtest.h>

#include <string>

#include "app/GameComponents.h"
#include "host/store/Store.h"
#include "host/testing/HeadlessContext.h"
#include "host/ui/Animator.h"
#include "host/ui/UiLayout.h"
#include "pieces/TransporterController.h"
#include "rules/GameController.h"
#include "rules/GameData.h"
#include "rules/LevelProgressSaver.h"
#include "rules/LevelStarter.h"
#include "rules/RulesTestScene.h"
#include "rules/RunStats.h"
#include "rules/StoredKeys.h"
#include "ui/LevelChoiceMenu.h"
#include "ui/MenuController.h"
#include "ui/PauseWidget.h"
#include "ui/PrizeWidget.h"

namespace game {
namespace {

// Plays levels in the loaded scene with the pause card or the prize on top, and checks which taps
// reach the game. Each test stores its progress and score before calling Load, because the level
// choice and the prize depend on them. Taps land on the pause button's reported position, on the
// middle of a named object or at fixed screen points, and their effect is read from the game, menu
// and pause singletons and from RunStats. Real time and game time are kept apart: stepping the
// context lets cards open even while the scene's time scale is zero.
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
        // A failed ASSERT returns from this helper only, so the test goes on without the tap.
        ASSERT_NE(object, nullptr) << path;
        const auto rect = host::UiLayout::ScreenRect(*object);
        ASSERT_TRUE(rect) << path;
        ctx.Tap({(rect->x + rect->z) * 0.5f, (rect->y + rect->w) * 0.5f});
        ctx.Step(2);
    }
    void TapMiddle() {
        // Half the screen size is its centre, a spot on the playfield when no card takes the tap.
        ctx.Tap(glm::vec2(ctx.Scene().ScreenSize()) * 0.5f);
        ctx.Step(2);
    }

    bool Open(const std::string& path) {
        const host::SceneObject* object = ctx.Scene().Find(path);
        const auto* animator = object ? object->GetComponent<host::Animator>() : nullptr;
        // False for a missing object, for one without an animator and for an animator in any other
        // state, such as one still on its way. Callers therefore step past the opening time first.
        return animator && animator->CurrentState() == host::Animator::State::Open;
    }

    MenuTypes Current() const { return MenuController::instance->CurrentMenu(); }

    host::HeadlessContext ctx;
};

TEST_F(PlayScreens, ThePauseCardStopsGameTimeAndThrowsAndResumeGivesTheLevelItsTimeScale) {
    LevelProgressSaver::SetLevelPassed(1);
    ctx.Store().SetInt(StoredKeys::kCurScore, 2000);
    Load();
    // Started directly, not through its tile, which is still locked with only level 1 passed and
    // 2000 points.
    LevelStarter::instance->LevelStart(5);  // its own time scale, 1.2
    ctx.StepSeconds(1.5f);
    ASSERT_FLOAT_EQ(ctx.Scene().TimeScale(), GameData::TimeScale());
    // A scale other than 1 gives the check after Resume its meaning: a resume that simply set the
    // scale to 1 would fail there.
    ASSERT_GT(GameData::TimeScale(), 1.0f);
    ASSERT_TRUE(TransporterController::instance->ThrowEnabled());
    const auto at = PauseWidget::PauseButtonAt();
    ASSERT_TRUE(at) << "the game screen shows its pause button";

    ctx.Tap(*at);
    ctx.Step(2);
    ASSERT_TRUE(PauseWidget::Paused());
    EXPECT_EQ(ctx.Scene().TimeScale(), 0.0f);
    EXPECT_EQ(RunStats::throws, 0) << "the press on the pause button was no throw";
    EXPECT_FALSE(PauseWidget::PauseButtonAt()) << "a second Esc finds no pause button: it quits";
    // Time and piece position are noted once the pause holds and later compared for exact
    // equality, so even a tiny drift while paused fails the test.
    const double time = ctx.Scene().Time().time;
    const glm::vec3 piece = TransporterController::instance->CurrentObject()->Position();
    ctx.StepSeconds(0.5f);
    EXPECT_TRUE(Open("UI/Pause")) << "the card opens on real time while game time stands";
    // Holds the collect count before the taps, not a number of taps. A tap that got through to the
    // game would raise it.
    const int32_t taps = GameController::instance->CollectObjectsCount();
    // On the dimmed playfield around the card, above and below it.
    for (const glm::vec2 where : {glm::vec2(540, 250), glm::vec2(100, 400), glm::vec2(980, 2050)}) {
        ctx.Tap(where);
        // Each tap gets 0.3 s to show an effect before the next one.
        ctx.StepSeconds(0.3f);
    }
    EXPECT_EQ(ctx.Scene().Time().time, time) << "game time stood still";
    EXPECT_EQ(TransporterController::instance->CurrentObject()->Position(), piece)
        << "the belt stood still";
    EXPECT_EQ(GameController::instance->CollectObjectsCount(), taps) << "no tap reached the game";
    EXPECT_EQ(RunStats::throws, 0);

    TapOn("UI/Pause/Card/ResumeButton");
    EXPECT_FALSE(PauseWidget::Paused());
    EXPECT_FLOAT_EQ(ctx.Scene().TimeScale(), GameData::TimeScale()) << "the level's own";
    // Gives the card time to close, so that the next tap in the middle meets the playfield and not
    // the card.
    ctx.StepSeconds(0.5f);
    EXPECT_GT(ctx.Scene().Time().time, time);
    TapMiddle();
    // The count was still zero after the taps during the pause, so one means that this tap alone
    // threw.
    EXPECT_EQ(RunStats::throws, 1) << "after Resume a tap throws";
    EXPECT_EQ(GameData::CurrentGameState(), GameStateTypes::Started);
}

TEST_F(PlayScreens, TheLevelChoiceOnThePauseCardLeavesTheLevelUnfinished) {
    LevelProgressSaver::SetLevelPassed(1);
    ctx.Store().SetInt(StoredKeys::kCurScore, 2000);
    Load();
    LevelStarter::instance->LevelStart(2);
    ctx.StepSeconds(1.0f);
    // Points earned in the level give it something to lose: had they been kept, the stored score
    // would read 2300 instead of 2000 below.
    GameController::instance->AddPoints(300, GameController::instance->Object(), "");
    ctx.Tap(*PauseWidget::PauseButtonAt());
    ctx.Step(2);
    ASSERT_TRUE(PauseWidget::Paused());
    // The card opens on real time, so half a second is enough although the game is paused.
    ctx.StepSeconds(0.5f);
    TapOn("UI/Pause/Card/LevelsButton");
    EXPECT_FALSE(PauseWidget::Paused());
    EXPECT_EQ(Current(), MenuTypes::LevelChoice);
    EXPECT_EQ(GameData::CurrentGameState(), GameStateTypes::Stoped);
    EXPECT_GT(ctx.Scene().TimeScale(), 0.0f) << "the screens move again";
    // A finished level shows its end screen about one second after the target is reached; two
    // seconds would be enough for a wrongly started end to appear.
    ctx.StepSeconds(2.0f);
    EXPECT_EQ(Current(), MenuTypes::LevelChoice) << "no end screen follows";
    EXPECT_FALSE(LevelProgressSaver::GetLevelPassed(2));
    EXPECT_EQ(ctx.Store().GetInt(StoredKeys::kCurScore), 2000) << "its points are not kept";
    // Guards the calls to back() below, which are undefined on an empty vector.
    ASSERT_FALSE(RunStats::levels.empty());
    // Leaving closes the level's record without marking it completed, so the two flags have to be
    // checked separately.
    EXPECT_TRUE(RunStats::levels.back().Ended());
    EXPECT_FALSE(RunStats::levels.back().completed);

    // The level choice starts a level afresh.
    TapOn("UI/LevelChoice/Content/LevelsCard/Level2");
    EXPECT_EQ(GameData::CurrentGameState(), GameStateTypes::Started);
    // The 300 points of the abandoned try do not carry over into the new one.
    EXPECT_EQ(GameData::Score(), 0);
}

TEST_F(PlayScreens, OnlyTheGameInPlayHasAPauseButtonToPress) {
    LevelProgressSaver::SetLevelPassed(1);
    ctx.Store().SetInt(StoredKeys::kCurScore, 2000);
    Load();
    ASSERT_EQ(Current(), MenuTypes::LevelChoice);
    EXPECT_FALSE(PauseWidget::PauseButtonAt()) << "Esc on the level choice quits";
    LevelStarter::instance->LevelStart(1);
    ctx.Step(1);
    ctx.StepSeconds(0.5f);
    EXPECT_TRUE(PauseWidget::PauseButtonAt());
    // Pause and Resume are called directly here, since this test is about when the buttons can be
    // found and not about pressing them.
    PauseWidget::instance->Pause();
    ctx.StepSeconds(0.5f);
    EXPECT_TRUE(PauseWidget::ResumeButtonAt());
    PauseWidget::instance->Resume();
    ctx.Step(1);
    EXPECT_FALSE(PauseWidget::ResumeButtonAt());
    GameController::instance->AddPoints(GameData::ToLevelEndPoints(),
                                        GameController::instance->Object(), "");
    // Half a second to the level's end and another half to its screen, with 0.2 s to spare.
    ctx.StepSeconds(1.2f);
    ASSERT_EQ(Current(), MenuTypes::LevelEnd);
    EXPECT_FALSE(PauseWidget::PauseButtonAt()) << "Esc on the level end quits";
    // The call itself must do nothing outside play, even though no button was needed to make it.
    PauseWidget::instance->Pause();
    EXPECT_FALSE(PauseWidget::Paused()) << "the pause belongs to the game in play";
}

TEST_F(PlayScreens, APrizeThatOpensAfterALevelStartedLetsThePlayfieldsTapsThrough) {
    LevelProgressSaver::SetLevelPassed(1);
    // The stored score is set to the very figure at which the first prize is due.
    ctx.Store().SetInt(StoredKeys::kCurScore, LevelChoiceMenu::kFirstPrizeScore);
    Load();
    ASSERT_EQ(Current(), MenuTypes::LevelChoice);
    // Level 2 picked before the prize opens.
    ctx.StepSeconds(0.2f);
    // The tap comes 0.2 s after loading, while the prize is still waiting for its delay, so the
    // level starts first and the prize opens over it.
    TapOn("UI/LevelChoice/Content/LevelsCard/Level2");
    ASSERT_EQ(Current(), MenuTypes::Game);
    ASSERT_EQ(GameData::CurrentLevel(), 2);
    // The whole delay is waited again from here, though part of it has already passed, plus half a
    // second for the card to open.
    ctx.StepSeconds(LevelChoiceMenu::kFirstPrizeDelay + 0.5f);
    ASSERT_TRUE(Open("UI/Prize")) << "the prize still shows";

    const int32_t before = GameController::instance->CollectObjectsCount();
    TapMiddle();
    // One tap on the playfield adds 100 to the collect count, so the exact difference also rules
    // out a tap counted twice.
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
    // No frame is stepped between the start and this check: LevelStart switches the current menu
    // within the call.
    ASSERT_EQ(Current(), MenuTypes::Game);
    ctx.StepSeconds(0.3f);
    const int32_t before = GameController::instance->CollectObjectsCount();
    TapMiddle();
    EXPECT_EQ(GameController::instance->CollectObjectsCount(), before + 100);
}

}  // namespace
}  // namespace game
