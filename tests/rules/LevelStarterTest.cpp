// The level starter: the opening of the game, starting a level from the catalogue, moving on
// within the level groups and restarting, in a scene with the catalogue, the resources, the
// game controller, the screens, the HUD and the effects.
#include "rules/LevelStarter.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rules/LevelProgressSaver.h"
#include "rules/RulesTestScene.h"
#include "rules/StoredKeys.h"

namespace game {
namespace {

using testing::Contains;
using testing::EventLog;
using testing::RulesScene;
using testing::ShownMenus;

// The whole rules scene; the starter is created last, so its opening sees everything else.
struct StarterScene : RulesScene {
    StarterScene() {
        catalogue = &AddCatalogue();
        AddResources();
        game = &AddGameController();
        starter = &AddStarter();
        // The opening runs in the first Step, not on creation, so listening from here still
        // catches the screen and the level start it causes.
        EventLog::Listen();
    }
    LevelsParameters* catalogue = nullptr;
    GameController* game = nullptr;
    LevelStarter* starter = nullptr;
};

class LevelStarterTest : public testing::GlobalsReset {
protected:
    // The scene goes first, so whatever its destruction changes in the static state is still wiped
    // by the reset.
    void TearDown() override {
        scene.reset();
        GlobalsReset::TearDown();
    }
    StarterScene& Make() {
        // Assigning the new scene alone would build it while the old one is alive, and the two
        // would share static state such as LevelsParameters::instance. Hence the old scene is
        // destroyed first.
        scene.reset();
        scene = std::make_unique<StarterScene>();
        return *scene;
    }
    std::unique_ptr<StarterScene> scene;
};

TEST_F(LevelStarterTest, CatalogueReadsFromSceneDataAndFindsByNumber) {
    StarterScene& s = Make();
    ASSERT_EQ(s.catalogue->Levels().size(), 16u);
    // Index 2 holds level 3, the one record with a time scale other than 1. By the catalogue's
    // formulas its target is 1000 * 3 = 3000, its opening score 500 * (3 - 1) = 1000 and its piece
    // weight 3.
    const LevelParameters& third = s.catalogue->Levels()[2];
    EXPECT_EQ(third.levelNumber, 3);
    EXPECT_EQ(third.toLevelEndPoints, 3000);
    EXPECT_EQ(third.timeScale, 0.5f);
    EXPECT_EQ(third.scoreToOpen, 1000);
    ASSERT_EQ(third.objects->size(), 1u);
    EXPECT_EQ((*third.objects)[0].objectType, ObjectTypes::Sword);
    EXPECT_EQ((*third.objects)[0].chance, 3);
    EXPECT_TRUE(s.catalogue->Levels()[15].isEndless);

    // Find hands out the record inside the list, not a copy, so the addresses match. 0 and 17 lie
    // just outside the catalogue's 1 to 16.
    EXPECT_EQ(s.catalogue->Find(3), &third);
    EXPECT_EQ(s.catalogue->Find(0), nullptr);
    EXPECT_EQ(s.catalogue->Find(17), nullptr);
}

TEST_F(LevelStarterTest, OpeningStartsLevelOneUntilItIsPassedOrTheProgramNamesALevel) {
    struct Case {
        const char* name;
        bool levelOnePassed;
        std::optional<int32_t> openingLevel;
        int32_t startedLevel;  // 0: the level choice instead
    };
    const Case cases[] = {
        {"first run", false, std::nullopt, 1},
        {"level 1 passed", true, std::nullopt, 0},
        {"--level 5", false, 5, 5},
        {"--level 5, level 1 passed", true, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset also clears openingLevel, so it has to come before the assignment below.
        testing::ResetGlobals();
        LevelStarter::openingLevel = c.openingLevel;
        StarterScene& s = Make();
        // The pass is written after Make, because the new scene brings its own store, and before
        // the Step in which the opening reads it.
        if (c.levelOnePassed) {
            LevelProgressSaver::SetLevelPassed(1);
        }
        s.ctx.Step(1);
        if (c.startedLevel == 0) {
            EXPECT_EQ(EventLog::menusShown, ShownMenus{MenuTypes::LevelChoice});
            EXPECT_EQ(s.menu->CurrentMenu(), MenuTypes::LevelChoice);
            EXPECT_EQ(EventLog::levelStarts, 0);
            EXPECT_TRUE(s.Environments().empty());
            // Showing the level choice must not record a current level; the key appears once a
            // level really starts.
            EXPECT_FALSE(s.ctx.Store().HasKey(StoredKeys::kCurLevel));
        } else {
            EXPECT_EQ(EventLog::menusShown, ShownMenus{MenuTypes::Game});
            EXPECT_EQ(s.menu->CurrentMenu(), MenuTypes::Game);
            EXPECT_EQ(EventLog::levelStarts, 1);
            EXPECT_EQ(GameData::CurrentLevel(), c.startedLevel);
            EXPECT_EQ(s.Environments().size(), 1u);
            EXPECT_EQ(GameData::CurrentGameState(), GameStateTypes::Started);
        }
    }
}

TEST_F(LevelStarterTest, LevelStartCopiesTheRecordAndStartsTheGameAfterTheEvent) {
    StarterScene& s = Make();
    // With level 1 passed the opening shows the level choice, so no level is running when the test
    // starts one itself. The log is then cleared of that screen.
    LevelProgressSaver::SetLevelPassed(1);
    s.ctx.Step(1);
    EventLog::menusShown.clear();

    // What the level-start listeners see: the environment is there, the game not yet started.
    static std::vector<bool> seen;
    seen.clear();
    static StarterScene* current = nullptr;
    current = &s;
    // The plus sign turns the lambda into a plain function pointer. Such a lambda can't capture,
    // which is why seen and current are static.
    EventController::LevelStart().Subscribe(+[] {
        seen.push_back(current->Environments().size() == 1);
        seen.push_back(GameData::CurrentGameState() == GameStateTypes::Stoped);
    });

    s.starter->LevelStart(3);
    // Comparing the whole vector also proves that the handler ran exactly once, as a second call
    // would add two more entries.
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
    EXPECT_EQ(EventLog::menusShown, ShownMenus{MenuTypes::Game});
    EXPECT_EQ(s.menu->CurrentMenu(), MenuTypes::Game);
    EXPECT_EQ(GameData::CurrentLevel(), 3);
    EXPECT_EQ(s.ctx.Store().GetInt(StoredKeys::kCurLevel), 3);
    EXPECT_EQ(GameData::ToLevelEndPoints(), 3000);
    EXPECT_EQ(GameData::TimeScale(), 0.5f);
    // Level 3 gives 1.0 + 3 / 10.0 = 1.3.
    EXPECT_EQ(GameData::TransporterSpeed(), 1.3f);
    EXPECT_EQ(GameData::Lifes(), 0);
    // The pointers are compared, so an equal copy of the list would fail here.
    EXPECT_EQ(GameData::Objects(), s.catalogue->Levels()[2].objects) << "the record's own list";

    ASSERT_EQ(s.Environments().size(), 1u);
    EXPECT_EQ(s.Environments()[0]->Position(), glm::vec3(0, 0, -1));
    // glm's quaternion constructor takes w first, so this is the identity rotation.
    EXPECT_EQ(s.Environments()[0]->Rotation(), glm::quat(1, 0, 0, 0));

    EXPECT_EQ(GameData::CurrentGameState(), GameStateTypes::Started);
    EXPECT_FALSE(s.game->IsEndless());
    EXPECT_EQ(s.ctx.Scene().TimeScale(), 0.5f);
    EXPECT_FALSE(s.hud->IsEndless());
    EXPECT_TRUE(s.screens.simpleBlock->ActiveSelf());
    EXPECT_FALSE(s.screens.endlessBlock->ActiveSelf());

    // Level 15 is the first endless record, with 3 lives. Starting it straight after a simple
    // level shows that the game, the HUD and both blocks switch over without a new scene.
    s.starter->LevelStart(15);
    EXPECT_TRUE(s.game->IsEndless());
    EXPECT_EQ(s.game->Lifes(), 3);
    EXPECT_TRUE(s.hud->IsEndless());
    EXPECT_FALSE(s.screens.simpleBlock->ActiveSelf());
    EXPECT_TRUE(s.screens.endlessBlock->ActiveSelf());
    EXPECT_EQ(s.screens.HeartsShown(), 3);
    EXPECT_EQ(s.Environments().size(), 2u) << "an earlier environment is left to remove itself";
}

TEST_F(LevelStarterTest, AnUnknownLevelChangesNothing) {
    StarterScene& s = Make();
    LevelProgressSaver::SetLevelPassed(1);
    s.ctx.Step(1);
    EventLog::menusShown.clear();
    // Counted after the opening, so a root object spawned by a refused start would show as a
    // difference.
    const size_t roots = s.ctx.Scene().RootCount();

    for (int level : {0, -1, 17}) {
        s.starter->LevelStart(level);
    }
    EXPECT_TRUE(EventLog::menusShown.empty());
    EXPECT_EQ(EventLog::levelStarts, 0);
    // The refusal comes before any state is written: the level is still the 0 left by the reset,
    // although the screens and the store were ready for a start.
    EXPECT_EQ(GameData::CurrentLevel(), 0);
    EXPECT_EQ(GameData::Objects(), nullptr);
    EXPECT_EQ(GameData::CurrentGameState(), GameStateTypes::Stoped);
    EXPECT_FALSE(s.ctx.Store().HasKey(StoredKeys::kCurLevel));
    EXPECT_EQ(s.ctx.Scene().RootCount(), roots);
}

TEST_F(LevelStarterTest, NextLevelGoesOnOnlyWithinTheGroups) {
    struct Case {
        int32_t current;  // 0: no level started yet
        int32_t next;     // 0: the level choice
    };
    // The rows describe the groups 1 to 6, 7 to 10 and 11 to 14. Inside a group the next number
    // follows; its last level leads to the level choice, so 6 does not go on to 7. Level 15 has no
    // successor either, and with nothing started yet the next level is 1.
    const Case cases[] = {
        {0, 1},  {1, 2},   {5, 6},   {6, 0},   {7, 8},  {8, 9},  {9, 10},
        {10, 0}, {11, 12}, {12, 13}, {13, 14}, {14, 0}, {15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        testing::ResetGlobals();
        StarterScene& s = Make();
        // Keeps the opening from starting level 1, which would spoil the row that begins with no
        // level started.
        LevelProgressSaver::SetLevelPassed(1);
        s.ctx.Step(1);
        if (c.current != 0) {
            s.starter->LevelStart(c.current);
        }
        EventLog::menusShown.clear();
        // The confetti of the level just ended goes, whether a level follows or not.
        s.effects->ShowConfetti();
        ASSERT_NE(s.effects->ConfettiInstance(), nullptr);

        s.starter->NextLevel();
        s.ctx.Step(1);
        EXPECT_EQ(s.effects->ConfettiInstance(), nullptr);
        if (c.next == 0) {
            EXPECT_EQ(EventLog::menusShown, ShownMenus{MenuTypes::LevelChoice});
            EXPECT_EQ(s.menu->CurrentMenu(), MenuTypes::LevelChoice);
            // Going to the level choice leaves the current level alone: after level 6 it is still
            // 6.
            EXPECT_EQ(GameData::CurrentLevel(), c.current);
        } else {
            EXPECT_EQ(EventLog::menusShown, ShownMenus{MenuTypes::Game});
            EXPECT_EQ(s.menu->CurrentMenu(), MenuTypes::Game);
            EXPECT_EQ(GameData::CurrentLevel(), c.next);
        }
    }
}

TEST_F(LevelStarterTest, RestartAfterGameOverPlaysTheSameLevelAfresh) {
    StarterScene& s = Make();
    // Level 16 is endless with 3 lives, so running out of lives can end it. The value is set after
    // Make but before the first Step, when the opening reads it.
    LevelStarter::openingLevel = 16;
    s.ctx.Step(1);
    ASSERT_EQ(GameData::CurrentLevel(), 16);

    // Score, lose count and lives are all moved off their starting values, so the 0, 5 and 3
    // expected after the restart can come only from the restart itself.
    s.game->AddPoints(700, *s.camera, "");
    s.game->SetLoseObjectsCount(1);
    s.game->SetLifes(0);
    // By 0.55 seconds after the last life is gone the game has stopped, but its environment is
    // still standing, so the restart happens while the old one waits for its removal.
    s.ctx.StepSeconds(0.55f);
    ASSERT_EQ(GameData::CurrentGameState(), GameStateTypes::Stoped);
    ASSERT_EQ(s.Environments().size(), 1u);
    // A Ref compares equal to null once its object is destroyed, so it can be asked after the
    // removal, when a raw pointer would dangle.
    host::Ref<host::SceneObject> old = s.Environments()[0];

    EventLog::menusShown.clear();
    s.starter->RestartLevel();
    EXPECT_EQ(EventLog::menusShown, ShownMenus{MenuTypes::Game});
    EXPECT_EQ(s.menu->CurrentMenu(), MenuTypes::Game);
    EXPECT_EQ(GameData::CurrentLevel(), 16);
    EXPECT_EQ(GameData::CurrentGameState(), GameStateTypes::Started);
    EXPECT_EQ(s.game->Score(), 0);
    EXPECT_EQ(s.game->Lifes(), 3);
    EXPECT_EQ(s.game->LoseObjectsCount(), 5);
    EXPECT_EQ(s.Environments().size(), 2u);

    // The old environment goes on its own; the new one stays for the new game.
    s.ctx.StepSeconds(0.7f);
    ASSERT_EQ(s.Environments().size(), 1u);
    EXPECT_EQ(old, nullptr);
    // Nothing left over from the earlier game over may stop the game that has just been started.
    EXPECT_EQ(GameData::CurrentGameState(), GameStateTypes::Started);
}

TEST_F(LevelStarterTest, TheLevelsPieceListOutlivesTheCatalogue) {
    StarterScene& s = Make();
    // In the test catalogue the piece weight equals the level number, so the 7 checked below
    // identifies this level's list.
    LevelStarter::openingLevel = 7;
    s.ctx.Step(1);
    // The list must stay alive through GameData alone once the catalogue and its records are gone.
    // The step after Destroy completes the removal before instance is checked.
    s.ctx.Scene().Destroy(s.catalogue->Object());
    s.ctx.Step(1);
    ASSERT_EQ(LevelsParameters::instance, nullptr);
    ASSERT_NE(GameData::Objects(), nullptr);
    ASSERT_EQ(GameData::Objects()->size(), 1u);
    EXPECT_EQ((*GameData::Objects())[0].chance, 7);

    // With no catalogue nothing starts.
    EventLog::menusShown.clear();
    s.starter->RestartLevel();
    EXPECT_TRUE(EventLog::menusShown.empty());
}

}  // namespace
}  // namespace game
