// Value animation: the easing curves, delays and completion calls in game time, targets that
// go, and animations of one length that finish together at any frame rate.
#include "host/tween/Tweens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "host/render/SpriteRenderer.h"
#include "host/scene/Scene.h"
#include "host/testing/HeadlessContext.h"

namespace host {
namespace {

TEST(Easing, CurvesStartAndEndWhereTheyShouldAndShapeTheWayBetween) {
    struct Case {
        Ease ease;
        float t;
        // Out-back at 0.5 gives 1 - 2.70158 / 8 + 1.70158 / 4 = 1.0876975, already past its end.
        // Flash is back at 0 at two thirds, and a linear time beyond 1 is held at 1.
        float value;
    };
    // Out-back: 1 + 2.70158 (t - 1)^3 + 1.70158 (t - 1)^2. Flash: three S-legs, start to end,
    // end to start, start to end.
    const Case cases[] = {
        {Ease::Linear, 0.0f, 0.0f},       {Ease::Linear, 0.3f, 0.3f},
        {Ease::Linear, 1.0f, 1.0f},       {Ease::Linear, 1.5f, 1.0f},
        {Ease::OutBack, 0.0f, 0.0f},      {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::OutBack, 1.0f, 1.0f},      {Ease::OutBack, 0.2f, 0.7058017f},
        {Ease::Flash, 0.0f, 0.0f},        {Ease::Flash, 1.0f / 6.0f, 0.5f},
        {Ease::Flash, 1.0f / 3.0f, 1.0f}, {Ease::Flash, 0.5f, 0.5f},
        {Ease::Flash, 2.0f / 3.0f, 0.0f}, {Ease::Flash, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.ease) << " at " << c.t);
        EXPECT_NEAR(Easing::Evaluate(c.ease, c.t), c.value, 1e-5f);
    }
    // The overshoot tops out past the end, at t = 1 - 2s / (3 (s + 1)) for overshoot s.
    const float peak = 1.0f - 2.0f * Easing::kBackOvershoot / (3.0f * (Easing::kBackOvershoot + 1));
    EXPECT_NEAR(Easing::OutBack(peak), 1.0998f, 1e-3f);
    // Only the cubic is left: 1 + (-0.5)^3 = 0.875.
    EXPECT_NEAR(Easing::OutBack(0.5f, 0.0f), 0.875f, 1e-6f) << "no overshoot: a plain cubic";
}

class TweenTest : public ::testing::Test {
protected:
    // The options are a parameter so that a derived fixture can pick its own frame length; tests
    // on this class use the defaults.
    explicit TweenTest(HeadlessContext::Options options = {}) : ctx(options) {}

    Tweens& tweens() { return ctx.Scene().Tweens(); }
    double Now() { return ctx.Scene().Time().time; }

    HeadlessContext ctx;
};

TEST_F(TweenTest, ColourHeightAndScaleRunFromWhereTheyAreToTheirTargetsInGameTime) {
    SceneObject& o = ctx.Create("O");
    o.SetPosition({1, 2, 3});
    o.SetLocalScale({1, 1, 0});
    auto& sprite = o.AddComponent<SpriteRenderer>();
    sprite.color = {1, 0, 0, 1};
    ctx.Scene().SetTimeScale(0.5f);  // a second of animation takes two of the clock

    int done = 0;
    Tweens::Options options;
    options.duration = 1.0f;
    // One counter serves all three animations, so 3 at the end, with 0 half way, means that each
    // made its call.
    options.onComplete = [&] { ++done; };
    tweens().Color(sprite, {0, 0, 1, 0}, options);
    tweens().MoveY(o, 5.0f, options);
    tweens().ScaleTo(o, {0.2f, 0.2f, 0}, options);
    EXPECT_EQ(tweens().Count(), 3u);

    // One second of the clock is half a second of game time. Red is then half way from 1 to 0, the
    // height from 2 to 5 at 3.5, and the scale from 1 to 0.2 at 0.6.
    ctx.StepSeconds(1.0f);  // half way
    EXPECT_NEAR(sprite.color.r, 0.5f, 1e-4f);
    EXPECT_NEAR(sprite.color.a, 0.5f, 1e-4f);
    EXPECT_NEAR(o.Position().y, 3.5f, 1e-4f);
    EXPECT_EQ(o.Position().x, 1.0f) << "only the height moves";
    EXPECT_EQ(o.Position().z, 3.0f);
    EXPECT_NEAR(o.LocalScale().x, 0.6f, 1e-4f);
    EXPECT_EQ(done, 0);

    ctx.StepSeconds(1.0f);
    // Compared exactly: a finished animation must leave the target value itself, not a sum that
    // lands near it.
    EXPECT_EQ(sprite.color, glm::vec4(0, 0, 1, 0));
    EXPECT_EQ(o.Position(), glm::vec3(1, 5, 3));
    EXPECT_EQ(o.LocalScale(), glm::vec3(0.2f, 0.2f, 0));
    EXPECT_EQ(done, 3);
    EXPECT_EQ(tweens().Count(), 0u);

    // Stopped time stops the animation.
    ctx.Scene().SetTimeScale(0.0f);
    tweens().MoveY(o, 9.0f, options);
    // Two seconds of frames, twice the animation's length, yet no game time passes.
    ctx.Step(120);
    EXPECT_EQ(o.Position().y, 5.0f);
    EXPECT_EQ(done, 3);
}

TEST_F(TweenTest, ADelayedAnimationStartsFromTheValueItFindsWhenItBegins) {
    SceneObject& o = ctx.Create("O");
    Tweens::Options options;
    options.duration = 0.5f;
    options.delay = 0.5f;
    options.ease = Ease::OutBack;
    tweens().MoveY(o, 1.0f, options);
    ctx.StepSeconds(0.25f);
    EXPECT_EQ(o.Position().y, 0.0f) << "nothing moves during the delay";
    o.SetPosition({0, -1, 0});  // moved meanwhile: the animation starts here
    ctx.StepSeconds(0.25f);
    // The delay has just run out. Had the start been taken when MoveY was called, the height would
    // be near 0 here.
    EXPECT_NEAR(o.Position().y, -1.0f, 0.1f);
    // Out-back runs past its target before it settles on it.
    float highest = o.Position().y;
    // 40 frames are about 0.67 s, enough for the whole half second of movement.
    for (int i = 0; i < 40; ++i) {
        ctx.Step();
        highest = std::max(highest, o.Position().y);
    }
    // The way from -1 to 1 is 2 long and the overshoot a tenth of it, so the top is near 1.2. The
    // bar is lower because a frame need not fall exactly on the top.
    EXPECT_GT(highest, 1.15f);
    EXPECT_EQ(o.Position().y, 1.0f);
}

TEST_F(TweenTest, AnAnimationOfAGoneTargetEndsWithoutItsCompletionCall) {
    SceneObject& stays = ctx.Create("Stays");
    SceneObject& goes = ctx.Create("Goes");
    bool calledForGone = false;
    bool calledForKilled = false;
    Tweens::Options options;
    options.duration = 0.5f;
    options.onComplete = [&] { calledForGone = true; };
    tweens().ScaleTo(goes, glm::vec3(2.0f), options);
    options.onComplete = [&] { calledForKilled = true; };
    const Tweens::Id killed = tweens().MoveY(stays, 3.0f, options);
    ctx.Step(5);
    // Copied before Destroy, after which the reference should no longer be used.
    const glm::vec3 scaleWhenDestroyed = goes.LocalScale();
    ctx.Scene().Destroy(goes);
    tweens().Kill(killed);
    // Kill takes effect at once, without waiting for a frame.
    EXPECT_FALSE(tweens().IsRunning(killed));
    const float heightWhenKilled = stays.Position().y;
    // A full second, well past the half second both animations had, so one that was still alive
    // would have made its call by now.
    ctx.Step(60);
    EXPECT_FALSE(calledForGone);
    EXPECT_FALSE(calledForKilled);
    EXPECT_EQ(stays.Position().y, heightWhenKilled);
    EXPECT_EQ(tweens().Count(), 0u);
    // Without this the test could pass on an animation that had never begun.
    EXPECT_NE(scaleWhenDestroyed, glm::vec3(1.0f)) << "it had been running";
}

TEST_F(TweenTest, ACompletionCallMayStartTheNextAnimation) {
    SceneObject& o = ctx.Create("O");
    Tweens::Options second;
    second.duration = 0.5f;
    Tweens::Options first;
    first.duration = 0.5f;
    // A new animation is started while another is just ending. The lambda holds references, so
    // second and o must outlive the frames below.
    first.onComplete = [&] { tweens().MoveY(o, 0.0f, second); };
    tweens().MoveY(o, 2.0f, first);
    ctx.StepSeconds(0.5f);
    EXPECT_EQ(o.Position().y, 2.0f);
    ctx.StepSeconds(0.5f);
    // Exactly half a second after the first one ended: the chained animation loses no frame
    // between the two.
    EXPECT_EQ(o.Position().y, 0.0f);
}

// At each frame rate and time scale, two animations of 1.5 s started in one frame finish in
// the same frame: the first whose game time reaches 1.5 s.
struct RateCase {
    float frameTime;
    float timeScale;
};

class TweenRateTest : public TweenTest, public ::testing::WithParamInterface<RateCase> {
protected:
    // The last value is the frame length. GetParam can be used this early because gtest sets the
    // parameter before it builds the fixture.
    TweenRateTest() : TweenTest({1, {1080, 2340}, GetParam().frameTime}) {}
};

TEST_P(TweenRateTest, AnimationsOfOneLengthFinishInTheSameFrame) {
    ctx.Scene().SetTimeScale(GetParam().timeScale);
    // Moves the clock off zero, so that the animations are timed from their own start and not from
    // the scene's.
    ctx.Step(3);
    SceneObject& a = ctx.Create("A");
    SceneObject& b = ctx.Create("B");
    std::vector<double> finished;
    Tweens::Options options;
    options.duration = 1.5f;
    options.onComplete = [&] { finished.push_back(Now()); };
    const double start = Now();
    tweens().MoveY(a, 1.0f, options);
    ctx.Step();
    // Two more a frame later, along different curves.
    tweens().MoveY(b, 1.0f, options);
    options.ease = Ease::Flash;
    tweens().ScaleTo(b, glm::vec3(3.0f), options);
    // No frame has run since the two calls above, so this is the start time of both.
    const double later = Now();
    // The limit only keeps a failing test from running forever; at 144 frames a second 1.5 s takes
    // 216 frames.
    for (int i = 0; i < 2000 && finished.size() < 3; ++i) {
        ctx.Step();
    }
    ASSERT_EQ(finished.size(), 3u);
    // This is the frame's length in game time: 1/60 s at scale 1.2 gives 0.02 s, so 75 frames make
    // 1.5 s.
    const double step = ctx.Scene().Time().deltaTime;
    // Added-up frame times can land a hair below 1.5, so both limits are moved down by the same
    // small amount. The range stays one step wide, which leaves room for a single frame.
    EXPECT_GE(finished[0] - start, 1.5 - 1e-4);
    EXPECT_LT(finished[0] - start, 1.5 + step - 1e-4) << "the first frame at or past its end";
    // An exact comparison works because both calls read the same clock within one frame. The curve
    // changes the values on the way, not the length.
    EXPECT_EQ(finished[1], finished[2]) << "started in one frame, finished in one frame";
    EXPECT_GE(finished[1] - later, 1.5 - 1e-4);
    EXPECT_LT(finished[1] - later, 1.5 + step - 1e-4);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, TweenRateTest,
                         ::testing::Values(RateCase{1 / 30.0f, 1.0f}, RateCase{1 / 60.0f, 1.0f},
                                           RateCase{1 / 60.0f, 1.2f}, RateCase{1 / 144.0f, 1.0f},
                                           RateCase{1 / 120.0f, 1.15f}));

}  // namespace
}  // namespace host
