// One process, several levels: won, next, back to the level choice, lost, restarted, with
// pieces on the platform and on the belt at every change, as a player meets them, who moves
// on by pressing the screens' buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "host/physics/Rigidbody.h"
#include "host/testing/HeadlessContext.h"
#include "pieces/Object.h"
#include "pieces/TransporterController.h"
#include "rules/EventController.h"
#include "rules/GameController.h"
#include "rules/GameData.h"
#include "rules/LevelEnvironment.h"
#include "rules/LevelProgressSaver.h"
#include "rules/LevelsParameters.h"
#include "rules/RunStats.h"
#include "rules/StoredKeys.h"
#include "ui/MenuController.h"
#include "ui/ScreenPress.h"

namespace game {
namespace {

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        GameData::ResetForTests();
        EventController::ResetForTests();
        RunStats::Reset();
        app::RegisterGameComponents();
    }
    void TearDown() override { EventController::ResetForTests(); }

    template <class T>
    std::vector<T*> All() {
        std::vector<T*> found;
        for (size_t i = 0; i < ctx.Scene().RootCount(); ++i) {
            for (T* c : ctx.Scene().Root(i).GetComponentsInChildren<T>()) {
                found.push_back(c);
            }
        }
        return found;
    }
    // Thrown pieces still in play (on the platform or falling).
    int PiecesInPlay() {
        int n = 0;
        for (Object* o : All<Object>()) {
            n += o->OnKonveier() ? 0 : 1;
        }
        return n;
    }
    // Throws `count` pieces over the middle of the platform, one whenever the belt allows,
    // then lets them land.
    void Throw(int count) {
        auto& conveyor = *TransporterController::instance;
        for (int thrown = 0, frames = 0; thrown < count && frames < 60 * 60; ++frames) {
            const host::SceneObject* piece = conveyor.CurrentObject();
            if (conveyor.ThrowEnabled() && piece && std::abs(piece->Position().x) < 0.8f) {
                ctx.Tap({540, 1500});
                ++thrown;
            }
            ctx.Step(1);
        }
        ctx.StepSeconds(2.0f);
    }
    void ExpectPlayingOnAFreshLevel(int level) {
        SCOPED_TRACE("level " + std::to_string(level));
        ASSERT_EQ(GameData::CurrentLevel(), level);
        ASSERT_EQ(GameData::CurrentGameState(), GameStateTypes::Started);
        ASSERT_EQ(MenuController::instance->CurrentMenu(), MenuTypes::Game);
        ctx.StepSeconds(1.0f);  // the old scenery removes itself 0.6 s after the end
        EXPECT_EQ(All<LevelEnvironment>().size(), 1u);
        EXPECT_EQ(PiecesInPlay(), 0) << "the last level's pieces are gone";
        ASSERT_NE(TransporterController::instance->CurrentObject(), nullptr);
        const int32_t lostBefore = RunStats::lost;
        Throw(5);
        // Three of a type may merge away; the others stay in play.
        EXPECT_LE(RunStats::lost - lostBefore, 2) << "thrown pieces land on the new platform";
        EXPECT_GE(PiecesInPlay(), 1);
    }
    // The end of a level with pieces resting and one on the belt; then a press on its screen.
    void EndAndPress(MenuTypes screen, const std::string& button) {
        ASSERT_GT(PiecesInPlay(), 0);
        ASSERT_NE(TransporterController::instance->CurrentObject(), nullptr);
        ctx.StepSeconds(1.2f);
        ASSERT_EQ(MenuController::instance->CurrentMenu(), screen);
        EXPECT_EQ(PiecesInPlay(), 0);
        testing::PressButton(ctx, button);
    }
    void Win() {
        auto& controller = *GameController::instance;
        controller.AddPoints(GameData::ToLevelEndPoints(), controller.Object(), "");
        EndAndPress(MenuTypes::LevelEnd, "UI/LevelEnd/Card/NextButton");
    }
    // Loses every life by pushing pieces off the platform, as a careless player would.
    void LoseAll() {
        std::vector<host::Ref<Object>> kept;
        for (Object* o : All<Object>()) {
            kept.emplace_back(o);
        }
        auto isKept = [&](Object* o) {
            return std::find(kept.begin(), kept.end(), o) != kept.end();
        };
        for (int guard = 0; GameController::instance->Lifes() > 0 && guard < 40; ++guard) {
            Throw(1);
            for (Object* o : All<Object>()) {
                if (!o->OnKonveier() && !isKept(o)) {
                    o->host::Component::Object().SetPosition({9.0f, 1.0f, 0.0f});
                }
            }
            ctx.Step(1);
        }
        ASSERT_LE(GameController::instance->Lifes(), 0);
        EndAndPress(MenuTypes::GameOver, "UI/GameOver/Card/RestartButton");
    }

    host::HeadlessContext ctx;
};

TEST_F(Session, WonNextChoiceLostAndRestartedLevelsPlayInOneProcess) {
    for (int passed : {1, 2, 3, 4, 7, 8, 9, 10}) {
        LevelProgressSaver::SetLevelPassed(passed);
    }
    ctx.Store().SetInt(StoredKeys::kPrizeEndless, 1);
    ctx.LoadData(HEAPFALL_SOURCE_DATA_DIR);
    // Enough for the first endless level, short of the second prize's pop-up over the level
    // choice; the level choice reads it when it is first shown.
    ctx.Store().SetInt(StoredKeys::kCurScore, LevelsParameters::instance->Levels()[10].scoreToOpen);
    ctx.Step(2);
    ASSERT_EQ(MenuController::instance->CurrentMenu(), MenuTypes::LevelChoice);
    testing::PressButton(ctx, "UI/LevelChoice/Content/LevelsCard/Level5");

    ASSERT_NO_FATAL_FAILURE(ExpectPlayingOnAFreshLevel(5));  // the lowest not passed
    ASSERT_NO_FATAL_FAILURE(Win());
    ASSERT_NO_FATAL_FAILURE(ExpectPlayingOnAFreshLevel(6));  // next, within the group
    ASSERT_NO_FATAL_FAILURE(Win());
    ASSERT_EQ(MenuController::instance->CurrentMenu(), MenuTypes::LevelChoice);
    testing::PressButton(ctx, "UI/LevelChoice/Content/EndlessCard/Level11");
    ASSERT_NO_FATAL_FAILURE(ExpectPlayingOnAFreshLevel(11));
    ASSERT_NO_FATAL_FAILURE(LoseAll());
    ASSERT_NO_FATAL_FAILURE(ExpectPlayingOnAFreshLevel(11));  // try again
    ASSERT_NO_FATAL_FAILURE(LoseAll());
    ASSERT_NO_FATAL_FAILURE(ExpectPlayingOnAFreshLevel(11));

    ASSERT_EQ(RunStats::levels.size(), 5u);
    const int expected[] = {5, 6, 11, 11, 11};
    for (size_t i = 0; i < RunStats::levels.size(); ++i) {
        const RunStats::Level& l = RunStats::levels[i];
        EXPECT_EQ(l.level, expected[i]) << i;
        EXPECT_GE(l.throws, 5) << i;
        EXPECT_EQ(l.completed, i < 2) << i;
        EXPECT_EQ(l.gameOver, i == 2 || i == 3) << i;
        EXPECT_EQ(l.Ended(), i < 4) << i;
    }
    EXPECT_GE(RunStats::levels[2].lost, 1);
}

}  // namespace
}  // namespace game
