// The splat on a piece: shown at full strength for 10 points, fading from 2 s after along one
// curve of game time at any frame rate, and ready for a new splat 11 s after the last.
#include "pieces/Splatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/vec3.hpp>
#include <vector>

#include "pieces/SpecialsScene.h"

namespace game::test {
namespace {

class SplatterTest : public SpecialsScene, public ::testing::WithParamInterface<float> {
protected:
    SplatterTest() : SpecialsScene({1, {1080, 2340}, 1.0f / GetParam()}) {}
};

TEST_P(SplatterTest, TheFadeFollowsGameTimeAndFreesThePieceElevenSecondsAfterTheSplat) {
    const float rate = GetParam();
    Splatter& splatter = Splattable(Piece("Piece", {0, 2, 0}, glm::vec3(0.5f), true));
    ctx.Step();
    const double splatAt = ctx.Scene().Time().time;
    splatter.Splat({0.1f, 1.9f});
    EXPECT_TRUE(splatter.IsSplat());
    EXPECT_EQ(splatter.Strength(), 1.0f);
    EXPECT_EQ(Score(), 10);
    EXPECT_EQ(shown.Messages(), std::vector<std::string>{"+10\n"});

    double zeroAt = -1;
    double freeAt = -1;
    float last = 1.0f;
    int frames = 0;
    while (freeAt < 0 && frames < 20 * static_cast<int>(rate)) {
        ctx.Step();
        ++frames;
        const double since = ctx.Scene().Time().time - splatAt;
        const float alpha = splatter.Strength();
        EXPECT_GE(alpha, 0.0f);
        EXPECT_LE(alpha, last) << "it only fades";
        if (since < 2.0 - 1e-6) {
            EXPECT_EQ(alpha, 1.0f) << "the fade waits 2 s";
        } else {
            // The same curve of the time since the fade began, whatever the frame rate.
            const double fading = since - 2.0;
            EXPECT_NEAR(alpha, Splatter::FadedAlpha(static_cast<float>(fading)), 0.02f) << fading;
        }
        if (zeroAt < 0 && alpha == 0.0f) {
            zeroAt = since;
        }
        if (!splatter.IsSplat()) {
            freeAt = since;
        }
        // A splat while it shows or fades changes nothing and pays nothing.
        if (frames % static_cast<int>(rate) == 0 && splatter.IsSplat()) {
            splatter.Splat({});
        }
        last = alpha;
    }
    const double frame = 1.0 / rate;
    EXPECT_NEAR(zeroAt, 2.0 + 4.25, frame + 0.02) << "gone 4.25 s into the fade";
    EXPECT_NEAR(freeAt, 11.0, frame + 1e-3) << "2 s of wait and 9 of fade";
    EXPECT_EQ(Score(), 10);
    EXPECT_TRUE(splatter.splatSpriteObject->ActiveSelf()) << "the image stays, faded out";

    splatter.Splat({});
    EXPECT_EQ(splatter.Strength(), 1.0f);
    EXPECT_EQ(Score(), 20);
}

INSTANTIATE_TEST_SUITE_P(FramesPerSecond, SplatterTest, ::testing::Values(30.0f, 60.0f, 120.0f));

// At 60 frames a second the curve is the frame-by-frame fade it replaces: each frame took the
// whole fade time so far, divided by 540, off the alpha.
TEST(SplatFade, AtSixtyFramesASecondItIsTheFrameByFrameFade) {
    float alpha = 1.0f;
    float t = 0.0f;
    for (int frame = 1; frame <= 255; ++frame) {
        t += 1.0f / 60.0f;
        alpha -= t / 540.0f;
        EXPECT_NEAR(Splatter::FadedAlpha(t), std::max(alpha, 0.0f), 2e-5f) << frame;
    }
    EXPECT_LT(alpha, 0.0f) << "the old fade went below 0 by frame 255";
    EXPECT_EQ(Splatter::FadedAlpha(t), 0.0f);
    EXPECT_GT(Splatter::FadedAlpha(254.0f / 60.0f), 0.0f);
    EXPECT_EQ(Splatter::FadedAlpha(9.0f), 0.0f);
}

}  // namespace
}  // namespace game::test
