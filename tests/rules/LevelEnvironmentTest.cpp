// The level environment: it hands its conveyor to the conveyor controller, keeps it at a
// fixed height above the camera, and removes itself 0.6 s after the level ends.
#include "rules/LevelEnvironment.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "pieces/TransporterController.h"
#include "rules/RulesTestScene.h"

namespace game {
namespace {

using testing::kCameraStart;
using testing::kTransporterLocal;
using testing::RulesScene;

// The base class sets up before the scene is built and tears down after it is destroyed, so scene
// objects never outlive the globals they were created under. The two raw pointers refer to
// components living in the scene and are valid only until it is reset.
class LevelEnvironmentTest : public testing::GlobalsReset {
protected:
    void SetUp() override {
        GlobalsReset::SetUp();
        scene = std::make_unique<RulesScene>();
        conveyors = &ctx().Create("Conveyors").AddComponent<TransporterController>();
        resources = &scene->AddResources();
    }
    void TearDown() override {
        scene.reset();
        GlobalsReset::TearDown();
    }

    host::HeadlessContext& ctx() { return scene->ctx; }

    // Each call makes a separate environment, unrotated and one unit back on z.
    host::SceneObject& Create() {
        return ctx().Scene().Instantiate(*resources->LevelEnvironment(), {0, 0, -1},
                                         glm::quat(1, 0, 0, 0));
    }

    std::unique_ptr<RulesScene> scene;
    TransporterController* conveyors = nullptr;
    SceneResources* resources = nullptr;
};

TEST_F(LevelEnvironmentTest, HandsItsOwnConveyorToTheConveyorControllerWhenCreated) {
    host::SceneObject& environment = Create();
    host::SceneObject* conveyor = environment.FindChild("Transporter");
    ASSERT_NE(conveyor, nullptr);
    // Before the first frame: the level start relies on it being there at once.
    EXPECT_EQ(conveyors->_transporter, conveyor);
    EXPECT_EQ(environment.GetComponent<LevelEnvironment>()->transporter, conveyor);
}

TEST_F(LevelEnvironmentTest, KeepsTheConveyorAtItsHeightAboveTheCamera) {
    host::SceneObject& environment = Create();
    host::SceneObject& conveyor = *environment.FindChild("Transporter");
    const glm::vec3 start = conveyor.Position();
    // The height to keep is measured from the starting positions, so with the camera at 4.5 the
    // conveyor is expected at 4.5 plus this shift.
    const float shift = start.y - kCameraStart.y;
    ctx().Step(1);

    // The camera goes up, down and below zero, and is also moved sideways to show that only its
    // height is followed. Height is compared with a tolerance because it comes from a float sum,
    // while x and z must stay exactly as they were.
    for (float y : {4.5f, 7.25f, 2.0f, -3.0f}) {
        scene->camera->SetPosition({0.3f, y, -10});
        ctx().Step(1);
        EXPECT_FLOAT_EQ(conveyor.Position().y, y + shift);
        EXPECT_EQ(conveyor.Position().x, start.x);
        EXPECT_EQ(conveyor.Position().z, start.z);
    }
    EXPECT_EQ(environment.Position(), glm::vec3(0, 0, -1)) << "the environment itself stays";
    EXPECT_EQ(start, glm::vec3(0, 0, -1) + kTransporterLocal);
}

TEST_F(LevelEnvironmentTest, RemovesItselfAndItsConveyorSixTenthsOfASecondAfterTheLevelEnds) {
    // These references compare equal to null once their object is destroyed, which is what the
    // checks below rely on.
    host::Ref<host::SceneObject> environment = &Create();
    host::Ref<host::SceneObject> conveyor = environment->FindChild("Transporter");
    ctx().StepSeconds(0.5f);
    EventController::LevelEnd_Call();

    // A level started in between gets its own environment, which stays.
    ctx().StepSeconds(0.3f);
    host::Ref<host::SceneObject> next = &Create();
    // This brings the time since the level end to 0.3 + 0.25 = 0.55 s, just short of the removal.
    // The next 0.1 s makes it 0.65 s, just past it.
    ctx().StepSeconds(0.25f);
    EXPECT_NE(environment, nullptr);
    ctx().StepSeconds(0.1f);
    EXPECT_EQ(environment, nullptr);
    EXPECT_EQ(conveyor, nullptr);
    EXPECT_EQ(EventController::LevelEnd().Count(), 1u) << "only the new environment listens";
    // The second environment was created after the event, so no removal is pending for it, and it
    // is still there 1.35 s after its creation.
    ctx().StepSeconds(1.0f);
    EXPECT_NE(next, nullptr);
}

TEST_F(LevelEnvironmentTest, AnEnvironmentDestroyedEarlierLeavesNothingBehind) {
    host::Ref<host::SceneObject> environment = &Create();
    LevelEnvironment* component = environment->GetComponent<LevelEnvironment>();
    ctx().Step(1);
    EventController::LevelEnd_Call();
    // Shows that a removal really is pending, as otherwise destroying the environment early would
    // prove nothing.
    EXPECT_TRUE(component->IsInvoking("SelfDestroy"));

    ctx().Scene().Destroy(*environment);
    ctx().Step(1);
    ASSERT_EQ(environment, nullptr);
    EXPECT_EQ(EventController::LevelEnd().Count(), 0u);
    // Neither the pending removal nor a later level end reaches it.
    ctx().StepSeconds(1.0f);
    // The second before this call is longer than the 0.6 s delay, so the old removal would have
    // come due by now. The event is then raised with no listeners left.
    EventController::LevelEnd_Call();
    ctx().StepSeconds(1.0f);
    EXPECT_EQ(ctx().Scene().Find("Conveyors"), &conveyors->Object());
}

}  // namespace
}  // namespace game
