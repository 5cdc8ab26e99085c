// The screens with content of their own and the level choice's locks: the prizes, the two
// kinds of level lock, the endless panel's lock, and the end screens' score lines.
#include "ui/LevelChoiceMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "host/store/MemoryStore.h"
#include "rules/LevelProgressSaver.h"
#include "rules/RulesTestScene.h"
#include "rules/StoredKeys.h"
#include "ui/LevelButton.h"
#include "ui/LevelButtonLock.h"
#include "ui/LevelEndlessPanelLock.h"
#include "ui/TestScreens.h"

namespace game {
namespace {

using testing::EventLog;

// The test catalogue's level n needs 500 (n - 1) points.
class LevelChoiceTest : public testing::GlobalsReset {
protected:
    // The score locks look up their level in the catalogue, so it is there before any button. The
    // screens in own are a second set beside those of the scene, and the tests drive the menus
    // through own.
    void SetUp() override {
        GlobalsReset::SetUp();
        scene.AddCatalogue();
        own = testing::AddTestScreens(scene.ctx, 5, 0.3f, true);
        EventLog::Listen();
    }

    host::Store& store() { return host::Store::Current(); }
    // An empty store for the next case of a table.
    void FreshStore() {
        // The assignment destroys the store of the previous case while it is still the current
        // one, so nothing may use the store until the next line has replaced it. From then on
        // scene.ctx.Store() is not the store in use; go through store().
        _store = std::make_unique<host::MemoryStore>();
        host::Store::SetCurrent(_store.get());
    }
    void TearDown() override {
        // Members are destroyed in reverse order, _store before the scene. The scene's store is
        // therefore made current again first, or the scene would be torn down with a pointer to a
        // store that no longer exists.
        host::Store::SetCurrent(&scene.ctx.Store());
        GlobalsReset::TearDown();
    }
    // An empty optional writes nothing, so "no score" stays distinct from a stored 0. It doesn't
    // remove a score written earlier.
    void SetScore(std::optional<int32_t> score) {
        if (score) {
            store().SetInt(StoredKeys::kCurScore, *score);
        }
    }
    // Shows the level choice (from another screen, so it opens anew).
    void ShowChoice() {
        own.menus->ShowMenu(MenuTypes::Game);
        own.menus->ShowMenu(MenuTypes::LevelChoice);
    }

    // A level button with its parts: caption, points text and lock picture, all on.
    struct Parts {
        // These pointers belong to the adopted object and must not be used after it is destroyed.
        host::SceneObject* object;
        host::Button* button;
        host::UiText* caption;
        host::UiText* points;
        host::SceneObject* lock;
        bool CaptionOn() const { return caption->Object().ActiveSelf(); }
        bool PointsOn() const { return points->Object().ActiveSelf(); }
        bool LockOn() const { return lock->ActiveSelf(); }
    };
    // Builds a button whose lock is either a LevelButton, which goes by score, or a
    // LevelButtonLock, which goes by the previous level. Take one Step before showing the level
    // choice, or the new lock will miss it.
    template <class Lock>
    std::pair<Parts, Lock*> AddButton(int32_t level) {
        auto root = std::make_unique<host::SceneObject>("Level" + std::to_string(level));
        Parts parts{};
        parts.caption = &root->AddChild(std::make_unique<host::SceneObject>("Caption"))
                             .AddComponent<host::UiText>();
        parts.points = &root->AddChild(std::make_unique<host::SceneObject>("Points"))
                            .AddComponent<host::UiText>();
        // A marker text: as long as it can be read, the lock has not written its points.
        parts.points->text = "authored";
        parts.lock = &root->AddChild(std::make_unique<host::SceneObject>("Lock"));
        parts.button = &root->AddComponent<host::Button>();
        Lock& lock = root->AddComponent<Lock>();
        lock.levelNumber = level;
        lock.lockSprite = parts.lock;
        // LevelButton is given the text components themselves, as it also writes the points.
        // LevelButtonLock just switches the caption's object and knows no points text, so that
        // text stays on.
        if constexpr (std::is_same_v<Lock, LevelButton>) {
            lock.mainText = parts.caption;
            lock.scoreText = parts.points;
        } else {
            lock.mainText = &parts.caption->Object();
        }
        // Adopted last, with the lock's fields already filled in, so its start finds a complete
        // button.
        parts.object = &scene.ctx.Scene().Adopt(std::move(root));
        return {parts, &lock};
    }

    testing::RulesScene scene;
    testing::TestScreens own;
    std::unique_ptr<host::MemoryStore> _store;
};

TEST_F(LevelChoiceTest, ThePrizesOpenOnceWhenTheScoreFirstReachesThem) {
    struct Case {
        const char* what;
        std::optional<int32_t> score;
        std::optional<int32_t> firstFlag, secondFlag;
        bool first, second;  // prizes opened
    };
    // The first prize needs 10000 points and the second 100000. Only a flag of exactly 1 marks a
    // prize as already given, so a stored 0 is awarded like an absent one. In the last row the
    // first prize is held and the second is new.
    const Case cases[] = {
        {"no score", std::nullopt, std::nullopt, std::nullopt, false, false},
        {"9999", 9999, std::nullopt, std::nullopt, false, false},
        {"10000", 10000, std::nullopt, std::nullopt, true, false},
        {"first flag 0 counts as absent", 10000, 0, std::nullopt, true, false},
        {"first flag 1", 10000, 1, std::nullopt, false, false},
        {"both at once", 100000, std::nullopt, std::nullopt, true, true},
        {"second only", 100000, 1, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::ResetGlobals();
        FreshStore();
        SetScore(c.score);
        if (c.firstFlag) {
            store().SetInt(StoredKeys::kPrizeEndless, *c.firstFlag);
        }
        if (c.secondFlag) {
            store().SetInt(StoredKeys::kPrizeEndlessFast, *c.secondFlag);
        }
        // The reset above drops the handlers, so the log has to subscribe again for every case;
        // otherwise no pop-up would be counted.
        EventLog::Listen();
        ShowChoice();
        // The flags are written at once, the pop-up opens later.
        EXPECT_EQ(store().GetInt(StoredKeys::kPrizeEndless), c.first || c.firstFlag == 1);
        // The bool on the right compares as 0 or 1, and GetInt gives 0 for a missing key, so these
        // checks also cover the rows in which no flag is written.
        EXPECT_EQ(store().GetInt(StoredKeys::kPrizeEndlessFast), c.second || c.secondFlag == 1);
        EXPECT_EQ(EventLog::widgetsShown, 0);
        // The checks at 0.45 and 0.55 seconds enclose the moment the first pop-up opens.
        scene.ctx.StepSeconds(0.45f);
        EXPECT_EQ(EventLog::widgetsShown, 0);
        scene.ctx.StepSeconds(0.1f);
        // The second prize keeps its later place even when it is alone: the last row still shows 0
        // here and 1 after another second. With both prizes the count goes from 1 to 2.
        EXPECT_EQ(EventLog::widgetsShown, c.first ? 1 : 0);
        scene.ctx.StepSeconds(1.0f);
        EXPECT_EQ(EventLog::widgetsShown, (c.first ? 1 : 0) + (c.second ? 1 : 0));
        // The next showing awards nothing.
        ShowChoice();
        // The flags written by the first showing now hold 1, so the counts must stay where they
        // were.
        scene.ctx.StepSeconds(2.0f);
        EXPECT_EQ(EventLog::widgetsShown, (c.first ? 1 : 0) + (c.second ? 1 : 0));
        // The screens are shared by all cases, so each case waits for its pop-ups to go before the
        // next begins.
        scene.ctx.StepSeconds(6.0f);  // the pop-ups have closed themselves
    }
}

TEST_F(LevelChoiceTest, TheScreensShowTheirPoints) {
    ShowChoice();
    EXPECT_EQ(own.scoreTexts.at(MenuTypes::LevelChoice)->Text(), "+0") << "no score stored";
    SetScore(25200);
    ShowChoice();
    EXPECT_EQ(own.scoreTexts.at(MenuTypes::LevelChoice)->Text(), "+25200");
    // The two end screens show the score of the game just played, from GameData. The level choice
    // shows the stored total, which is why 1200 appears here and not 25200.
    GameData::SetScore(1200);
    own.menus->ShowMenu(MenuTypes::GameOver);
    own.menus->ShowMenu(MenuTypes::LevelEnd);
    EXPECT_EQ(own.scoreTexts.at(MenuTypes::GameOver)->Text(), "+1200");
    EXPECT_EQ(own.scoreTexts.at(MenuTypes::LevelEnd)->Text(), "+1200");
}

TEST_F(LevelChoiceTest, ALevelLockOpensOnceThePreviousLevelHoldsPassed) {
    struct Case {
        int32_t level;
        std::optional<int32_t> previousFlag;
        bool open;
    };
    // The lock reads the flag stored for the level before its own, so level 9 depends on the key
    // "8". Level 1 has no level before it and is open with nothing stored. A flag of 2 is no pass,
    // as only 1 counts.
    const Case cases[] = {
        {1, std::nullopt, true},
        {2, std::nullopt, false},
        {2, 0, false},
        {2, 2, false},
        {2, 1, true},
        {9, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " after " +
                     (c.previousFlag ? std::to_string(*c.previousFlag) : "nothing"));
        FreshStore();
        if (c.previousFlag) {
            store().SetInt(StoredKeys::LevelKey(c.level - 1), *c.previousFlag);
        }
        auto [parts, lock] = AddButton<LevelButtonLock>(c.level);
        scene.ctx.Step(1);  // the lock listens from its first frame
        ShowChoice();
        EXPECT_EQ(parts.button->Interactable(), c.open);
        EXPECT_EQ(parts.CaptionOn(), c.open);
        EXPECT_EQ(parts.LockOn(), !c.open);
        // Removes this case's button, and the step completes the removal, so its lock doesn't
        // react when the next case shows the level choice.
        scene.ctx.Scene().Destroy(*parts.object);
        scene.ctx.Step(1);
    }
}

TEST_F(LevelChoiceTest, AScoreLockOpensAtItsLevelsScoreAndShowsThePointsItNeeds) {
    struct Case {
        const char* what;
        int32_t level;
        std::optional<int32_t> score;
        bool open;
        const char* points;  // shown while locked
    };
    // Level 1 needs 500 * 0 = 0 points and level 3 needs 500 * 2 = 1000. Reaching the number
    // exactly is enough. A missing score is not treated as 0: level 1 stays locked until some
    // score has been stored.
    const Case cases[] = {
        {"needs 0, no score stored", 1, std::nullopt, false, "0"},
        {"needs 0, score 0", 1, 0, true, ""},
        {"exactly enough", 3, 1000, true, ""},
        {"one short", 3, 999, false, "1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshStore();
        SetScore(c.score);
        auto [parts, lock] = AddButton<LevelButton>(c.level);
        scene.ctx.Step(1);
        ShowChoice();
        EXPECT_EQ(parts.button->Interactable(), c.open);
        EXPECT_EQ(parts.CaptionOn(), c.open);
        EXPECT_EQ(parts.PointsOn(), !c.open);
        EXPECT_EQ(parts.LockOn(), !c.open);
        // The points text is written only while the level is locked; an open lock switches it off
        // and leaves the authored words in it.
        EXPECT_EQ(parts.points->Text(), c.open ? "authored" : c.points);
        scene.ctx.Scene().Destroy(*parts.object);
        scene.ctx.Step(1);
    }
}

TEST_F(LevelChoiceTest, AScoreLockWithHideWhenCloseOnlySwitchesThePress) {
    auto [parts, lock] = AddButton<LevelButton>(3);
    // With this flag set, the caption, the points and the lock picture keep the state they were
    // built with, whether the level is locked or open. Only Interactable follows the score.
    lock->hideWhenClose = true;
    scene.ctx.Step(1);
    ShowChoice();
    EXPECT_FALSE(parts.button->Interactable());
    EXPECT_TRUE(parts.CaptionOn() && parts.PointsOn() && parts.LockOn()) << "as authored";
    EXPECT_EQ(parts.points->Text(), "authored");
    // Well above the 1000 points level 3 needs, so the press opens while the look stays the same.
    SetScore(5000);
    ShowChoice();
    EXPECT_TRUE(parts.button->Interactable());
    EXPECT_TRUE(parts.CaptionOn() && parts.PointsOn() && parts.LockOn());
}

TEST_F(LevelChoiceTest, LocksChangeNothingOnOtherScreensOrWithoutACatalogueRecord) {
    auto [scoreParts, scoreLock] = AddButton<LevelButton>(17);  // past the catalogue
    auto [levelParts, levelLock] = AddButton<LevelButtonLock>(2);
    scene.ctx.Step(1);
    ShowChoice();
    // Without a record there is no score to compare with, so the button keeps the state it was
    // built in, even though nothing is stored.
    EXPECT_TRUE(scoreParts.button->Interactable()) << "no record: the look stays";
    EXPECT_TRUE(scoreParts.CaptionOn() && scoreParts.LockOn());
    EXPECT_FALSE(levelParts.button->Interactable());

    // This meets the condition of the level 2 lock, but the lock evaluates it only when the level
    // choice is shown, so the two screens below leave the button as it was.
    LevelProgressSaver::SetLevelPassed(1);
    own.menus->ShowMenu(MenuTypes::LevelEnd);
    own.menus->ShowMenu(MenuTypes::GameOver);
    EXPECT_FALSE(levelParts.button->Interactable()) << "only the level choice counts";
    own.menus->ShowMenu(MenuTypes::LevelChoice);
    EXPECT_TRUE(levelParts.button->Interactable());
}

TEST_F(LevelChoiceTest, TheEndlessPanelOpensAtItsScore) {
    auto root = std::make_unique<host::SceneObject>("Panel");
    auto& cover = root->AddChild(std::make_unique<host::SceneObject>("Cover"));
    auto& progress = cover.AddComponent<host::UiText>();
    progress.text = "authored";
    auto& a = root->AddChild(std::make_unique<host::SceneObject>("A"));
    auto& b = root->AddChild(std::make_unique<host::SceneObject>("B"));
    auto& panel = root->AddComponent<LevelEndlessPanelLock>();
    panel.scoreToOpen = 10000;
    panel.blockator = &cover;
    panel.scoreText = &progress;
    // These objects are switched as the opposite of the cover: off while the panel is locked, on
    // once it opens.
    panel.levelsButtons = {&a, &b};
    scene.ctx.Scene().Adopt(std::move(root));
    scene.ctx.Step(1);

    struct Case {
        std::optional<int32_t> score;
        bool locked;
        const char* text;
    };
    // The order of the rows matters, because they share one panel and one store. The first needs a
    // store without a score, and the last expects the text that the 2500 row left behind.
    const Case cases[] = {
        {std::nullopt, true, "0 / 10000"},
        {2500, true, "2500 / 10000"},
        {10000, false, "2500 / 10000"},  // open: the text is left as it was
    };
    for (const Case& c : cases) {
        SetScore(c.score);
        ShowChoice();
        EXPECT_EQ(cover.ActiveSelf(), c.locked);
        EXPECT_EQ(a.ActiveSelf(), !c.locked);
        EXPECT_EQ(b.ActiveSelf(), !c.locked);
        EXPECT_EQ(progress.Text(), c.text);
    }
    // A score of 0 would lock the panel again if it were evaluated here, so a cover that stays off
    // shows that the end screen is ignored.
    SetScore(0);
    own.menus->ShowMenu(MenuTypes::LevelEnd);
    EXPECT_FALSE(cover.ActiveSelf()) << "other screens change nothing";
}

}  // namespace
}  // namespace game
