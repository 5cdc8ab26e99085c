// Moving bodies are drawn between their last two physics steps: frames shorter than a step
// show in-between poses, a teleport is drawn where it lands, and resting bodies where they are.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "host/physics/Collider.h"
#include "host/physics/Rigidbody.h"
#include "host/testing/HeadlessContext.h"

namespace host {
namespace {

glm::vec3 DrawnAt(const SceneObject& o) {
    const Time& t = o.Scene()->Time();
    return glm::vec3(o.DrawLocalToWorld(t.physicsSteps, t.stepFraction)[3]);
}

// A 120 Hz display: one physics step every other frame.
class DrawInterpolationTest : public ::testing::Test {
protected:
    HeadlessContext ctx{HeadlessContext::Options{1, {1080, 2340}, 1.0f / 120.0f}};

    SceneObject& FallingBox() {
        SceneObject& box = ctx.Create("Box");
        box.SetPosition({0, 10, 0});
        box.AddComponent<Rigidbody>();
        box.AddComponent<BoxCollider>().SetSize(glm::vec3(1.0f));
        return box;
    }
};

TEST_F(DrawInterpolationTest, FallingBodyIsDrawnBetweenItsLastTwoSteps) {
    SceneObject& box = FallingBox();
    SceneObject& part = ctx.Create("Box/part", &box);
    part.SetLocalPosition({0.5f, 0, 0});
    ctx.Step(20);  // falling fast enough that the steps are far apart

    // The y of the last two steps, from the frames that took one.
    float lastStepY = box.Position().y;
    float previousStepY = 0;
    bool known = false;
    int halfway = 0, onStep = 0;
    for (int i = 0; i < 13; ++i) {
        const uint64_t before = ctx.Scene().Time().physicsSteps;
        ctx.Step(1);
        const Time& t = ctx.Scene().Time();
        if (t.physicsSteps != before) {
            previousStepY = lastStepY;
            lastStepY = box.Position().y;
            known = true;
        }
        if (!known) {
            continue;
        }
        const float expected = previousStepY + (lastStepY - previousStepY) * t.stepFraction;
        ASSERT_LT(lastStepY, previousStepY - 1e-3f) << "still falling";
        EXPECT_NEAR(DrawnAt(box).y, expected, 1e-4f) << "frame " << i;
        EXPECT_NEAR(DrawnAt(part).y, expected, 1e-4f) << "a child goes with its body";
        EXPECT_NEAR(DrawnAt(part).x, 0.5f, 1e-4f);
        if (std::abs(t.stepFraction - 0.5f) < 1e-3f) {
            ++halfway;
            EXPECT_GT(DrawnAt(box).y, box.Position().y + 1e-3f) << "drawn behind the step";
        } else {
            ++onStep;
        }
    }
    EXPECT_EQ(halfway, 6);
    EXPECT_EQ(onStep, 6);
}

TEST_F(DrawInterpolationTest, TeleportedBodyIsDrawnWhereItLands) {
    SceneObject& box = FallingBox();
    ctx.Step(21);  // ends half a step past a step
    ASSERT_NEAR(ctx.Scene().Time().stepFraction, 0.5f, 1e-3f);
    ASSERT_GT(glm::length(DrawnAt(box) - box.Position()), 1e-3f);
    box.SetPosition({3, 4, 0});
    EXPECT_EQ(DrawnAt(box), glm::vec3(3, 4, 0));
}

TEST_F(DrawInterpolationTest, TurningBodyIsDrawnWithATurnInBetween) {
    SceneObject& wheel = ctx.Create("Wheel");
    auto& rb = wheel.AddComponent<Rigidbody>();
    rb.useGravity = false;
    wheel.AddComponent<BoxCollider>().SetSize(glm::vec3(1.0f));
    ctx.Step(2);                       // the body is built on the first step
    rb.SetAngularVelocity({0, 0, 6});  // about 0.1 rad per step
    ctx.Step(6);
    const float before = glm::angle(wheel.Rotation());
    ctx.Step(2);
    const float after = glm::angle(wheel.Rotation());
    ctx.Step(1);
    const Time& t = ctx.Scene().Time();
    ASSERT_NEAR(t.stepFraction, 0.5f, 1e-3f);
    ASSERT_GT(after - before, 0.05f);
    const glm::mat4 drawn = wheel.DrawLocalToWorld(t.physicsSteps, t.stepFraction);
    EXPECT_NEAR(std::atan2(drawn[0][1], drawn[0][0]), 0.5f * (before + after), 1e-4f);
    EXPECT_NEAR(glm::determinant(glm::mat3(drawn)), 1.0f, 1e-4f) << "a rigid correction";
}

TEST_F(DrawInterpolationTest, RestingAndKinematicBodiesAreDrawnWhereTheyAre) {
    SceneObject& ground = ctx.Create("Ground");
    ground.AddComponent<BoxCollider>().SetSize({10, 1, 10});
    SceneObject& box = FallingBox();
    box.SetPosition({0, 1.5f, 0});
    SceneObject& carried = ctx.Create("Carried");
    carried.SetPosition({2, 5, 0});
    carried.AddComponent<Rigidbody>().SetKinematic(true);
    carried.AddComponent<BoxCollider>().SetSize(glm::vec3(1.0f));
    ctx.StepSeconds(4);
    ctx.Step(1);
    ASSERT_GT(ctx.Scene().Time().stepFraction, 0.25f);
    EXPECT_LT(glm::length(DrawnAt(box) - box.Position()), 1e-5f);
    carried.SetPosition({2.5f, 5, 0});
    ctx.Step(1);
    EXPECT_EQ(DrawnAt(carried), carried.Position());
}

}  // namespace
}  // namespace host
