// The effects controller: the plain effects at their point in front of the pile, the one
// confetti that can be removed again, and the score messages, read back from what the scene
// shows through the probe's templates.
#include "presentation/EffectsController.h"

#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>

#include "app/GameComponents.h"
#include "host/render/Camera.h"
#include "host/testing/HeadlessContext.h"
#include "presentation/EffectsProbe.h"
#include "presentation/SceneResources.h"
#include "rules/EventController.h"
#include "rules/GameData.h"
#include "rules/MenuTypes.h"
#include "ui/MenuController.h"
#include "ui/TestScreens.h"

namespace game {
namespace {

class EffectsControllerTest : public ::testing::Test {
protected:
    EffectsControllerTest() {
        app::RegisterGameComponents();
        GameData::ResetForTests();
        EventController::ResetForTests();
        host::SceneObject& eye = ctx.Create("Main Camera");
        eye.SetTag("MainCamera");
        eye.SetPosition({0, 4, -10});
        eye.AddComponent<host::Camera>().orthographicSize = 8;
        menu = testing::AddTestScreens(ctx).menus;
        shown.Install(ctx, ctx.Create("Resources").AddComponent<SceneResources>());
        effects = &ctx.Create("Effects").AddComponent<EffectsController>();
        ctx.Step();  // before the first frame: the start-up message, the camera, LevelStart
    }
    ~EffectsControllerTest() override { EventController::ResetForTests(); }

    testing::EffectsProbe shown;  // outlives the scene, which logs into it as it goes
    host::HeadlessContext ctx;
    MenuController* menu = nullptr;
    EffectsController* effects = nullptr;
};

TEST_F(EffectsControllerTest, PlainEffectsGoAtTheirPointInFrontOfThePileUnrotatedAtTheTop) {
    struct Case {
        const char* kind;
        std::function<void(EffectsController&, glm::vec2)> show;
    };
    const Case cases[] = {
        {"Hit", [](EffectsController& e, glm::vec2 p) { e.ShowHit(p); }},
        {"EndLevelObjectDestroy",
         [](EffectsController& e, glm::vec2 p) { e.ShowEndLevelObjectDestroy(p); }},
        {"ConfettiMerge", [](EffectsController& e, glm::vec2 p) { e.ShowConfettiMerge(p); }},
        {"PaintBomb", [](EffectsController& e, glm::vec2 p) { e.ShowPaintBomb(p); }},
        {"Boom", [](EffectsController& e, glm::vec2 p) { e.ShowBoom(p); }},
        {"FireExplosion", [](EffectsController& e, glm::vec2 p) { e.ShowFireExplosion(p); }},
        {"DeadBySaw", [](EffectsController& e, glm::vec2 p) { e.ShowDeadBySaw(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        shown.Clear();
        c.show(*effects, {1.5f, -2.25f});
        const auto made = shown.Since();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].kind, c.kind);
        EXPECT_EQ(made[0].at, glm::vec3(1.5f, -2.25f, -1.0f));
        const host::SceneObject& effect = *made[0].object;
        EXPECT_EQ(effect.Parent(), nullptr);
        EXPECT_EQ(effect.Rotation(), glm::quat(1, 0, 0, 0));
    }
}

TEST_F(EffectsControllerTest, ConfettiGoesAtTheTopOfTheViewAndANewOneRemovesTheOneRunning) {
    effects->DestroyConfetti();  // nothing made yet: nothing happens
    effects->ShowConfetti();
    host::SceneObject* first = effects->ConfettiInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Position(), glm::vec3(0, 8, -0.5f)) << "at the camera's orthographic size";
    const host::Ref<host::SceneObject> firstRef(first);

    // Shown twice: the running one goes rather than loop on out of reach.
    effects->ShowConfetti();
    const host::Ref<host::SceneObject> second(effects->ConfettiInstance());
    ctx.Step();
    EXPECT_FALSE(firstRef);
    EXPECT_TRUE(second);
    EXPECT_EQ(shown.Count("Confetti"), 2);
    EXPECT_EQ(shown.Alive("Confetti"), 1);

    effects->DestroyConfetti();
    ctx.Step();
    EXPECT_FALSE(second);
    EXPECT_EQ(effects->ConfettiInstance(), nullptr);
    effects->DestroyConfetti();  // twice in a row: the second does nothing
    ctx.Step();
    EXPECT_EQ(shown.Alive("Confetti"), 0);
}

TEST_F(EffectsControllerTest, NoConfettiOverTheGameOverScreenAndTheRunningOneStays) {
    effects->ShowConfetti();
    const host::Ref<host::SceneObject> running(effects->ConfettiInstance());
    menu->ShowMenu(MenuTypes::GameOver);
    effects->ShowConfetti();
    ctx.Step();
    EXPECT_EQ(shown.Count("Confetti"), 1);
    EXPECT_TRUE(running);
    EXPECT_EQ(effects->ConfettiInstance(), running.Get());

    // The screen that follows a game over allows it again.
    menu->ShowMenu(MenuTypes::Game);
    effects->ShowConfetti();
    EXPECT_EQ(shown.Count("Confetti"), 2);
}

TEST_F(EffectsControllerTest, ALevelStartRemovesTheConfettiAndAGoneControllerHearsNoMore) {
    effects->ShowConfetti();
    const host::Ref<host::SceneObject> confetti(effects->ConfettiInstance());
    EventController::LevelStart_Call();
    ctx.Step();
    EXPECT_FALSE(confetti);

    ctx.Scene().Destroy(effects->Object());
    ctx.Step();
    EXPECT_EQ(EffectsController::instance, nullptr);
    EventController::LevelStart_Call();  // no handler of the gone controller is left to run
    ctx.Step();
}

TEST_F(EffectsControllerTest, TheStartUpMessageIsEmptyAtTenAndGoesLikeAnyOther) {
    const auto made = shown.Since();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].kind, "Message");
    EXPECT_EQ(made[0].at, glm::vec3(0, 10, 0));
    EXPECT_EQ(shown.Messages(), std::vector<std::string>{""});
    const double shownAt = ctx.Scene().Time().time;
    ctx.StepSeconds(Message2::kRiseSeconds + 0.1f);
    const testing::ShownEffect& message = shown.Log()[0];
    EXPECT_FALSE(message.object);
    EXPECT_NEAR(message.goneAt - shownAt, Message2::kRiseSeconds, 1.0 / 60 + 1e-6);
    EXPECT_EQ(message.lastAt, glm::vec3(0, 13, -3)) << "risen by 3, in front";
}

TEST_F(EffectsControllerTest, MessagesShownTogetherStackAndStayApartAsTheyRise) {
    ctx.StepSeconds(Message2::kRiseSeconds + 0.1f);  // the start-up message gone
    shown.Clear();
    // A chain of merges at one place, one beside it, one far off.
    effects->ShowPointsMergeMessage({0, 2}, "+300\n");
    effects->ShowPointsMergeMessage({0, 2}, "+400\nCombo x2");
    effects->ShowPointsMergeMessage({0.5f, 2.3f}, "+500\nCombo x3");
    effects->ShowPointsMergeMessage({4, 2}, "+50\n");
    const auto made = shown.Since();
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(made[0].at.y, 2.0f);
    EXPECT_FLOAT_EQ(made[1].at.y, 2.0f + EffectsController::kStackStep) << "above the first";
    EXPECT_FLOAT_EQ(made[2].at.y, 2.0f + 2 * EffectsController::kStackStep) << "above both";
    EXPECT_EQ(made[3].at.y, 2.0f) << "one far enough away keeps its place";
    ctx.StepSeconds(0.5f);
    ASSERT_TRUE(made[1].object && made[2].object);
    EXPECT_FLOAT_EQ(made[2].object->Position().y - made[1].object->Position().y,
                    EffectsController::kStackStep)
        << "rising alike, they stay apart";

    // Once the first ones have risen out of its way, a new message takes its own place.
    ctx.StepSeconds(1.0f);
    shown.Clear();
    effects->ShowPointsMergeMessage({0, 2}, "+300\n");
    EXPECT_EQ(shown.Since().back().at.y, 2.0f);
}

}  // namespace
}  // namespace game
