// What a level gives back, through the real scene data: the level end's stars by the throws
// the level took, filled one by one and kept as the level's best in the settings (never in the
// progress store); the level choice's tiles showing passed levels, the next one to play and
// what opens a locked one, with a shake for a press on a lock; the empty heart slot a lost
// life leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "host/render/Sprite.h"
#include "host/testing/HeadlessContext.h"
#include "host/ui/Image.h"
#include "host/ui/UiLayout.h"
#include "host/ui/UiRect.h"
#include "host/ui/UiText.h"
#include "rules/GameController.h"
#include "rules/GameData.h"
#include "rules/LevelProgressSaver.h"
#include "rules/LevelStarter.h"
#include "rules/RulesTestScene.h"
#include "rules/RunStats.h"
#include "rules/StoredKeys.h"
#include "ui/HeartSlots.h"
#include "ui/LevelEndStars.h"
#include "ui/LevelTileLook.h"
#include "ui/MenuController.h"
#include "ui/RefusedShake.h"
#include "ui/StarRule.h"

namespace game {
namespace {

// Checks the star rule with hand-made figures, then plays levels and presses tiles in the loaded
// scene, reading the outcome from pictures, texts, settings and active flags of objects found by
// path. The fixture registers the components before data is loaded, and each test calls Load
// itself, so progress, score or kept stars a test depends on are written before that call. Pass
// finishes a level by counting throws and granting points directly, while TapOn goes through a tap
// on the screen. Time moves only when a test steps the context, so an expectation describes the
// state right after the step above it.
TEST(StarRuleTest, ThreeStarsForTheCarefulPlayersThrowsTwoForTheCasualOnesOneForAnyPass) {
    const StarFigures figures{.level = 4, .threeStars = 34, .twoStars = 50};
    struct Case {
        int32_t throws;
        int32_t stars;
    };
    // Both limits are inclusive: 34 throws still earn three stars and 35 drop to two, 50 still
    // earn two and 51 drop to one. Past the second limit the result stays at one, however many
    // throws there were.
    for (const Case c : {Case{0, 3}, {33, 3}, {34, 3}, {35, 2}, {50, 2}, {51, 1}, {500, 1}}) {
        EXPECT_EQ(StarRule::Stars(c.throws, &figures), c.stars) << c.throws << " throws";
    }
    EXPECT_EQ(StarRule::Stars(1, nullptr), 1) << "no figures: a pass is one star";
    const std::vector<StarFigures> all{figures, {.level = 5, .threeStars = 1, .twoStars = 2}};
    // The result is compared by address: Find points into the vector it was given, so that vector
    // has to outlive the pointer. A level without figures gives null, which Stars accepts.
    EXPECT_EQ(StarRule::Find(all, 5), &all[1]);
    EXPECT_EQ(StarRule::Find(all, 6), nullptr);
}

class LevelRewards : public testing::GlobalsReset {
protected:
    void SetUp() override {
        GlobalsReset::SetUp();
        app::RegisterGameComponents();
    }

    // Kept out of SetUp so that a test can fill the store and settings before the scene exists.
    void Load() {
        ctx.LoadData(HEAPFALL_SOURCE_DATA_DIR);
        ctx.Step(2);
    }

    host::SceneObject& Find(const std::string& path) {
        host::SceneObject* object = ctx.Scene().Find(path);
        if (!object) {
            // A reference cannot stand for a missing object, and ASSERT macros do not work in a
            // function that returns a value. The failure is recorded with the path and the throw
            // then ends the test.
            ADD_FAILURE() << "no object " << path;
            throw std::runtime_error(path);
        }
        return *object;
    }
    template <class T>
    T& Get(const std::string& path) {
        T* c = Find(path).GetComponent<T>();
        if (!c) {
            throw std::runtime_error("no component on " + path);
        }
        return *c;
    }
    std::string Picture(const std::string& path) {
        const host::Sprite* s = Get<host::Image>(path).GetSprite();
        // An image without a sprite reads as an empty string, which the callers count as a star
        // not filled.
        return s ? s->name : "";
    }
    // The level-end stars that show a full star, in order.
    std::string Filled() {
        std::string shown;
        for (int i = 1; i <= 3; ++i) {
            // The comparison binds before the conditional, so one character is appended per star:
            // a first star alone gives "*..". Any picture other than "Star" becomes a dot.
            shown +=
                Picture("UI/LevelEnd/Card/Stars/Star" + std::to_string(i)) == "Star" ? '*' : '.';
        }
        return shown;
    }

    // Plays `level` to its target with `throws` throws counted.
    void Pass(int32_t level, int32_t throws) {
        LevelStarter::instance->LevelStart(level);
        ctx.Step(1);
        for (int32_t i = 0; i < throws; ++i) {
            // Throws are counted without throwing a piece, and only after the level has started
            // and run a frame.
            RunStats::CountThrow();
        }
        auto& game = *GameController::instance;
        game.AddPoints(GameData::ToLevelEndPoints(), game.Object(), "");
        // The extra 0.05 s puts the step just past the moment the screen opens. It has to stay
        // shorter than LevelEndStars::kFirstAfter, or the first star would already be filled when
        // a test expects none.
        ctx.StepSeconds(1.05f);  // the end after 0.5 s, its screen 0.5 s later
        // A failed ASSERT leaves only this helper; the calling test records the failure and
        // carries on.
        ASSERT_EQ(MenuController::instance->CurrentMenu(), MenuTypes::LevelEnd);
    }

    void TapOn(const std::string& path) {
        const auto rect = host::UiLayout::ScreenRect(Find(path));
        ASSERT_TRUE(rect) << path;
        // The rectangle holds two opposite corners, x and y against z and w, so half their sum is
        // the middle: edges at 100 and 300 give 200.
        ctx.Tap({(rect->x + rect->z) * 0.5f, (rect->y + rect->w) * 0.5f});
        ctx.Step(2);
    }

    // Constructed with the fixture, before SetUp, which is why its Store and Settings can be
    // written ahead of Load.
    host::HeadlessContext ctx;
};

TEST_F(LevelRewards, TheLevelEndNamesTheLevelAndFillsItsStarsOneByOneAndKeepsTheBest) {
    Load();
    // The limits come from the loaded component instead of being typed in here, so the test keeps
    // working when the level figures are tuned.
    const auto* figures = StarRule::Find(Get<LevelEndStars>("UI/LevelEnd").figures, 1);
    ASSERT_NE(figures, nullptr);
    // Exactly the limit, the largest number of throws that still earns three stars.
    Pass(1, figures->threeStars);
    EXPECT_EQ(Get<host::UiText>("UI/LevelEnd/Card/Ribbon/Caption").Text(), "Level 1 complete!");
    EXPECT_EQ(Filled(), "...") << "empty as the card opens";
    ctx.StepSeconds(LevelEndStars::kFirstAfter);
    EXPECT_EQ(Filled(), "*..");
    ctx.StepSeconds(LevelEndStars::kBetween);
    EXPECT_EQ(Filled(), "**.");
    ctx.StepSeconds(LevelEndStars::kBetween);
    EXPECT_EQ(Filled(), "***");
    // The third star already shows its full picture while it is still popping, so its scale is
    // checked only after the pop has run out.
    ctx.StepSeconds(LevelEndStars::kPopSeconds);
    EXPECT_FLOAT_EQ(Get<host::UiRect>("UI/LevelEnd/Card/Stars/Star3").scale, 1.0f)
        << "each lands at its size";
    EXPECT_EQ(ctx.Settings().GetInt(StarRule::kBestSetting, "1", 0), 3);

    // Worse the second time: one star shown, the best kept.
    Pass(1, figures->twoStars + 1);
    // Long enough for further stars to have appeared, so a single one is the final result and not
    // a stage on the way.
    ctx.StepSeconds(2.0f);
    EXPECT_EQ(Filled(), "*..");
    // Earned describes the run just played, while the setting below keeps the best, so the two
    // differ here: 1 against 3.
    EXPECT_EQ(Get<LevelEndStars>("UI/LevelEnd").Earned(), 1);
    EXPECT_EQ(ctx.Settings().GetInt(StarRule::kBestSetting, "1", 0), 3);

    // The next level in two stars, kept beside the first.
    const auto* two = StarRule::Find(Get<LevelEndStars>("UI/LevelEnd").figures, 2);
    Pass(2, two->twoStars);
    ctx.StepSeconds(2.0f);
    EXPECT_EQ(Filled(), "**.");
    EXPECT_EQ(ctx.Settings().GetInt(StarRule::kBestSetting, "2", 0), 2);
    // (HeadlessPlayTest's APlayedLevelLeavesExactlyTheProgressKeys: the store holds no more.)
    EXPECT_FALSE(ctx.Store().HasKey(StarRule::kBestSetting));
}

TEST_F(LevelRewards, TheLevelChoiceShowsPassedLevelsTheNextOneAndWhatOpensALockedOne) {
    // Levels 1 to 3 cover the three looks of a passed tile: three stars kept, one star kept, and
    // passed with no stars kept at all.
    LevelProgressSaver::SetLevelPassed(1);
    LevelProgressSaver::SetLevelPassed(2);
    LevelProgressSaver::SetLevelPassed(3);
    ctx.Settings().SetInt(StarRule::kBestSetting, "1", 3);
    ctx.Settings().SetInt(StarRule::kBestSetting, "2", 1);
    ctx.Store().SetInt(StoredKeys::kCurScore, 5000);  // no prize
    Load();
    ASSERT_EQ(MenuController::instance->CurrentMenu(), MenuTypes::LevelChoice);
    const std::string card = "UI/LevelChoice/Content/LevelsCard/";
    auto active = [&](const std::string& path) { return Find(card + path).ActiveInHierarchy(); };
    auto stars = [&](int level) {
        std::string shown;
        for (int i = 1; i <= 3; ++i) {
            const std::string star =
                "Level" + std::to_string(level) + "/Stars/Star" + std::to_string(i);
            // Hidden stars are told apart from empty ones: a blank means the star is not active, a
            // dot that it shows but is not filled.
            shown += !active(star) ? ' ' : Picture(card + star) == "Star" ? '*' : '.';
        }
        return shown;
    };
    EXPECT_EQ(stars(1), "***");
    EXPECT_EQ(stars(2), "*..");
    EXPECT_FALSE(active("Level1/Tick"));
    EXPECT_EQ(stars(3), "   ") << "passed before stars were kept";
    EXPECT_TRUE(active("Level3/Tick")) << "it shows a tick instead";
    EXPECT_EQ(stars(4), "   ");
    EXPECT_FALSE(active("Level4/Tick"));

    // Going over all ten tiles proves that the mark sits on level 4, the first one not passed, and
    // on no other.
    for (int level = 1; level <= 10; ++level) {
        EXPECT_EQ(active("Level" + std::to_string(level) + "/Next"), level == 4)
            << "level 4 is the one to play next, not " << level;
    }
    EXPECT_TRUE(Get<LevelTileLook>(card + "Level4").IsNext());

    EXPECT_FALSE(active("Level4/OpensBy")) << "an open level needs nothing";
    ASSERT_TRUE(active("Level6/OpensBy"));
    EXPECT_EQ(Get<host::UiText>(card + "Level6/OpensBy").Text(), "pass 5");
    ASSERT_TRUE(active("Level7/Points"));
    // The text gives the points still lacking, not the threshold: 17300 less the stored 5000 is
    // 12300.
    EXPECT_EQ(Get<host::UiText>(card + "Level7/Points").Text(), "12300\nmore")
        << "level 7 opens at 17300 points";
}

TEST_F(LevelRewards, APressOnALockedTileOrTheLockedPanelShakesItAndStartsNothing) {
    LevelProgressSaver::SetLevelPassed(1);
    ctx.Store().SetInt(StoredKeys::kCurScore, 2000);
    Load();
    // The resting position is read below, so the screen first gets time to settle.
    ctx.StepSeconds(0.5f);
    // The pressed object and the shaken one can differ: a press on the endless card's cover shakes
    // the card that holds it.
    struct Case {
        const char* press;
        const char* shakes;
    };
    for (const Case c :
         {Case{"UI/LevelChoice/Content/LevelsCard/Level5",
               "UI/LevelChoice/Content/LevelsCard/Level5"},
          {"UI/LevelChoice/Content/EndlessCard/Cover", "UI/LevelChoice/Content/EndlessCard"}}) {
        SCOPED_TRACE(c.press);
        auto& rect = Get<host::UiRect>(c.shakes);
        const float rest = rect.position.x;
        TapOn(c.press);
        ctx.StepSeconds(0.05f);
        EXPECT_NE(rect.position.x, rest) << "it shakes";
        // The largest offset over 30 frames is kept, because a single frame may catch the shake
        // near its middle. The same frames must also be enough for it to end, as the resting
        // position is checked right after.
        float farthest = 0;
        for (int i = 0; i < 30; ++i) {
            ctx.Step(1);
            farthest = std::max(farthest, std::abs(rect.position.x - rest));
        }
        EXPECT_GT(farthest, 5.0f) << "visibly";
        EXPECT_FLOAT_EQ(rect.position.x, rest) << "and comes to rest where it was";
        EXPECT_EQ(MenuController::instance->CurrentMenu(), MenuTypes::LevelChoice);
    }
    // An open tile does not shake: it starts its level.
    auto& open = Get<host::UiRect>("UI/LevelChoice/Content/LevelsCard/Level2");
    const float rest = open.position.x;
    TapOn("UI/LevelChoice/Content/LevelsCard/Level2");
    EXPECT_FLOAT_EQ(open.position.x, rest);
    EXPECT_EQ(GameData::CurrentLevel(), 2);
}

TEST_F(LevelRewards, ALostLifeLeavesAnEmptySlotAsItsHeartSwellsAndFades) {
    Load();
    LevelStarter::instance->LevelStart(11);  // three lives
    ctx.Step(1);
    const std::string block = "UI/Game/Hud/EndlessBlock/";
    auto& slots = Get<HeartSlots>("UI/Game/Hud/EndlessBlock");
    ASSERT_EQ(GameData::Lifes(), 3);
    EXPECT_EQ(slots.Slots(), 3);
    // The scene has five slots, and only as many as the level has lives are active: slots 1 to 3
    // here.
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(Find(block + "Slot" + std::to_string(i)).ActiveSelf(), i <= 3) << i;
    }
    GameController::instance->SetLifes(2);
    ctx.Step(2);
    EXPECT_FALSE(Find(block + "Heart3").ActiveSelf()) << "the heart goes";
    EXPECT_TRUE(Find(block + "Slot3").ActiveSelf()) << "its slot stays, empty";
    // Losing counts from zero while the scene objects are named from one, so index 2 is Heart3
    // with Slot3.
    ASSERT_TRUE(slots.Losing(2));
    auto& ghost = Get<host::Image>(block + "Slot3/Ghost");
    EXPECT_TRUE(ghost.Object().ActiveSelf());
    ctx.StepSeconds(HeartSlots::kLossSeconds * 0.5f);
    EXPECT_LT(ghost.color.a, 1.0f) << "fading";
    EXPECT_GT(Get<host::UiRect>(block + "Slot3/Ghost").scale, 1.2f) << "swelling";
    EXPECT_FALSE(slots.Losing(1));
    // Together with the half above this makes one and a half times the loss, well past its end.
    ctx.StepSeconds(HeartSlots::kLossSeconds);
    EXPECT_FALSE(slots.Losing(2));
    EXPECT_FALSE(ghost.Object().ActiveSelf()) << "gone once played";
    EXPECT_TRUE(Find(block + "Slot3").ActiveSelf());

    // The next level starts with its slots full again.
    LevelStarter::instance->LevelStart(13);  // five lives
    ctx.Step(1);
    // The same component now covers five lives, and the heart hidden by the earlier loss is active
    // again.
    EXPECT_EQ(slots.Slots(), 5);
    EXPECT_TRUE(Find(block + "Heart3").ActiveSelf());
}

}  // namespace
}  // namespace game
