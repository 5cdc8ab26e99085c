// A floating score message from the game's own template: where and when it rises, shrinks,
// fades and goes, at time scale 1 and at 1.2.
#include "presentation/Message2.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>

#include "app/GameComponents.h"
#include "host/data/SceneLoader.h"
#include "host/render/WorldText.h"
#include "host/testing/HeadlessContext.h"
#include "host/tween/Tweens.h"
#include "presentation/EffectsProbe.h"

namespace game {
namespace {

// Checks one floating message against the scene's scaled clock, once per time scale. A spy
// attached to the message writes to a shared log, which outlives the message and so can still tell
// where, when and how it looked at the end. The test places the message through SetText, then
// steps frame by frame comparing position, scale and colour with the message's age, and finally
// reads the log.
class Message2Test : public ::testing::TestWithParam<float> {};

TEST_P(Message2Test, RisesShrinksFadesAndGoesTwoSecondsOfGameTimeLater) {
    const float timeScale = GetParam();
    app::RegisterGameComponents();
    auto log = std::make_shared<testing::EffectLog>();
    host::HeadlessContext ctx;
    host::AssetLibrary assets(HEAPFALL_SOURCE_DATA_DIR);
    host::SceneLoader(assets).LoadAll();
    ctx.Scene().SetTimeScale(timeScale);
    ctx.Step(2);

    // As the effects controller makes it: at (x, y, 0), then placed and started.
    host::SceneObject& message = ctx.Scene().Instantiate(*assets.FindTemplate("ScoreMessage"),
                                                         {1, 2, 0}, glm::quat(1, 0, 0, 0));
    message.AddComponent<testing::ShownEffectSpy>(log, "Message");
    const auto* text = message.GetComponent<host::WorldText>();
    ASSERT_NE(text, nullptr) << "the template's text sits on the message itself";
    const glm::vec4 startColor = text->color;
    // Frames have already run, so ages are differences from this moment, not raw scene time.
    const double shownAt = ctx.Scene().Time().time;
    message.GetComponent<Message2>()->SetText("+300\nCombo x2", {1, 2});
    EXPECT_EQ(message.Position(), glm::vec3(1, 2, -3));
    EXPECT_EQ(message.LocalScale(), glm::vec3(1, 1, 0));
    EXPECT_EQ(text->text, "+300\nCombo x2");

    // Game seconds per frame: at scale 1.2, 1.2/60 = 0.02.
    const double frame = ctx.FrameTime() * timeScale;
    int frames = 0;
    bool faded = false;
    // A negative goneAt means still shown; the cap of 200 frames turns a message that never goes
    // into a failure instead of an endless loop.
    while (log->front().goneAt < 0 && frames < 200) {
        ctx.Step();
        ++frames;
        // The message may have ended within this step, so its object and text must not be read
        // below.
        if (log->front().goneAt >= 0) {
            break;
        }
        const double age = ctx.Scene().Time().time - shownAt;
        if (age < Message2::kFadeDelay - 1e-6) {
            EXPECT_EQ(text->color, startColor) << "the fade waits a second, at " << age;
        }
        // Latches, since a single dimmer frame is enough.
        faded = faded || text->color.a < startColor.a;
        if (age >= 0.75 - 1e-5) {
            EXPECT_EQ(message.LocalScale(), glm::vec3(0.75f, 0.75f, 0))
                << "the shrink is over at 0.75 s, at " << age;
        }
        // The rise is even: 1.5 units a second.
        EXPECT_NEAR(message.Position().y, 2.0 + 1.5 * age, 1e-4) << age;
    }
    const testing::ShownEffect& gone = log->front();
    ASSERT_GE(gone.goneAt, 0) << "still there after " << frames << " frames";
    EXPECT_TRUE(faded);
    EXPECT_GE(gone.goneAt - shownAt, 2.0 - 1e-5);
    EXPECT_LT(gone.goneAt - shownAt, 2.0 + frame - 1e-5) << "in the frame that reaches 2 s";
    // Two game seconds take 2 / (1/60) = 120 frames, or 2 / 0.02 = 100 at scale 1.2.
    EXPECT_EQ(frames, timeScale == 1.0f ? 120 : 100);
    // Two seconds of rise: 2 + 1.5 * 2 = 5.
    EXPECT_EQ(gone.lastAt, glm::vec3(1, 5, -3));
    // The message goes while still faintly visible, not at zero alpha.
    EXPECT_EQ(gone.lastColor, glm::vec4(1, 1, 1, 0.2f));
    EXPECT_EQ(gone.lastScale, glm::vec3(0.75f, 0.75f, 0));
    EXPECT_EQ(ctx.Scene().Tweens().Count(), 0u) << "its animations end with it";
}

INSTANTIATE_TEST_SUITE_P(TimeScales, Message2Test, ::testing::Values(1.0f, 1.2f));

}  // namespace
}  // namespace game
