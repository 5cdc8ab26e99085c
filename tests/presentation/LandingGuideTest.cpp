// The landing guide of the scene data: where it points is where a thrown piece first touches,
// on the bare platform and on a pile, it runs off the view past the platform's edge, and a
// game plays exactly the same with it or without it.
#include "presentation/LandingGuide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <vector>

#include "app/GameComponents.h"
#include "host/physics/Collision.h"
#include "host/physics/Rigidbody.h"
#include "host/testing/HeadlessContext.h"
#include "pieces/TransporterController.h"
#include "rules/GameData.h"
#include "rules/RulesTestScene.h"

namespace game {
namespace {

// Notes where its piece was when it first touched anything, and the lowest contact point.
class FirstTouch : public host::Component {
public:
    std::optional<glm::vec3> at;
    float lowestContact = 0;
    void OnContactBegin(const host::Collision& collision) override {
        if (at) {
            return;
        }
        at = Object().Position();
        lowestContact = INFINITY;
        for (const auto& c : collision.contacts) {
            lowestContact = std::min(lowestContact, c.point.y);
        }
    }
};

class LandingGuideTest : public testing::GlobalsReset {
protected:
    void SetUp() override {
        GlobalsReset::SetUp();
        app::RegisterGameComponents();
    }
    void Load() {
        ctx.LoadData(HEAPFALL_SOURCE_DATA_DIR);
        ctx.Step(2);
        guide = ctx.Scene().Find("LandingGuide")->GetComponent<LandingGuide>();
        ASSERT_NE(guide, nullptr);
    }
    TransporterController& Belt() { return *TransporterController::instance; }
    void WaitForThrow() {
        for (int i = 0; i < 600 && !Belt().ThrowEnabled(); ++i) {
            ctx.Step(1);
        }
        ctx.Step(1);
    }

    host::HeadlessContext ctx;
    LandingGuide* guide = nullptr;
};

TEST_F(LandingGuideTest, APieceFirstTouchesWhereTheGuidePointed) {
    Load();
    // Throws spread over the belt's travel, each once the pile has come to rest.
    for (int throwNumber = 0; throwNumber < 8; ++throwNumber) {
        SCOPED_TRACE(throwNumber);
        WaitForThrow();
        ctx.Step(7 * throwNumber % 23);
        ASSERT_TRUE(guide->Shown());
        // Where the guide points as the tap goes in; the belt moves the piece one step on
        // before it lets go.
        const std::optional<LandingGuide::Landing> aim = guide->Aim();
        ASSERT_TRUE(aim);
        host::SceneObject& piece = *Belt().CurrentObject();
        const float pieceX = piece.Position().x;
        auto& touch = piece.AddComponent<FirstTouch>();
        ctx.Tap({540, 1200});
        ctx.Step(1);
        ASSERT_NE(Belt().CurrentObject(), &piece) << "thrown";
        EXPECT_FALSE(guide->Shown()) << "none until the next piece can go";
        for (int i = 0; i < 300 && !touch.at; ++i) {
            ctx.Step(1);
        }
        ASSERT_TRUE(touch.at) << "it landed";
        EXPECT_NEAR(touch.at->x, pieceX, 0.1f) << "straight down";
        EXPECT_NEAR(touch.lowestContact, aim->y, 0.12f) << "on the surface the guide showed";
        ctx.StepSeconds(3);
    }
}

// Every piece's pose, the score and the game's next random number after a scripted game of
// taps, the guide on or off.
std::vector<float> PlayTwentySeconds(bool withGuide) {
    testing::ResetGlobals();
    host::HeadlessContext ctx;
    ctx.LoadData(HEAPFALL_SOURCE_DATA_DIR);
    ctx.Scene().Find("LandingGuide")->SetActive(withGuide);
    for (int frame = 0; frame < 20 * 60; ++frame) {
        if (frame % 97 == 40) {
            ctx.Tap({540, 1200});
        }
        ctx.Step(1);
    }
    std::vector<float> state{static_cast<float>(GameData::Score()),
                             static_cast<float>(ctx.Scene().Random().Next() % 100000)};
    for (host::Component* c : ctx.Scene().LiveComponents()) {
        if (auto* body = dynamic_cast<host::Rigidbody*>(c)) {
            const glm::vec3 p = body->Object().Position();
            const glm::quat q = body->Object().Rotation();
            state.insert(state.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
        }
    }
    return state;
}

TEST_F(LandingGuideTest, AGamePlaysTheSameWithTheGuideAndWithout) {
    const std::vector<float> with = PlayTwentySeconds(true);
    const std::vector<float> without = PlayTwentySeconds(false);
    ASSERT_GT(with.size(), 2 + 7 * 5u) << "pieces were thrown";
    EXPECT_EQ(with, without);
}

}  // namespace
}  // namespace game
