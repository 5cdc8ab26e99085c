// The screens' animator: default, open and closed states driven by "IsOpen", each lasting its
// duration in game seconds, and the duration of the state as of the last evaluation.
#include "host/ui/Animator.h"

#include <gtest/gtest.h>

#include "host/testing/HeadlessContext.h"

namespace host {
namespace {

using State = Animator::State;

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        animator = &ctx.Create("Screen").AddComponent<Animator>();
        // Three different lengths, so a duration read back tells which state it belongs to.
        animator->defaultDuration = 0.05f;
        animator->openDuration = 0.4f;
        animator->closeDuration = 0.2f;
    }
    HeadlessContext ctx;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TheParameterMovesTheStatesAndTheDurationIsTheLastEvaluations) {
    EXPECT_EQ(animator->CurrentState(), State::Default);
    EXPECT_EQ(animator->Opacity(), 0.0f);
    EXPECT_FALSE(animator->Touchable());
    // Only records the parameter; the state changes at the next step, so the duration read before
    // it is still that of the default state.
    animator->SetBool("IsOpen", true);
    EXPECT_EQ(animator->CurrentStateDuration(), 0.05f) << "not evaluated since";
    ctx.Step(1);
    EXPECT_EQ(animator->CurrentState(), State::Open);
    EXPECT_EQ(animator->CurrentStateDuration(), 0.4f);
    EXPECT_TRUE(animator->Touchable());
    // One frame into a 0.4 s opening, the fade has begun but not finished.
    EXPECT_GT(animator->Opacity(), 0.0f);
    EXPECT_LT(animator->Opacity(), 1.0f);

    ctx.StepSeconds(0.4f);
    EXPECT_EQ(animator->Shown(), 1.0f);
    EXPECT_EQ(animator->Opacity(), 1.0f);
    EXPECT_FLOAT_EQ(animator->Scale(), 1.0f);

    animator->SetBool("IsOpen", false);
    EXPECT_EQ(animator->CurrentStateDuration(), 0.4f) << "still the open state until evaluated";
    ctx.Step(1);
    EXPECT_EQ(animator->CurrentState(), State::Closed);
    EXPECT_EQ(animator->CurrentStateDuration(), 0.2f);
    EXPECT_FALSE(animator->Touchable());
    ctx.StepSeconds(0.2f);
    EXPECT_EQ(animator->Opacity(), 0.0f);
    EXPECT_EQ(animator->CurrentState(), State::Closed) << "it stays closed";
}

TEST_F(AnimatorTest, DurationsAreGameTimeAndAReopeningGoesOnFromHowFarItHadFaded) {
    ctx.Scene().SetTimeScale(2.0f);
    animator->SetBool("IsOpen", true);
    ctx.StepSeconds(0.22f);  // 0.44 s of game time: open, where 0.22 s would not be
    EXPECT_EQ(animator->Shown(), 1.0f);
    animator->SetBool("IsOpen", false);
    ctx.StepSeconds(0.05f);  // half the closing
    const float left = animator->Shown();
    // At double speed 0.05 s is 0.1 s of game time, half of the 0.2 s closing, so about half is
    // left.
    EXPECT_NEAR(left, 0.5f, 0.1f);
    animator->SetBool("IsOpen", true);
    ctx.Step(1);
    EXPECT_GT(animator->Shown(), left) << "from where it was, not from nothing";
    // The lower bound above rules out a restart from zero, this one a jump to fully open.
    EXPECT_LT(animator->Shown(), left + 0.2f);
}

TEST_F(AnimatorTest, AnotherParameterNameOrNoFadeAreTheScenesChoice) {
    animator->parameter = "Visible";
    animator->fade = false;
    // The animator now follows "Visible", so setting another name is accepted but moves nothing.
    animator->SetBool("IsOpen", true);
    ctx.Step(1);
    EXPECT_EQ(animator->CurrentState(), State::Default);
    animator->SetBool("Visible", true);
    ctx.Step(1);
    EXPECT_EQ(animator->CurrentState(), State::Open);
    // With the fade on, a single step leaves the opacity below 1, as the first test checks.
    EXPECT_EQ(animator->Opacity(), 1.0f) << "shown at once without a fade";
}

}  // namespace
}  // namespace host
