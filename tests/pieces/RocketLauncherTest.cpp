// The rocket: its first contact kicks it once towards the middle of the field and upwards,
// with a second of smoke; and the game's dynamite template, so tuned, clears the pieces around
// it and flies off.
#include "pieces/RocketLauncher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <set>

#include "host/data/SceneLoader.h"
#include "host/particles/ParticleEffect.h"
#include "pieces/ColliderTriggerSetter.h"
#include "pieces/SpecialsScene.h"

namespace game::test {
namespace {

class RocketLauncherTest : public SpecialsScene {
protected:
    // A weightless rocket of mass 2 in the air, with its smoke on a child.
    RocketLauncher& Rocket(glm::vec3 at) {
        host::SceneObject& rocket =
            Piece("Rocket" + std::to_string(_rockets++), at, glm::vec3(0.3f));
        auto* body = rocket.GetComponent<host::Rigidbody>();
        body->useGravity = false;
        body->SetMass(2.0f);
        auto& smoke = ctx.Create("Smoke", &rocket).AddComponent<host::ParticleEffect>();
        smoke.Stop();
        smoke.looping = true;
        auto& launcher = rocket.AddComponent<RocketLauncher>();
        launcher.rocketSmoke = &smoke;
        return launcher;
    }

private:
    int _rockets = 0;
};

TEST_F(RocketLauncherTest, AKickTowardsTheMiddleAndUpOnceWithASecondOfSmoke) {
    struct Case {
        float x;
        float side;  // the sign of the kick along x
    };
    // At x = 0 exactly it goes right, as everything at x <= 0 does.
    for (const Case c : {Case{1.5f, -1}, Case{0.01f, -1}, Case{0.0f, 1}, Case{-2.0f, 1}}) {
        SCOPED_TRACE(c.x);
        std::set<int> kicks;
        for (int i = 0; i < 12; ++i) {
            RocketLauncher& rocket = Rocket({c.x, 6.0f + static_cast<float>(i), 0});
            ctx.Step();
            const float y = rocket.Object().Position().y;
            rocket.OnContactBegin(Touch());
            const glm::vec3 v = rocket.Object().GetComponent<host::Rigidbody>()->Velocity();
            // An impulse of (k, y + 24, z) on a body of mass 2.
            const int k = static_cast<int>(std::lround(v.x * 2.0f));
            EXPECT_EQ(k * c.side > 0, true) << k;
            kicks.insert(std::abs(k));
            EXPECT_NEAR(v.x * 2.0f, static_cast<float>(k), 1e-4f);
            EXPECT_NEAR(v.y * 2.0f, y + RocketLauncher::kLift, 1e-3f);
            EXPECT_EQ(v.z, 0.0f);
            EXPECT_TRUE(rocket.Launched());
            // Once only.
            rocket.OnContactBegin(Touch());
            EXPECT_EQ(rocket.Object().GetComponent<host::Rigidbody>()->Velocity(), v);
            ctx.Scene().Destroy(rocket.Object());
        }
        EXPECT_EQ(kicks, (std::set<int>{1, 2, 3})) << "1, 2 or 3 each time";
    }
    EXPECT_EQ(RunStats::specials.rockets, 48);

    RocketLauncher& rocket = Rocket({0, 3, 0});
    ctx.Step();
    const host::ParticleEffect& smoke = *rocket.rocketSmoke;
    EXPECT_FALSE(smoke.IsPlaying());
    rocket.OnContactBegin(Touch());
    EXPECT_TRUE(smoke.IsPlaying());
    ctx.StepSeconds(0.95f);
    EXPECT_TRUE(smoke.IsPlaying());
    ctx.StepSeconds(0.1f);
    EXPECT_FALSE(smoke.IsPlaying()) << "the smoke stops after a second; the rocket stays";
    EXPECT_TRUE(rocket.IsAlive());
}

TEST_F(RocketLauncherTest, TheDynamiteClearsThePiecesAroundItAndFliesOff) {
    host::AssetLibrary assets(HEAPFALL_SOURCE_DATA_DIR);
    host::SceneLoader(assets).LoadAll();
    auto throwPiece = [&](const char* type, glm::vec3 at) -> host::SceneObject& {
        host::SceneObject& piece =
            ctx.Scene().Instantiate(*assets.FindTemplate(type), at, glm::quat(1, 0, 0, 0));
        piece.SetName(std::string(type) + std::to_string(static_cast<int>(at.x * 10)));
        piece.GetComponentInChildren<ColliderTriggerSetter>()->SetTrigger(true);
        piece.GetComponent<host::Rigidbody>()->SetKinematic(false);
        return piece;
    };
    // Two cans on the platform with a gap between them, and the dynamite dropped into it.
    for (float x : {-0.9f, 0.9f}) {
        throwPiece("BankIron", {x, 0.5f, 0});
    }
    ctx.Step(60);
    host::SceneObject& dynamite = throwPiece("Dinamit", {-0.1f, 2.5f, 0});
    const auto* rocket = dynamite.GetComponent<RocketLauncher>();
    for (int i = 0; i < 120 && !rocket->Launched(); ++i) {
        ctx.Step();
    }
    ASSERT_TRUE(rocket->Launched());
    const glm::vec3 start = dynamite.Position();
    float highest = start.y;
    bool smoked = false;
    for (int i = 0; i < 60 * 3; ++i) {
        ctx.Step();
        highest = std::max(highest, dynamite.Position().y);
        smoked = smoked || !rocket->rocketSmoke->Particles().empty();
    }
    EXPECT_TRUE(smoked);
    // Well above the cans (about 1 unit tall) and well away from where it took off.
    EXPECT_GT(highest - start.y, 4.0f);
    EXPECT_GT(std::abs(dynamite.Position().x - start.x), 1.0f);
}

}  // namespace
}  // namespace game::test
