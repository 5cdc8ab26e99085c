// The world's render scale under fixed frame times: down while frames run late, back up once
// they have been on time for a while, never below its last step.
#include "host/render/RenderScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace host {
namespace {

constexpr double kBudget = 1.0 / 60.0;
constexpr double kOnTime = 0.012;
constexpr double kLate = 0.025;

// `seconds` of frames of one length.
void Frames(RenderScale& scale, double seconds, double each) {
    for (double t = 0; t < seconds - 1e-9; t += each) {
        scale.FrameTook(each);
    }
}

// A budget, and the half second after it whose frames do not count.
void Start(RenderScale& scale) {
    scale.SetBudget(kBudget);
    Frames(scale, 0.5, kOnTime);
}

TEST(RenderScaleTest, WithoutABudgetOrHeldTheScaleIgnoresTheFrames) {
    RenderScale scale;
    Frames(scale, 3, kLate);
    EXPECT_EQ(scale.Current(), 1.0f);

    Start(scale);
    scale.FrameTook(-1);
    scale.FrameTook(std::nan(""));
    scale.FrameTook(kLate);
    scale.FrameTook(std::numeric_limits<double>::infinity());
    EXPECT_EQ(scale.Current(), RenderScale::kSteps[1]) << "only the two real late frames count";
    Frames(scale, 3, kLate);
    EXPECT_EQ(scale.Current(), RenderScale::kSteps[4]);
    scale.SetBudget(0);
    EXPECT_EQ(scale.Current(), 1.0f) << "switched off: full resolution at once";

    scale.Hold(2);
    Frames(scale, 10, kLate);
    EXPECT_EQ(scale.Current(), RenderScale::kSteps[2]);
    scale.Hold(99);
    EXPECT_EQ(scale.Step(), RenderScale::kStepCount - 1);
    scale.SetBudget(kBudget);
    EXPECT_EQ(scale.Current(), 1.0f) << "let go: it starts again from full resolution";
    Frames(scale, 0.45, kLate);
    EXPECT_EQ(scale.Current(), 1.0f) << "the first frames after a start build and upload";
    Frames(scale, 0.1, kOnTime);
    scale.FrameTook(kLate);
    EXPECT_EQ(scale.Current(), 1.0f) << "with no late frame before";
    scale.FrameTook(kLate);
    EXPECT_EQ(scale.Current(), RenderScale::kSteps[1]);
}

TEST(RenderScaleTest, TwoLateFramesWithinASecondDropAStepAndALoneOneDoesNot) {
    RenderScale scale;
    Start(scale);
    for (int i = 0; i < 3; ++i) {  // one late frame every 1.5 s
        scale.FrameTook(kLate);
        Frames(scale, 1.5, kOnTime);
    }
    EXPECT_EQ(scale.Current(), 1.0f);

    scale.FrameTook(kLate);
    Frames(scale, 0.5, kOnTime);
    scale.FrameTook(kLate);
    EXPECT_EQ(scale.Current(), RenderScale::kSteps[1]);
    // The next late frame has not seen the new step's cost; a second one has.
    scale.FrameTook(kLate);
    EXPECT_EQ(scale.Current(), RenderScale::kSteps[1]);
    scale.FrameTook(kLate);
    EXPECT_EQ(scale.Current(), RenderScale::kSteps[2]);
    // Lasting lateness goes down step by step to the last one, and no further.
    Frames(scale, 10, kLate);
    EXPECT_EQ(scale.Current(), RenderScale::kSteps[4]);
}

TEST(RenderScaleTest, OnTimeItClimbsBackAndAFailedTryWaitsTwiceAsLongForTheNext) {
    RenderScale scale;
    Start(scale);
    for (int i = 0; i < 4; ++i) {  // at each step one late frame warns and the next drops
        scale.FrameTook(kLate);
    }
    ASSERT_EQ(scale.Current(), RenderScale::kSteps[2]);

    Frames(scale, 1.9, kOnTime);
    EXPECT_EQ(scale.Current(), RenderScale::kSteps[2]) << "not before 2 s on time";
    Frames(scale, 0.2, kOnTime);
    EXPECT_EQ(scale.Current(), RenderScale::kSteps[1]) << "tries the step above";

    scale.FrameTook(kLate);  // within the first second of the try: back at once
    EXPECT_EQ(scale.Current(), RenderScale::kSteps[2]);
    Frames(scale, 3.5, kOnTime);
    EXPECT_EQ(scale.Current(), RenderScale::kSteps[2]) << "the next try waits 4 s";
    Frames(scale, 0.7, kOnTime);
    EXPECT_EQ(scale.Current(), RenderScale::kSteps[1]);

    Frames(scale, 4.1, kOnTime);
    EXPECT_EQ(scale.Current(), 1.0f) << "on time, it climbs on after the same wait";

    // Full resolution held for 5 s: after the next drop the wait is 2 s again.
    Frames(scale, 5.1, kOnTime);
    scale.FrameTook(kLate);
    scale.FrameTook(kLate);
    ASSERT_EQ(scale.Current(), RenderScale::kSteps[1]);
    Frames(scale, 2.1, kOnTime);
    EXPECT_EQ(scale.Current(), 1.0f);
}

// Frames on time but with little to spare would run late a step up: the scale waits there
// until they are quicker.
TEST(RenderScaleTest, FramesWithLittleToSpareKeepTheStepUntilTheyAreQuicker) {
    RenderScale scale;
    Start(scale);
    Frames(scale, 0.2, kLate);
    ASSERT_EQ(scale.Current(), RenderScale::kSteps[RenderScale::kStepCount - 1]);
    // 0.6 / 0.5 of 13 ms is 15.6 ms: on time, but with less than a tenth of it to spare.
    Frames(scale, 20, 0.013);
    EXPECT_EQ(scale.Current(), RenderScale::kSteps[RenderScale::kStepCount - 1]);
    // Two such frames in a stretch hold it back too; one stray frame does not.
    scale.FrameTook(kLate);  // a stretch starts after it
    scale.FrameTook(0.013);
    scale.FrameTook(0.013);
    Frames(scale, 2.1, kOnTime);
    EXPECT_EQ(scale.Current(), RenderScale::kSteps[RenderScale::kStepCount - 1]);
    scale.FrameTook(0.013);
    Frames(scale, 2.1, kOnTime);
    EXPECT_EQ(scale.Current(), RenderScale::kSteps[RenderScale::kStepCount - 2]);
}

// Paced frames that work a third of their refresh: the windows count the refresh, not the
// work, so the climb back takes 2 s of play, not 2 s of summed work.
TEST(RenderScaleTest, WindowsRunOnTheWallClockNotOnSummedWork) {
    RenderScale scale;
    Start(scale);
    scale.FrameTook(kLate, kBudget);
    scale.FrameTook(kLate, kBudget);
    ASSERT_EQ(scale.Current(), RenderScale::kSteps[1]);
    constexpr double kWork = 0.006;
    int frames = 0;
    while (scale.Current() < 1.0f && frames < 1000) {
        scale.FrameTook(kWork, kBudget);
        ++frames;
    }
    EXPECT_EQ(scale.Current(), 1.0f);
    EXPECT_NEAR(frames * kBudget, 2.0, 0.05) << frames << " frames";

    // Late frames 0.9 s apart on the wall clock drop a step however little the frames between
    // them work; 1.1 s apart they do not.
    auto lateAfter = [&](double wallSeconds) {
        for (double t = 0; t < wallSeconds - 1e-9; t += kBudget) {
            scale.FrameTook(kWork, kBudget);
        }
        scale.FrameTook(kLate, kBudget);
    };
    Frames(scale, 6, kOnTime);  // the try holds: back to the first wait
    lateAfter(0);
    lateAfter(1.1);
    EXPECT_EQ(scale.Current(), 1.0f);
    lateAfter(0.9);
    EXPECT_EQ(scale.Current(), RenderScale::kSteps[1]);
}

}  // namespace
}  // namespace host
