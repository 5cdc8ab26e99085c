/*
 * Checks how a scene turns the real length of a frame into game time and physics steps. The real
 * time is first held between 0 and 0.1 s, which gives the unscaled time; the time scale then
 * multiplies it into game time, and the fixed steps follow from that. The tests feed frames in
 * through RunFrame, with a length of their choice, or through the context's Step, and read the
 * results from the scene's clock or from a stepper that counts its calls. A stepper has to be
 * unhooked before it goes out of scope.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Recorder.h"

namespace host::test {
namespace {

class CountingStepper : public FixedStepper {
public:
    void Step(float dt) override {
        ++steps;
        lastDt = dt;
    }
    int steps = 0;
    float lastDt = 0;
};

TEST(Time, FrameTimeIsClampedThenScaled) {
    struct Case {
        float real;
        float timeScale;
        float unscaled;
    };
    // The clamp comes before the scale and isn't applied again: 5 s at scale 2 becomes 0.1 s
    // unscaled and 0.2 s of game time. Negative real time counts as 0.
    const Case cases[] = {
        {5.0f, 1.0f, 0.1f},   {5.0f, 0.5f, 0.1f}, {5.0f, 2.0f, 0.1f},
        {0.05f, 2.0f, 0.05f}, {5.0f, 0.0f, 0.1f}, {-1.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.real << " s at time scale " << c.timeScale);
        // A fresh context for each case, so the running totals equal this one frame.
        HeadlessContext ctx;
        Scene& scene = ctx.Scene();
        scene.SetTimeScale(c.timeScale);
        scene.RunFrame(c.real);
        EXPECT_FLOAT_EQ(scene.Time().unscaledDeltaTime, c.unscaled);
        EXPECT_FLOAT_EQ(scene.Time().deltaTime, c.unscaled * c.timeScale);
        EXPECT_NEAR(scene.Time().time, c.unscaled * c.timeScale, 1e-6);
        EXPECT_NEAR(scene.Time().unscaledTime, c.unscaled, 1e-6);
        EXPECT_EQ(scene.Time().frameCount, 1u);
    }
}

TEST(Time, ScaleStopsGameTimeButNotUnscaledTime) {
    HeadlessContext ctx;
    Scene& scene = ctx.Scene();
    scene.SetTimeScale(-3.0f);
    EXPECT_EQ(scene.TimeScale(), 0.0f) << "a negative scale means stopped";
    ctx.Step(60);
    EXPECT_EQ(scene.Time().time, 0.0);
    EXPECT_NEAR(scene.Time().unscaledTime, 1.0, 1e-5);
    EXPECT_EQ(scene.Time().physicsSteps, 0u);

    scene.SetTimeScale(0.25f);
    ctx.Step(60);
    EXPECT_NEAR(scene.Time().time, 0.25, 1e-5);
    // The unscaled total includes the stopped second above, while game time has only the 0.25 s
    // from this one.
    EXPECT_NEAR(scene.Time().unscaledTime, 2.0, 1e-5);
}

// Headless frames are as long as a physics step, so over a long run the step count is exact:
// no drift adds or loses a step.
TEST(Time, PhysicsStepsPerFrameFollowTheTimeScaleExactly) {
    struct Case {
        float timeScale;
        int steps;
    };
    const Case cases[] = {{1.0f, 600}, {2.0f, 1200}, {0.5f, 300}, {0.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "time scale " << c.timeScale);
        HeadlessContext ctx;
        CountingStepper stepper;
        ctx.Scene().SetFixedStepper(&stepper);
        ctx.Scene().SetTimeScale(c.timeScale);
        ctx.Step(600);
        EXPECT_EQ(stepper.steps, c.steps);
        EXPECT_EQ(ctx.Scene().Time().physicsSteps, static_cast<uint64_t>(c.steps));
        if (c.steps > 0) {
            // The scale changes how many steps are taken, not how long each one is.
            EXPECT_EQ(stepper.lastDt, Time::kFixedStep);
        }
        // The stepper is destroyed before the context, which was declared first, so the scene must
        // not keep the pointer.
        ctx.Scene().SetFixedStepper(nullptr);
    }
}

TEST(Time, EveryFrameAtTimeScaleOneTakesExactlyOneStep) {
    HeadlessContext ctx;
    CountingStepper stepper;
    ctx.Scene().SetFixedStepper(&stepper);
    for (int frame = 1; frame <= 600; ++frame) {
        ctx.Step();
        // Checked after every frame, as a total alone would hide a frame without a step followed
        // by one with two.
        ASSERT_EQ(stepper.steps, frame);
    }
    ctx.Scene().SetFixedStepper(nullptr);
}

TEST(Time, AClampedLongFrameTakesTheStepsOfTheClampedTime) {
    HeadlessContext ctx;
    CountingStepper stepper;
    ctx.Scene().SetFixedStepper(&stepper);
    ctx.Scene().RunFrame(5.0f);
    // 5 s is clamped to 0.1 s, which holds six steps of 1/60 s.
    EXPECT_EQ(stepper.steps, 6);
    ctx.Scene().SetFixedStepper(nullptr);
}

}  // namespace
}  // namespace host::test
