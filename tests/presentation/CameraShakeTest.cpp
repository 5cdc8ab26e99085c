// The camera shake: offsets within the magnitude for the shake's time, the rest position
// restored at the end, and one true rest shared by overlapping shakes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "host/random/Random.h"
#include "host/testing/HeadlessContext.h"
#include "presentation/CameraShake.h"

namespace game::test {
namespace {

const glm::vec3 kRest{0.0f, 0.0f, -10.0f};

class CameraShakeTest : public ::testing::Test {
protected:
    CameraShakeTest() {
        host::SceneObject& rig = ctx.Create("Rig");
        rig.SetLocalPosition({3.0f, 40.0f, 0.0f});  // the tower glide moves the rig, not this
        camera = &ctx.Create("Camera", &rig);
        camera->SetLocalPosition(kRest);
        shaker = &ctx.Create("Shaker");
        shake = &shaker->AddComponent<CameraShake>();
        shake->_cameraTransform = camera;
        shake->_shakeTime = 0.5f;
        shake->_magnitude = 0.25f;
        ctx.Step();  // a frame behind us, as in play: the frame time is known
    }

    glm::vec3 Position() const { return camera->LocalPosition(); }

    // Steps until the camera is back at rest (or a limit); the offsets seen on the way,
    // counting the one already applied.
    int FramesUntilRest(int limit = 200) {
        int frames = 0;
        while (Position() != kRest && frames < limit) {
            ExpectWithinMagnitude();
            ctx.Step();
            ++frames;
        }
        return frames;
    }

    void ExpectWithinMagnitude() const {
        const glm::vec3 p = Position();
        EXPECT_LE(std::fabs(p.x), shake->_magnitude);
        EXPECT_LE(std::fabs(p.y), shake->_magnitude);
        EXPECT_EQ(p.z, kRest.z);
    }

    host::HeadlessContext ctx;
    host::SceneObject* camera = nullptr;
    host::SceneObject* shaker = nullptr;
    CameraShake* shake = nullptr;
};

TEST_F(CameraShakeTest, PublishesItself) {
    EXPECT_EQ(CameraShake::instance.Get(), shake);
}

TEST_F(CameraShakeTest, OffsetsStayWithinMagnitudeAndTheShakeEndsAtRest) {
    host::Random expected = ctx.Scene().Random();  // the shake draws from the gameplay one
    shake->Shake();
    // The first offset is applied in the call, from the next two draws.
    const float u = expected.Range(-1.0f, 1.0f);
    const float v = expected.Range(-1.0f, 1.0f);
    EXPECT_FLOAT_EQ(Position().x, u * shake->_magnitude);
    EXPECT_FLOAT_EQ(Position().y, v * shake->_magnitude);
    EXPECT_EQ(CameraShake::RunningShakes(), 1);

    std::set<std::pair<float, float>> offsets;
    int frames = 0;
    while (Position() != kRest && frames < 100) {
        ExpectWithinMagnitude();
        offsets.insert({Position().x, Position().y});
        ctx.Step();
        ++frames;
    }
    // 0.5 s at 60 frames per second: about 30 offsets, then exactly the rest.
    EXPECT_GE(frames, 30);
    EXPECT_LE(frames, 31);
    EXPECT_GE(offsets.size(), 25u);
    EXPECT_EQ(Position(), kRest);
    EXPECT_EQ(CameraShake::RunningShakes(), 0);
    ctx.Step(5);
    EXPECT_EQ(Position(), kRest);
}

TEST_F(CameraShakeTest, ZeroTimeMovesNothing) {
    shake->_shakeTime = 0.0f;
    const host::Random before = ctx.Scene().Random();
    shake->Shake();
    EXPECT_EQ(Position(), kRest);
    EXPECT_EQ(CameraShake::RunningShakes(), 0);
    ctx.Step();
    EXPECT_EQ(Position(), kRest);
    host::Random a = before;
    host::Random b = ctx.Scene().Random();
    EXPECT_EQ(a.Next(), b.Next());  // no draws either
}

TEST_F(CameraShakeTest, TimeScaleStretchesTheShake) {
    ctx.Scene().SetTimeScale(0.5f);
    ctx.Step();
    shake->Shake();
    const int frames = FramesUntilRest();
    EXPECT_GE(frames, 60);
    EXPECT_LE(frames, 61);
}

// A shake that starts while another runs must not take the other's offset for the rest.
TEST_F(CameraShakeTest, OverlappingShakesRestoreTheTrueRest) {
    struct Case {
        float first, second;
        int secondAfterFrames;
    };
    const Case cases[] = {
        {0.5f, 0.2f, 6},  // the later one ends first
        {0.2f, 0.5f, 6},  // the earlier one ends first
        {0.3f, 0.0f, 3},  // a zero-time shake in the middle
        {0.3f, 0.3f, 0},  // two in the same frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second << " after "
                                        << c.secondAfterFrames << " frames");
        shake->_shakeTime = c.first;
        shake->Shake();
        ctx.Step(c.secondAfterFrames);
        shake->_shakeTime = c.second;
        shake->Shake();
        // While either runs the camera keeps shaking; the one ending first puts nothing back.
        const float lastEnd = std::max(c.first, c.secondAfterFrames * ctx.FrameTime() + c.second);
        const int shakingFrames =
            static_cast<int>(std::floor(lastEnd / ctx.FrameTime())) - c.secondAfterFrames - 2;
        for (int i = 0; i < shakingFrames; ++i) {
            ctx.Step();
            ASSERT_NE(Position(), kRest) << "frame " << i;
            ExpectWithinMagnitude();
        }
        FramesUntilRest();
        EXPECT_EQ(Position(), kRest);
        EXPECT_EQ(CameraShake::RunningShakes(), 0);
    }
}

TEST_F(CameraShakeTest, AShakeCutShortStillPutsTheCameraBack) {
    shake->Shake();
    shake->Shake();
    ctx.Step(3);
    ASSERT_NE(Position(), kRest);
    shaker->SetActive(false);  // stops its routines
    EXPECT_EQ(Position(), kRest);
    EXPECT_EQ(CameraShake::RunningShakes(), 0);

    // The next shake starts from the true rest.
    shaker->SetActive(true);
    shake->Shake();
    FramesUntilRest();
    EXPECT_EQ(Position(), kRest);

    shake->Shake();
    ctx.Step(2);
    ctx.Scene().Destroy(*shaker);
    ctx.Step();
    EXPECT_EQ(Position(), kRest);
    EXPECT_EQ(CameraShake::RunningShakes(), 0);
}

TEST_F(CameraShakeTest, NoTransformNoShake) {
    shake->_cameraTransform = nullptr;
    shake->Shake();
    EXPECT_EQ(CameraShake::RunningShakes(), 0);

    // The transform going away mid-shake ends the shake quietly.
    shake->_cameraTransform = camera;
    shake->Shake();
    ctx.Scene().Destroy(*camera->Parent());
    ctx.Step(2);
    EXPECT_EQ(CameraShake::RunningShakes(), 0);
}

// Each scene's shakes keep their own count and rest: a shake in one scene never takes another
// scene's offset for its camera's rest, and tearing one scene down mid-shake leaves the other's
// shake to end at its own rest.
TEST(CameraShakeScene, ScenesShakeApart) {
    struct Shaken {
        host::HeadlessContext ctx;
        host::SceneObject* camera = nullptr;
        CameraShake* shake = nullptr;
        explicit Shaken(glm::vec3 rest) {
            camera = &ctx.Create("Camera");
            camera->SetLocalPosition(rest);
            shake = &ctx.Create("Shaker").AddComponent<CameraShake>();
            shake->_cameraTransform = camera;
            shake->_shakeTime = 0.5f;
            shake->_magnitude = 0.1f;
        }
    };
    auto first = std::make_unique<Shaken>(glm::vec3(0, 0, -10));
    Shaken second(glm::vec3(0, 0, -20));
    first->shake->Shake();
    first->ctx.Step(3);
    second.shake->Shake();  // the published one now
    EXPECT_EQ(CameraShake::RunningShakes(), 1);
    second.ctx.Step(3);
    first.reset();  // torn down in the middle of its shake
    for (int i = 0; i < 40; ++i) {
        second.ctx.Step();
    }
    EXPECT_EQ(CameraShake::RunningShakes(), 0);
    EXPECT_EQ(second.camera->LocalPosition(), glm::vec3(0, 0, -20));
}

}  // namespace
}  // namespace game::test
