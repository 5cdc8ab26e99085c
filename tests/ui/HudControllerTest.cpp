// The in-game display and the stand-alone progress bar: level numbers, score, the bar's pace,
// fill and colour, the hearts, and what a reset stops.
#include "ui/HudController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "host/render/Sprite.h"
#include "rules/RulesTestScene.h"
#include "ui/ProgressBarController.h"
#include "ui/TestScreens.h"

namespace game {
namespace {

// The expected bar values are counted in this fixed step, so the tests do not depend on real time.
constexpr float kFrame = host::Time::kHeadlessFrameTime;

// Runs the HUD inside the full rules scene, with two named sprites standing for the bar's colours.
// Tests set GameData first and then call the HUD or raise an event, since the HUD reads its
// numbers from there.
class HudTest : public testing::GlobalsReset {
protected:
    void SetUp() override {
        GlobalsReset::SetUp();
        host::Sprite sprite;
        sprite.name = "Green";
        // The tests compare sprites by address, so they keep the ones the asset store returns and
        // not the local, which is renamed and added again.
        green = &scene.ctx.Assets().AddSprite(sprite);
        sprite.name = "Blue";
        blue = &scene.ctx.Assets().AddSprite(sprite);
        SceneResources& resources = *scene.resources;
        testing::LoadField(resources, "_progressBarGreen", {{"image", "Green"}},
                           scene.ctx.Assets());
        testing::LoadField(resources, "_progressBarBlue", {{"image", "Blue"}}, scene.ctx.Assets());
        // The first frame runs only after the globals are reset and both sprite fields are filled.
        scene.ctx.Step(1);
    }

    HudController& hud() { return *scene.hud; }
    host::Image& bar() { return *scene.screens.bar; }
    // Changes the data alone; the display follows at InitHud or at the level start event. The
    // score goes back to 0 so that a new level does not begin with the last one's points.
    void Level(int32_t level, int32_t target, int32_t lifes = 0) {
        GameData::SetCurrentLevel(level);
        GameData::SetToLevelEndPoints(target);
        GameData::SetLifes(lifes);
        GameData::SetScore(0);
    }
    // ShowScore takes no argument, so the score has to be stored before the call.
    void Score(int32_t score) {
        GameData::SetScore(score);
        hud().ShowScore();
    }
    // Frames until the bar routine has ended (its value no longer changes and it runs no more).
    int StepUntilStill(int limit = 600) {
        // Returns the number of frames that changed the value, or the limit if it was still
        // moving. A bar already at rest gives 0 after one step.
        for (int frames = 0; frames < limit; ++frames) {
            const float before = hud().CurrentBarValue();
            scene.ctx.Step(1);
            if (hud().CurrentBarValue() == before) {
                return frames;
            }
        }
        return limit;
    }

    // Built together with the fixture, so its objects exist before SetUp resets the globals, and
    // they are still alive when TearDown resets them again.
    testing::RulesScene scene;
    const host::Sprite* green = nullptr;
    const host::Sprite* blue = nullptr;
};

TEST_F(HudTest, ASimpleStartShowsTheLevelsAnEmptyGreenBarAndTheSimpleBlock) {
    Level(7, 1000);
    // A part-filled blue bar is the opposite of what a start should show, so the checks below
    // prove that InitHud sets both.
    bar().SetFillAmount(0.8f);
    bar().SetSprite(blue);
    hud().InitHud(false);
    EXPECT_EQ(scene.screens.currentLevel->Text(), "7");
    EXPECT_EQ(scene.screens.nextLevel->Text(), "8");
    EXPECT_EQ(scene.screens.simpleScore->Text(), "0");
    EXPECT_EQ(bar().FillAmount(), 0.0f);
    EXPECT_EQ(bar().GetSprite(), green);
    EXPECT_TRUE(scene.screens.simpleBlock->ActiveSelf());
    EXPECT_FALSE(scene.screens.endlessBlock->ActiveSelf());
    // Stepping on shows that the start itself sets no bar growth going.
    StepUntilStill();
    EXPECT_EQ(hud().CurrentBarValue(), 0.0f);
    EXPECT_EQ(bar().FillAmount(), 0.0f);
}

TEST_F(HudTest, ASimpleLevelShowsTheScoreAgainstItsTargetFromStartToEachNewScore) {
    Level(1, 1600);
    // Stale text proves that InitHud writes the target line itself, without waiting for the first
    // score.
    scene.screens.simpleTarget->SetText("left over");
    hud().InitHud(false);
    EXPECT_EQ(scene.screens.simpleTarget->Text(), "0 / 1600");
    Score(600);
    EXPECT_EQ(scene.screens.simpleTarget->Text(), "600 / 1600");
    Score(1700);
    EXPECT_EQ(scene.screens.simpleTarget->Text(), "1700 / 1600") << "past the target as it is";
    Level(4, 3500);
    // The event alone refreshes the text; InitHud is not called again for level 4.
    EventController::LevelStart_Call();
    EXPECT_EQ(scene.screens.simpleTarget->Text(), "0 / 3500") << "the next level's target";
}

TEST_F(HudTest, TheBarRunsUpAFullBarASecondTurnsBluePastHalfAndEndsOnTheTarget) {
    struct Case {
        int32_t score;
        float end;    // the fill value it ends on
        float shown;  // what the image shows
        bool blue;
    };
    // With a target of 1000, 600 points end at 0.6 and turn blue. 450 end at 0.45 and stay green.
    // 1200 end at a value of 1.2 while the image stops at 1.0.
    for (const Case c : {Case{600, 0.6f, 0.6f, true}, Case{450, 0.45f, 0.45f, false},
                         Case{1200, 1.2f, 1.0f, true}}) {
        SCOPED_TRACE(c.score);
        Level(1, 1000);
        hud().InitHud(false);
        Score(c.score);
        // Each frame adds the frame time; blue from the frame that passes half.
        float expected = kFrame;  // the step the routine takes as it starts
        bool seenBlue = false;
        // The loop checks only values below the end, because the last step is cut short to land on
        // it exactly. The frame limit keeps a stuck bar from looping for long.
        for (int frame = 0; frame < 200 && expected < c.end; ++frame) {
            ASSERT_NEAR(hud().CurrentBarValue(), expected, 1e-4f);
            ASSERT_NEAR(bar().FillAmount(), std::min(expected, 1.0f), 1e-4f);
            ASSERT_EQ(bar().GetSprite() == blue, expected > 0.5f) << expected;
            seenBlue = seenBlue || expected > 0.5f;
            scene.ctx.Step(1);
            expected += kFrame;
        }
        StepUntilStill();
        EXPECT_FLOAT_EQ(hud().CurrentBarValue(), c.end);
        EXPECT_FLOAT_EQ(bar().FillAmount(), c.shown);
        EXPECT_EQ(bar().GetSprite() == blue, c.blue);
    }
}

TEST_F(HudTest, ANewScoreStopsTheRisingBarAndGoesOnFromWhatItShows) {
    Level(1, 1000);
    hud().InitHud(false);
    Score(600);
    scene.ctx.Step(10);
    const float shown = hud().CurrentBarValue();
    // The bar must still be rising, or the next score would have no routine to interrupt.
    ASSERT_LT(shown, 0.6f);
    Score(800);
    EXPECT_NEAR(hud().CurrentBarValue(), shown + kFrame, 1e-4f) << "on from the fill shown";
    scene.ctx.Step(1);
    // If the first routine were still running, both would add a step and the value would be
    // further on than two frames.
    EXPECT_NEAR(hud().CurrentBarValue(), shown + 2 * kFrame, 1e-4f) << "one routine only";
    StepUntilStill();
    EXPECT_FLOAT_EQ(hud().CurrentBarValue(), 0.8f);
}

TEST_F(HudTest, ALevelStartStopsTheBarAndEmptiesItGreen) {
    Level(1, 1000);
    hud().InitHud(false);
    Score(900);
    scene.ctx.Step(40);
    // Makes sure the bar had turned blue, so that green after the event is a real change.
    ASSERT_EQ(bar().GetSprite(), blue);
    EventController::LevelStart_Call();
    EXPECT_EQ(bar().FillAmount(), 0.0f);
    EXPECT_EQ(bar().GetSprite(), green);
    scene.ctx.Step(30);
    EXPECT_EQ(hud().CurrentBarValue(), 0.0f) << "the routine was stopped";
    EXPECT_EQ(bar().FillAmount(), 0.0f);
}

TEST_F(HudTest, WithoutAPointTargetTheBarShowsFullNeverNaN) {
    // Dividing by these targets gives no finite value for 0 and -3 for -100 with 300 points. Both
    // must end at exactly 1.
    for (int32_t target : {0, -100}) {
        SCOPED_TRACE(target);
        Level(1, target);
        hud().InitHud(false);
        Score(300);
        StepUntilStill();
        EXPECT_FLOAT_EQ(hud().CurrentBarValue(), 1.0f);
        EXPECT_FLOAT_EQ(bar().FillAmount(), 1.0f);
    }
}

TEST_F(HudTest, AnEndlessGameShowsItsScoreAndAHeartPerLife) {
    Level(11, 0, 3);
    // A marker the endless score must leave alone; it would read "700" if ShowScore wrote to both
    // blocks.
    scene.screens.simpleScore->SetText("12");
    hud().InitHud(true);
    EXPECT_TRUE(scene.screens.endlessBlock->ActiveSelf());
    EXPECT_FALSE(scene.screens.simpleBlock->ActiveSelf());
    EXPECT_EQ(scene.screens.HeartsShown(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(scene.screens.hearts[static_cast<size_t>(i)]->ActiveSelf()) << i;
    }
    Score(700);
    EXPECT_EQ(scene.screens.endlessScore->Text(), "700");
    EXPECT_EQ(scene.screens.simpleScore->Text(), "12") << "only the endless score";
    scene.ctx.Step(30);
    // The target is 0, so a bar routine would have moved towards 1, as in the test without a point
    // target.
    EXPECT_EQ(hud().CurrentBarValue(), 0.0f) << "no bar routine";

    struct Case {
        int32_t lifes;
        int shown;
    };
    // The count is held between 0 and the three hearts on the screen: -2 lives show none and 9
    // show three.
    for (const Case c : {Case{1, 1}, Case{0, 0}, Case{-2, 0}, Case{9, 3}}) {
        GameData::SetLifes(c.lifes);
        hud().ShowLifes();
        EXPECT_EQ(scene.screens.HeartsShown(), c.shown) << c.lifes;
    }
}

// Tests the stand-alone bar without the rules scene: a small tree with one image and three texts
// is enough.
class ProgressBarTest : public testing::GlobalsReset {
protected:
    void SetUp() override {
        GlobalsReset::SetUp();
        // The tree is wired completely before the scene adopts it, so the controller has its image
        // and texts when it first runs. The scene owns the objects afterwards and the fixture
        // keeps plain pointers.
        auto root = std::make_unique<host::SceneObject>("Progress");
        auto part = [&](const char* name) -> host::SceneObject& {
            return root->AddChild(std::make_unique<host::SceneObject>(name));
        };
        image = &part("Bar").AddComponent<host::Image>();
        current = &part("Current").AddComponent<host::UiText>();
        next = &part("Next").AddComponent<host::UiText>();
        score = &part("Score").AddComponent<host::UiText>();
        bar = &root->AddComponent<ProgressBarController>();
        bar->bar = image;
        bar->currentLevel = current;
        bar->nextLevel = next;
        bar->score = score;
        // Set before the first frame because the reset there reads them; the level texts then show
        // 4 and 5.
        GameData::SetCurrentLevel(4);
        GameData::SetToLevelEndPoints(1000);
        ctx.Scene().Adopt(std::move(root));
        ctx.Step(1);  // the reset before the first frame
    }
    host::HeadlessContext ctx;
    ProgressBarController* bar = nullptr;
    host::Image* image = nullptr;
    host::UiText *current = nullptr, *next = nullptr, *score = nullptr;
};

TEST_F(ProgressBarTest, AnIncrementGrowsAtThreeHundredPointsASecondAndStopsPastItsTarget) {
    EXPECT_EQ(current->Text(), "4");
    EXPECT_EQ(next->Text(), "5");
    GameData::SetScore(250);
    bar->ShowBarInc(250);
    EXPECT_EQ(score->Text(), "250");
    // 300 points of a 1000 point target are 0.3 of the bar a second, scaled here to one frame.
    const float step = kFrame * 0.3f;
    float expected = step;
    // Ends with expected at the first step that reaches 0.25, which the last frame has already
    // shown. This bar keeps that overshoot, unlike the HUD's, which lands on its end value.
    while (expected < 0.25f) {
        ASSERT_NEAR(bar->CurrentValue(), expected, 1e-4f);
        ASSERT_NEAR(image->FillAmount(), expected, 1e-4f);
        ctx.Step(1);
        expected += step;
    }
    // Further frames must add nothing once the target is reached.
    ctx.Step(5);
    EXPECT_NEAR(bar->CurrentValue(), expected, 1e-4f) << "the first value of 0.25 or more";
    EXPECT_GE(bar->CurrentValue(), 0.25f);
}

TEST_F(ProgressBarTest, IncrementsAddUpAndALevelEndStopsThem) {
    // Unlike a new score on the HUD, a second increment does not replace the first; both run side
    // by side.
    bar->ShowBarInc(200);
    bar->ShowBarInc(200);
    EXPECT_EQ(bar->RunningBars(), 2u);
    EXPECT_NEAR(bar->CurrentValue(), 2 * kFrame * 0.3f, 1e-4f) << "each steps as it starts";
    ctx.Step(1);
    EXPECT_NEAR(bar->CurrentValue(), 4 * kFrame * 0.3f, 1e-4f) << "both add a step a frame";
    EventController::LevelEnd_Call();
    EXPECT_EQ(bar->CurrentValue(), 0.0f);
    EXPECT_EQ(image->FillAmount(), 0.0f);
    // A growth that survived the event would add a step in each of these frames and lift the bar
    // off zero.
    ctx.Step(60);
    EXPECT_EQ(bar->CurrentValue(), 0.0f) << "no growth carries the emptied bar up again";
    EXPECT_EQ(bar->RunningBars(), 0u);
}

TEST_F(ProgressBarTest, WithoutAPointTargetTheBarShowsFullNeverNaN) {
    GameData::SetToLevelEndPoints(0);
    // 100 points against a target of 0 have no usable ratio, so the bar has to go to full, and do
    // so within ten frames.
    bar->ShowBarInc(100);
    ctx.Step(10);
    EXPECT_FLOAT_EQ(bar->CurrentValue(), 1.0f);
    EXPECT_FLOAT_EQ(image->FillAmount(), 1.0f);
}

}  // namespace
}  // namespace game
