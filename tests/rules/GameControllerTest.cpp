// The game controller: throws on taps, merge points with the combo chain, the end of a level
// and game over with the stored progress, the record, and the tower check with the camera
// glide, driven through the frame loop with the screens, the HUD and the real effects.
#include "rules/GameController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/physics/Collider.h"
#include "host/physics/Rigidbody.h"
#include "rules/RulesTestScene.h"
#include "rules/StoredKeys.h"

namespace game {
namespace {

using testing::Contains;
using testing::CountOf;
using testing::EventLog;
using testing::kCameraStart;
using testing::RulesScene;
using testing::ShownMenus;

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kUnreachable = 1'000'000'000;

class GameControllerTest : public testing::GlobalsReset {
protected:
    void SetUp() override {
        GlobalsReset::SetUp();
        scene = std::make_unique<RulesScene>();
        game = &scene->AddGameController();
        spot = &ctx().Create("MergeSpot");
        spot->SetLocalPosition({1, 2, 0});
        EventLog::Listen();
        ctx().Step(1);  // before-first-frame calls: the controller notes the camera's place
    }
    void TearDown() override {
        scene.reset();
        GlobalsReset::TearDown();
    }

    host::HeadlessContext& ctx() { return scene->ctx; }
    host::Store& store() { return ctx().Store(); }

    void Start(bool endless = false, int32_t target = kUnreachable, int32_t lifes = 3) {
        GameData::SetToLevelEndPoints(target);
        GameData::SetTimeScale(1.0f);
        GameData::SetLifes(lifes);
        if (endless) {
            game->StartEndlessGame();
        } else {
            game->StartSimpleGame();
        }
    }

    // One tap: it begins in the next frame and ends in the one after.
    void Tap() {
        ctx().Tap({540, 1200});
        ctx().Step(2);
    }

    std::vector<std::string> Messages() const { return scene->shown.Messages(); }
    int Shown(std::string_view kind) const { return scene->shown.Count(kind); }

    bool Stopped() const { return GameData::CurrentGameState() == GameStateTypes::Stoped; }

    std::unique_ptr<RulesScene> scene;
    GameController* game = nullptr;
    host::SceneObject* spot = nullptr;
};

TEST_F(GameControllerTest, CreationStopsTheGameAndTapsThrowOnlyWhileOneTouchBegins) {
    EXPECT_TRUE(Stopped());

    // Before the first level nothing is counted or stored.
    Tap();
    EXPECT_EQ(game->CollectObjectsCount(), 0);
    EXPECT_FALSE(store().HasKey(StoredKeys::kRecordCount));

    Start();
    EXPECT_FALSE(scene->hud->IsEndless());
    EXPECT_TRUE(scene->screens.simpleBlock->ActiveSelf());
    EXPECT_EQ(scene->screens.simpleScore->Text(), "0");
    EXPECT_EQ(scene->hud->CurrentBarValue(), 0.0f) << "a start with score 0 fills no bar";

    // With no record stored, the first throw of the first game is the record.
    Tap();
    EXPECT_EQ(game->CollectObjectsCount(), 100);
    EXPECT_EQ(store().GetFloat(StoredKeys::kRecordCount), 100.0f);

    // Two fingers at once throw nothing, nor does lifting one of them.
    ctx().Touches().Down({100, 100}, 0);
    ctx().Touches().Down({900, 100}, 1);
    ctx().Step(3);
    ctx().Touches().Up(1);
    ctx().Step(3);
    ctx().Touches().Up(0);
    ctx().Step(2);
    EXPECT_EQ(game->CollectObjectsCount(), 100);

    // A held touch throws once.
    ctx().Touches().Down({540, 1200});
    ctx().Step(20);
    ctx().Touches().Up();
    ctx().Step(2);
    EXPECT_EQ(game->CollectObjectsCount(), 200);
}

// Scripts of merges (a digit: that many pieces) and throws (T), with the floating messages
// the merges must show.
struct ComboCase {
    const char* script;
    std::vector<std::string> messages;
};

TEST_F(GameControllerTest, ComboChainHoldsWhileAtMostOneThrowSeparatesMerges) {
    const ComboCase cases[] = {
        {"2", {"+200\n"}},
        {"3", {"+300\n"}},
        {"22", {"+200\n", "+400\nCombo x2"}},
        {"222", {"+200\n", "+400\nCombo x2", "+600\nCombo x3"}},
        {"2T2", {"+200\n", "+400\nCombo x2"}},
        {"2TT2", {"+200\n", "+200\n"}},
        {"T2", {"+200\n"}},
        {"2T3T2", {"+200\n", "+600\nCombo x2", "+600\nCombo x3"}},
        // After a broken chain the multiplier grows again from 1.
        {"2TT2T2", {"+200\n", "+200\n", "+400\nCombo x2"}},
    };
    int merges = 0;
    for (const ComboCase& c : cases) {
        SCOPED_TRACE(c.script);
        // Every start resets the chain: the first merge of a game has multiplier 1.
        Start();
        scene->shown.Clear();
        int throws = 0;
        int caseMerges = 0;
        for (const char* step = c.script; *step != '\0'; ++step) {
            if (*step == 'T') {
                Tap();
                ++throws;
            } else {
                game->MergeObjects(*step - '0', *spot);
                ++caseMerges;
            }
        }
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(Shown("ConfettiMerge"), caseMerges);
        for (const auto& effect : scene->shown.Since()) {
            // The bursts at the merging piece, the messages there or stacked above the ones
            // before them, in front of it and on their way up.
            EXPECT_EQ(effect.at.x, 1.0f) << effect.kind;
            if (effect.kind == "Message") {
                EXPECT_GE(effect.at.y, 2.0f);
            } else {
                EXPECT_EQ(effect.at.y, 2.0f) << effect.kind;
            }
            if (effect.kind == "Message" && effect.object) {
                const glm::vec3 at = effect.object->Position();
                EXPECT_EQ(at.x, 1.0f);
                EXPECT_EQ(at.z, -3.0f);
                EXPECT_GE(at.y, 2.0f);
            }
        }
        int32_t points = 0;
        for (const std::string& m : c.messages) {
            points += std::stoi(m.substr(1));
        }
        EXPECT_EQ(game->Score(), points);
        EXPECT_EQ(GameData::Score(), points);
        EXPECT_EQ(game->CollectObjectsCount(), 100 * throws + points);
        merges += caseMerges;
    }
    EXPECT_EQ(RunStats::merges, merges);
}

TEST_F(GameControllerTest, ReachingTheTargetEndsTheLevelOnceHalfASecondLater) {
    GameData::SetCurrentLevel(4);
    store().SetInt(StoredKeys::kCurScore, 1000);
    Start(false, 600);

    game->MergeObjects(2, *spot);  // 200
    game->MergeObjects(2, *spot);  // 400 with the combo: 600 reaches the target
    ctx().StepSeconds(0.45f);
    EXPECT_FALSE(Stopped());
    EXPECT_EQ(Shown("Confetti"), 0);

    // Points in the last half second count toward the stored total but end nothing again.
    game->AddPoints(50, *spot, "");
    EXPECT_EQ(Messages().back(), "+50\n");
    ctx().StepSeconds(0.1f);
    ASSERT_TRUE(Stopped());
    EXPECT_EQ(Shown("Confetti"), 1);
    EXPECT_NE(scene->menu->CurrentMenu(), MenuTypes::LevelEnd) << "the screen comes 0.5 s later";
    EXPECT_EQ(store().GetInt("4"), 1);
    EXPECT_EQ(store().GetInt(StoredKeys::kCurScore), 1650);
    EXPECT_EQ(EventLog::levelEnds, 1);
    EXPECT_TRUE(RunStats::completed);
    EXPECT_FALSE(RunStats::gameOver);

    ctx().StepSeconds(0.4f);
    EXPECT_NE(scene->menu->CurrentMenu(), MenuTypes::LevelEnd);
    ctx().StepSeconds(0.1f);
    EXPECT_EQ(scene->menu->CurrentMenu(), MenuTypes::LevelEnd);
    EXPECT_EQ(EventLog::menusShown, ShownMenus{MenuTypes::LevelEnd}) << "shown once";
    // The second scheduled end has run by now and found the game stopped.
    EXPECT_EQ(Shown("Confetti"), 1);
    EXPECT_EQ(EventLog::levelEnds, 1);
    EXPECT_EQ(store().GetInt(StoredKeys::kCurScore), 1650);

    // The end screens still read the score; taps no longer throw.
    EXPECT_EQ(game->Score(), 650);
    EXPECT_EQ(GameData::Score(), 650);
    const int32_t count = game->CollectObjectsCount();
    Tap();
    EXPECT_EQ(game->CollectObjectsCount(), count);
}

TEST_F(GameControllerTest, ATargetOfZeroOrLessEndsHalfASecondAfterTheStart) {
    struct Case {
        int32_t target;
        bool ends;
    };
    for (const Case c : {Case{0, true}, Case{-5, true}, Case{1, false}}) {
        SCOPED_TRACE(c.target);
        scene->menu->ShowMenu(MenuTypes::Game);
        EventLog::menusShown.clear();
        Start(false, c.target);
        ctx().StepSeconds(0.45f);
        EXPECT_FALSE(Stopped());
        ctx().StepSeconds(0.1f);
        EXPECT_EQ(Stopped(), c.ends);
        ctx().StepSeconds(0.5f);
        EXPECT_EQ(EventLog::menusShown, c.ends ? ShownMenus{MenuTypes::LevelEnd} : ShownMenus{});
    }
    EXPECT_EQ(store().GetInt(StoredKeys::kCurScore), 0);
    EXPECT_TRUE(store().HasKey(StoredKeys::kCurScore));
}

TEST_F(GameControllerTest, EndlessGameEndsOnlyWhenTheLivesRunOut) {
    GameData::SetCurrentLevel(15);
    Start(true, 10, 2);
    EXPECT_TRUE(scene->hud->IsEndless());
    EXPECT_TRUE(scene->screens.endlessBlock->ActiveSelf());
    EXPECT_FALSE(scene->screens.simpleBlock->ActiveSelf());
    EXPECT_EQ(scene->screens.HeartsShown(), 2);
    EXPECT_EQ(game->Lifes(), 2);
    EXPECT_TRUE(RunStats::endless);

    // No target in an endless game.
    game->AddPoints(5000, *spot, "");
    ctx().StepSeconds(1.0f);
    EXPECT_FALSE(Stopped());

    game->SetLifes(1);
    EXPECT_EQ(GameData::Lifes(), 1);
    EXPECT_EQ(scene->screens.HeartsShown(), 1) << "the lost life is shown";
    ctx().StepSeconds(1.0f);
    EXPECT_FALSE(Stopped());

    game->SetLifes(0);
    ctx().StepSeconds(0.2f);
    game->SetLifes(-1);  // lost in between: no second game over
    ctx().StepSeconds(0.25f);
    EXPECT_FALSE(Stopped());
    ctx().StepSeconds(0.1f);
    ASSERT_TRUE(Stopped());
    EXPECT_NE(scene->menu->CurrentMenu(), MenuTypes::GameOver) << "the screen comes 0.5 s later";
    EXPECT_EQ(store().GetInt("15"), 1) << "a game over marks the level passed too";
    EXPECT_EQ(store().GetInt(StoredKeys::kCurScore), 5000) << "absent total counts as 0";
    EXPECT_TRUE(RunStats::gameOver);
    EXPECT_FALSE(RunStats::completed);

    ctx().StepSeconds(0.4f);
    EXPECT_NE(scene->menu->CurrentMenu(), MenuTypes::GameOver);
    ctx().StepSeconds(0.2f);
    EXPECT_EQ(scene->menu->CurrentMenu(), MenuTypes::GameOver);
    EXPECT_EQ(EventLog::menusShown, ShownMenus{MenuTypes::GameOver}) << "shown once";
    EXPECT_EQ(scene->screens.HeartsShown(), 0);
    EXPECT_EQ(Shown("Confetti"), 1);
    EXPECT_EQ(EventLog::levelEnds, 1);
    EXPECT_EQ(store().GetInt(StoredKeys::kCurScore), 5000);
}

TEST_F(GameControllerTest, InASimpleGameLivesAreNeitherShownNorFatal) {
    Start(false, kUnreachable, 3);
    EXPECT_EQ(game->Lifes(), 0);
    // The hearts stay as the start left them: lives are not shown in a simple game.
    const int hearts = scene->screens.HeartsShown();
    game->SetLifes(-1);
    ctx().StepSeconds(1.0f);
    EXPECT_FALSE(Stopped());
    EXPECT_EQ(scene->screens.HeartsShown(), hearts);
    EXPECT_FALSE(scene->screens.endlessBlock->ActiveSelf());
}

TEST_F(GameControllerTest, RecordIsWrittenOnlyAboveBothTheLastCountAndTheStoredRecord) {
    store().SetFloat(StoredKeys::kRecordCount, 250.0f);
    Start();
    Tap();
    Tap();
    EXPECT_EQ(store().GetFloat(StoredKeys::kRecordCount), 250.0f);
    Tap();
    EXPECT_EQ(store().GetFloat(StoredKeys::kRecordCount), 300.0f);
    game->MergeObjects(2, *spot);
    EXPECT_EQ(store().GetFloat(StoredKeys::kRecordCount), 500.0f) << "merge points count too";

    // Not above this game's count: even a lower stored record stays.
    store().SetFloat(StoredKeys::kRecordCount, 50.0f);
    game->SetCollectObjectsCount(500);
    EXPECT_EQ(store().GetFloat(StoredKeys::kRecordCount), 50.0f);
    store().SetFloat(StoredKeys::kRecordCount, 500.0f);

    // A new game counts from 0 again and never lowers the record.
    Start();
    Tap();
    EXPECT_EQ(game->CollectObjectsCount(), 100);
    EXPECT_EQ(store().GetFloat(StoredKeys::kRecordCount), 500.0f);
}

TEST_F(GameControllerTest, ScoreCountAndStoredTotalStopAtTheInt32Limit) {
    GameData::SetCurrentLevel(15);
    store().SetInt(StoredKeys::kCurScore, kMax - 10);
    Start(true, 10, 1);

    game->SetScore(kMax - 50);
    game->AddPoints(100, *spot, "");
    EXPECT_EQ(game->Score(), kMax);
    EXPECT_EQ(GameData::Score(), kMax);
    game->MergeObjects(kMax, *spot);
    EXPECT_EQ(Messages().back(), "+2147483647\n");
    EXPECT_EQ(game->Score(), kMax);

    game->SetCollectObjectsCount(kMax - 50);
    Tap();
    EXPECT_EQ(game->CollectObjectsCount(), kMax);
    EXPECT_EQ(store().GetFloat(StoredKeys::kRecordCount), static_cast<float>(kMax));

    game->SetLifes(0);
    ctx().StepSeconds(0.6f);
    ASSERT_TRUE(Stopped());
    EXPECT_EQ(store().GetInt(StoredKeys::kCurScore), kMax);
}

TEST_F(GameControllerTest, GameStartResetsTheGameAndPutsTheCameraBack) {
    GameData::SetTimeScale(0.5f);
    scene->camera->SetPosition({0, 9, -10});
    game->StartSimpleGame();
    EXPECT_EQ(scene->camera->Position(), kCameraStart);
    EXPECT_EQ(ctx().Scene().TimeScale(), 0.5f);

    Start();
    Tap();
    game->MergeObjects(2, *spot);
    Tap();
    game->MergeObjects(2, *spot);
    game->SetLoseObjectsCount(2);
    game->SetTowerLineY(3);

    GameData::SetLifes(4);
    game->StartEndlessGame();
    EXPECT_EQ(game->Score(), 0);
    EXPECT_EQ(GameData::Score(), 0);
    EXPECT_EQ(game->CollectObjectsCount(), 0);
    EXPECT_EQ(game->LoseObjectsCount(), 5);
    EXPECT_EQ(game->TowerLineY(), 0.0f);
    EXPECT_EQ(game->Lifes(), 4);
    EXPECT_TRUE(game->IsEndless());
    EXPECT_TRUE(RunStats::endless);
    scene->shown.Clear();
    game->MergeObjects(2, *spot);
    EXPECT_EQ(Messages(), std::vector<std::string>{"+200\n"});

    game->StartSimpleGame();
    EXPECT_EQ(game->Lifes(), 0);
    EXPECT_FALSE(RunStats::endless);
}

// The tower check against real bodies on a platform.
class TowerTest : public GameControllerTest {
protected:
    void SetUp() override {
        GameControllerTest::SetUp();
        host::SceneObject& platform = ctx().Create("Platform");
        platform.SetLocalPosition({0, -0.5f, 0});
        platform.AddComponent<host::BoxCollider>().SetSize({20, 1, 4});
    }

    host::Rigidbody& Box(const std::string& name, glm::vec3 at, float size = 1.0f,
                         const std::string& tag = "Untagged") {
        host::SceneObject& box = ctx().Create(name);
        box.SetTag(tag);
        box.SetLocalPosition(at);
        auto& body = box.AddComponent<host::Rigidbody>();
        body.freezePositionZ = body.freezeRotationX = body.freezeRotationY = true;
        box.AddComponent<host::BoxCollider>().SetSize(glm::vec3(size));
        game->AddRigidbody(&body);
        return body;
    }

    // Steps until `done` holds; false if it did not within `seconds`.
    bool StepUntil(const std::function<bool()>& done, float seconds = 5.0f) {
        const int frames = static_cast<int>(seconds / ctx().FrameTime());
        for (int i = 0; i < frames; ++i) {
            if (done()) {
                return true;
            }
            ctx().Step(1);
        }
        return done();
    }

    static bool Asleep(std::initializer_list<const host::Rigidbody*> bodies) {
        for (const host::Rigidbody* body : bodies) {
            if (!body->IsSleeping()) {
                return false;
            }
        }
        return true;
    }

    // Frames until the next cycle of the tower check writes the line: with the line set to
    // an impossible height, any cycle that gets as far as the height writes it.
    int FramesUntilLineWritten() {
        constexpr float kSentinel = -123.0f;
        game->SetTowerLineY(kSentinel);
        int frames = 0;
        while (game->TowerLineY() == kSentinel && frames < 120) {
            ctx().Step(1);
            ++frames;
        }
        return frames;
    }

    float CameraY() const { return scene->camera->Position().y; }
};

TEST_F(TowerTest, WithNoPiecesTheLineIsZeroAndTheCameraStays) {
    Start();
    game->SetTowerLineY(3);
    ctx().StepSeconds(0.25f);
    EXPECT_EQ(game->TowerLineY(), 0.0f);
    ctx().StepSeconds(1.0f);
    EXPECT_EQ(scene->camera->Position(), kCameraStart);
    EXPECT_TRUE(EventLog::upKonveier.empty());
}

TEST_F(TowerTest, CameraGlidesToTheTopOfTheRestingPile) {
    Start();
    host::Rigidbody& low = Box("Low", {0, 0.6f, 0});
    host::Rigidbody& high = Box("High", {0, 1.8f, 0});
    game->AddRigidbody(&high);  // known already: not added twice

    // While the pile settles the camera waits.
    ASSERT_TRUE(StepUntil([&] { return Asleep({&low, &high}); }));
    EXPECT_EQ(CameraY(), kCameraStart.y);
    ctx().StepSeconds(0.25f);
    const float top = high.Object().Position().y;
    EXPECT_EQ(game->TowerLineY(), top);
    EXPECT_NEAR(top, 1.5f, 0.05f);

    ASSERT_TRUE(StepUntil([&] { return std::fabs(CameraY() - top) < 0.01f; }, 10.0f));
    ASSERT_FALSE(EventLog::upKonveier.empty());
    for (size_t i = 1; i < EventLog::upKonveier.size(); ++i) {
        EXPECT_LT(EventLog::upKonveier[i], EventLog::upKonveier[i - 1]);
    }
    // Arrived: the glide and its broadcasts stop.
    ctx().Step(1);
    const size_t broadcasts = EventLog::upKonveier.size();
    EXPECT_EQ(EventLog::upKonveier.back(), CameraY());
    ctx().StepSeconds(1.0f);
    EXPECT_EQ(EventLog::upKonveier.size(), broadcasts);
}

// Where the turn toward the line is not defined, the camera still gets there.
TEST_F(TowerTest, CameraReachesTheLineFromOnTheAxisOrTheOrigin) {
    host::Rigidbody& box = Box("Box", {0, 0.6f, 0});
    ASSERT_TRUE(StepUntil([&] { return Asleep({&box}); }));
    const glm::vec3 starts[] = {{0, 4, 0}, {0, 0, 0}, {0, -2, 0}};
    for (const glm::vec3& at : starts) {
        SCOPED_TRACE(at.y);
        Start();
        scene->camera->SetPosition(at);
        ASSERT_TRUE(StepUntil(
            [&] {
                return game->TowerLineY() > 0.4f &&
                       std::fabs(CameraY() - game->TowerLineY()) < 0.01f;
            },
            10.0f));
        EXPECT_EQ(scene->camera->Position().x, 0.0f);
        EXPECT_EQ(scene->camera->Position().z, 0.0f);
    }
}

TEST_F(TowerTest, AMovingPieceStopsTheGlideAndOnlyANewTopRestartsIt) {
    Start();
    host::Rigidbody& low = Box("Low", {0, 0.6f, 0});
    host::Rigidbody& high = Box("High", {0, 1.8f, 0});
    ASSERT_TRUE(StepUntil([&] { return Asleep({&low, &high}); }));
    ASSERT_TRUE(StepUntil([&] { return CameraY() < kCameraStart.y - 0.2f; }));
    const float line = game->TowerLineY();

    // A piece falling beside the pile stops the camera at the next cycle.
    host::Rigidbody& beside = Box("Beside", {6, 3, 0});
    ctx().StepSeconds(0.25f);
    const float stoppedAt = CameraY();
    ASSERT_TRUE(StepUntil([&] { return Asleep({&beside, &low, &high}); }));
    EXPECT_EQ(CameraY(), stoppedAt);
    // At rest again with the same top: the camera stays short of the line.
    ctx().StepSeconds(1.0f);
    EXPECT_EQ(game->TowerLineY(), line);
    EXPECT_EQ(CameraY(), stoppedAt);
    EXPECT_GT(CameraY() - line, 0.1f);

    // A piece landing on top gives a new line, and the glide goes on toward it.
    host::Rigidbody& onTop = Box("OnTop", {0, 4, 0});
    ASSERT_TRUE(StepUntil([&] { return Asleep({&onTop, &low, &high}); }));
    ctx().StepSeconds(0.25f);
    EXPECT_NEAR(game->TowerLineY(), 2.5f, 0.05f);
    ASSERT_TRUE(
        StepUntil([&] { return std::fabs(CameraY() - game->TowerLineY()) < 0.01f; }, 10.0f));
}

TEST_F(TowerTest, TheCameraDoesNotGlideWhileStoppedButTheCheckGoesOn) {
    Start(false, 500);
    host::Rigidbody& box = Box("Box", {0, 0.6f, 0});
    ASSERT_TRUE(StepUntil([&] { return Asleep({&box}); }));
    ASSERT_TRUE(StepUntil([&] { return CameraY() < kCameraStart.y - 0.2f; }));
    game->AddPoints(500, *spot, "");
    ctx().StepSeconds(0.55f);
    ASSERT_TRUE(Stopped());

    const float stoppedAt = CameraY();
    ctx().StepSeconds(1.0f);
    EXPECT_EQ(CameraY(), stoppedAt);
    EXPECT_LT(FramesUntilLineWritten(), 20);
    EXPECT_NEAR(game->TowerLineY(), 0.5f, 0.05f);
}

TEST_F(TowerTest, ABagThatMovesDoesNotHoldTheCameraButCountsOnceAsleep) {
    Start();
    host::Rigidbody& piece = Box("Piece", {-3, 0.6f, 0});
    host::Rigidbody& restingBag = Box("RestingBag", {3, 1.1f, 0}, 2.0f, "Bag");
    host::Rigidbody& fallingBag = Box("FallingBag", {30, 20, 0}, 1.0f, "Bag");  // no floor
    ASSERT_TRUE(StepUntil([&] { return Asleep({&piece, &restingBag}); }));
    ctx().StepSeconds(0.25f);
    EXPECT_NEAR(game->TowerLineY(), 1.0f, 0.05f) << "the resting bag is the top";
    ctx().StepSeconds(1.0f);
    EXPECT_LT(CameraY(), kCameraStart.y - 0.1f);
    EXPECT_GT(glm::length(fallingBag.Velocity()), 1.0f) << "still falling all the while";
}

TEST_F(TowerTest, AVanishedPieceDelaysTheHeightByOneCycle) {
    Start();
    host::Rigidbody& small = Box("Small", {-3, 0.6f, 0});
    host::Rigidbody& big = Box("Big", {3, 1.1f, 0}, 2.0f);
    ASSERT_TRUE(StepUntil([&] { return Asleep({&small, &big}); }));
    FramesUntilLineWritten();  // now just after a cycle
    const int period = FramesUntilLineWritten();
    EXPECT_NEAR(period, 12, 1);
    EXPECT_NEAR(game->TowerLineY(), 1.0f, 0.05f);

    ctx().Scene().Destroy(big.Object());
    const int frames = FramesUntilLineWritten();
    EXPECT_NEAR(frames, 2 * period, 1) << "one cycle only removes the vanished piece";
    EXPECT_NEAR(game->TowerLineY(), 0.5f, 0.05f);
}

// Each game start used to begin another check, so the pile was scanned ever more often.
TEST_F(TowerTest, OneTowerCheckRunsForTheControllersWholeLife) {
    const size_t before = ctx().Scene().Scheduler().RoutineCount();
    host::Rigidbody& box = Box("Box", {0, 0.6f, 0});
    Start(false, 0);
    ctx().StepSeconds(1.1f);  // the end, then its screen's delayed showing
    ASSERT_TRUE(Stopped());
    Start();
    Start(true);
    EXPECT_EQ(ctx().Scene().Scheduler().RoutineCount(), before + 1);
    ASSERT_TRUE(StepUntil([&] { return Asleep({&box}); }));
    FramesUntilLineWritten();
    EXPECT_NEAR(FramesUntilLineWritten(), 12, 1);

    // Deactivation stops the check; the next start brings it back, still just one.
    game->Object().SetActive(false);
    ctx().Step(1);
    game->Object().SetActive(true);
    Start();
    ctx().Step(1);  // the HUD's bar routine for the start's score ends with the frame
    EXPECT_EQ(ctx().Scene().Scheduler().RoutineCount(), before + 1);
    FramesUntilLineWritten();
    EXPECT_NEAR(FramesUntilLineWritten(), 12, 1);
}

}  // namespace
}  // namespace game
